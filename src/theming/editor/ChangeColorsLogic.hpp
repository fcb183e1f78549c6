// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's rules without the window: which colours a filter
// groups, how a picked colour or a factor changes them, how the tile grid
// is laid out, and the file steps of Apply and Reset.
#pragma once

#include "core/Color.hpp"

#include <optional>
#include <string>
#include <vector>

namespace torvia {

// The group filter of the editor: upper bounds on hue (0..360), HSL
// saturation and lightness (0..1); an unset bound counts as its maximum.
struct ColourFilter {
    bool useFilter = false;
    std::optional<double> hueThreshold;
    std::optional<double> saturationThreshold;
    std::optional<double> valueThreshold;
    bool invertFilter = false;
};

class ChangeColorsLogic {
public:
    // Whether a colour belongs to the group. Black (lightness 0, hue 0)
    // counts as saturation 0.1.
    static bool isShowable(Color colour, const ColourFilter& filter);
    // Every index, ascending, whose colour belongs to the group.
    static std::vector<int> filterEditedIndex(const std::vector<Color>& colours, const ColourFilter& filter);
    // The indices, ascending, of the colours whose six hex digits (alpha
    // left out) equal the text with every "#" removed, in either case.
    static std::vector<int> searchHexcode(const std::vector<Color>& colours, const std::string& text);

    // The colour's hue given to every colour of the group, each keeping its
    // own saturation, lightness and alpha.
    static void giveHue(std::vector<Color>& colours, const std::vector<int>& group, Color picked);

    enum class Factor { Hue, Saturation, Value };
    // A factor box's text as a number f with 0 < f < 2, read the same in
    // every locale; nullopt otherwise.
    static std::optional<double> parseFactor(const std::string& text);
    static const std::string factorError;
    // Multiplies one HSL component of each target colour.
    static void applyFactor(std::vector<Color>& colours, const std::vector<int>& targets, Factor factor, double f);

    // Tile grid columns for a window width.
    static int gridColumns(int windowWidth, bool showCodes, bool veryWide);
    // "#RRGGBB", upper case, alpha left out.
    static std::string hexCode(Color colour);
    // A tile's accessible name: the code, and the opacity when it is not
    // opaque ("#000000 at 87% opacity").
    static std::string tileName(Color colour);

    // What "Apply (System)" applies to the desktop again for a stylesheet.
    struct Reapply {
        enum class Kind { None, GTK4, GTK3, Shell } kind = Kind::None;
        std::string themeFolder; // two levels above the file
        std::string themeName;   // its last segment
    };
    static Reapply reapplyTarget(const std::string& cssPath);

    // Where a stylesheet's working copy is kept. Beside it as "<css>-new"
    // when the file (links followed) lies in the home folder; else in the
    // cache, "<home>/.RuoData/cache/editor/<real path>-new", so that the
    // program never writes into a system theme (as root it could). No path
    // without a home folder.
    struct WorkingCopy {
        std::string path;
        bool inHome = false; // Apply may move it over the file
    };
    static WorkingCopy workingCopy(const std::string& cssPath, const std::string& home);
    // Moves the working copy over the stylesheet in one rename (the file is
    // never missing meanwhile). False when there is no working copy or the
    // file lies outside the home folder (it is never changed then).
    static bool moveWorkingCopy(const WorkingCopy& copy, const std::string& cssPath);
    // Shown by Apply for a file outside the home folder.
    static std::string outsideHomeText(const WorkingCopy& copy);
};

} // namespace torvia
