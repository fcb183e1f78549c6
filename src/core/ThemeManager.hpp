// Theme and icon inventories, CSS colour parsing and rewriting, and the
// extension installer.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"

#include <map>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace torvia {

class ThemeManager {
public:
    // ---- CSS colours ----
    // The failure of a colour text that is not an accepted form.
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // One colour literal found in a stylesheet's text.
    struct ColorLiteral {
        size_t offset = 0;
        size_t length = 0;
    };

    // "#RGB", "#RRGGBB" (any other digit count read as one number),
    // "rgb(r, g, b)" and "rgba(r, g, b, a)". Raises FormatError.
    static Color parseColor(const std::string& text);

    // Every colour literal of the text, left to right, without overlap:
    // "#" with six hex digits, else three; "rgb(" or "rgba(" up to the next ")".
    static std::vector<ColorLiteral> scanColors(const std::string& text);

    // The colours of the literals that parse, in text order; a literal that
    // does not parse is printed and left out.
    static std::vector<Color> parseColors(const std::string& text);

    // Rewrites, in one pass over the text, every "rgba(R, G, B" and
    // "rgb(R, G, B" of an old colour and its six hex digits in lower or
    // upper case into the new colour; alpha parts are kept. Each pair is
    // (old, new); for an old colour named twice the first pair wins.
    static std::string replaceColors(const std::string& text,
                                     const std::vector<std::pair<Color, Color>>& edits);

    // The colours of the working copy "<css>-new" (made from the CSS file
    // when missing), in text order, duplicates included.
    static std::vector<Color> extractColorsFromFile(const std::string& cssPath);
    // The distinct colours (all 32 bits compared), first occurrence order.
    static std::vector<Color> removeColorsWithDifferentOpacity(const std::vector<Color>& colors);
    static std::vector<Color> convertFile(const std::string& cssPath);

    // Rewrites oldColors[k] into newColors[k] for every k of indices in the
    // CSS file (or its working copy), then rebuilds the palette from it
    // when reload is set.
    static Task<void> updateColors(std::vector<Color> newColors, std::vector<int> indices,
                                   std::vector<Color> oldColors, std::string cssPath,
                                   bool workingCopy, bool reload = true);

    // ---- Inventories and the extension installer ----
    // (declared by the inventory module)
};

} // namespace torvia
