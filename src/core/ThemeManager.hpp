// SPDX-License-Identifier: GPL-3.0-or-later
// Theme and icon inventories, CSS colour parsing and rewriting, and the
// extension installer.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace torvia {

// The extension whose presence enables custom Shell themes (User Themes).
inline constexpr const char* userThemesUuid = "user-theme@gnome-shell-extensions.gcampax.github.com";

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
    static std::string replaceColors(const std::string& text, const std::vector<std::pair<Color, Color>>& edits);

    // The colours of the working copy, "<css>-new" unless another path is
    // given (made from the CSS file when missing, with its folders), in
    // text order, duplicates included.
    static std::vector<Color> extractColorsFromFile(const std::string& cssPath, const std::string& workingCopy = {});
    // The distinct colours (all 32 bits compared), first occurrence order.
    static std::vector<Color> removeColorsWithDifferentOpacity(const std::vector<Color>& colors);
    static std::vector<Color> convertFile(const std::string& cssPath, const std::string& workingCopy = {});

    // Rewrites oldColors[k] into newColors[k] for every k of indices in the
    // CSS file (or its working copy), then rebuilds the palette from it
    // when reload is set.
    static Task<void> updateColors(std::vector<Color> newColors, std::vector<int> indices, std::vector<Color> oldColors,
                                   std::string cssPath, bool workingCopy, bool reload = true);

    // ---- Inventories ----
    // Which parts of a desktop theme a folder carries: the keys "gtk3",
    // "gtk4", "shell", "xfce" and "cin", in that order.
    using SupportRecord = nlohmann::ordered_map<std::string, bool>;

    // The system's theme folder; tests point it elsewhere.
    static std::string systemThemesDir; // "/usr/share/themes"

    // Theme folders as full paths: "~/.themes" first, then the system folder.
    static std::vector<std::string> GTKThemeList;
    // Keyed by the paths of GTKThemeList.
    static std::map<std::string, SupportRecord> themeSupport;
    // Icon theme names and their folders, paired by position:
    // "~/.icons" first, then "~/.local/share/icons".
    static std::vector<std::string> iconList;
    static std::vector<std::string> iconPathList;

    // Refill the lists; true when at least one of the roots exists.
    static Task<bool> populateThemeList();
    static Task<bool> populateIconList();

    // ---- The extension installer (ThemeManagerExtensionInstaller.cpp) ----
    // No result (no UUID given), whether it is installed (checkIfInstalled),
    // or a text: "extension already installed..." or the installation's answer.
    using ExtensionResult = std::variant<std::monostate, bool, std::string>;
    // Asks GNOME Shell to install an extension from the extensions website
    // unless "gnome-extensions list" names it already; with checkIfInstalled
    // only answers whether it does. A failing command raises.
    static Task<ExtensionResult> extensionInstaller(std::optional<std::string> uuid, bool checkIfInstalled = false);

    // Whether text has the form of an extension UUID ("name@domain":
    // letters, digits, ".", "_", "-", "@"; starting with a letter or digit).
    static bool isExtensionUuid(const std::string& uuid);
};

} // namespace torvia
