// SPDX-License-Identifier: GPL-3.0-or-later
// The app palette as a GTK 3 stylesheet's text names it: the imports of a
// stylesheet that only points into a compiled resource bundle, the colours
// of "@define-color" lines and of the sidebar's selected rows, and the row
// colour derived when the stylesheet names none. Text only: ThemeDt reads
// the files and extracts the bundle.
#pragma once

#include "core/Color.hpp"

#include <string>
#include <vector>

namespace torvia {

class PaletteReader {
public:
    // A file's lines as a line reader gives them: no empty line after a
    // final line break, no "\r" at their ends.
    static std::vector<std::string> fileLines(const std::string& text);
    // The text split at every line break (the CSS extracted from a bundle).
    static std::vector<std::string> splitLines(const std::string& text);

    // The resource paths that a stylesheet of at most 10 lines imports
    // ("@import url("resource:///org/theme/gtk.css")" gives
    // "/org/theme/gtk.css"), in order; none for a longer stylesheet.
    static std::vector<std::string> resourceImports(const std::vector<std::string>& lines);

    // Sets "fg", "bg", "sltbg", "rowSltBG" and "rowSltLabel" as the lines
    // name them. A "@define-color" line that does not hold a colour raises
    // (ThemeManager::FormatError or std::out_of_range); what was read
    // before it stays in colours.
    static void readColours(const std::vector<std::string>& lines, ColorMap& colours);

    // Without "rowSltBG", derives it from "bg" (half as light for a light
    // background, twice for a dark one); raises std::runtime_error naming
    // the stylesheet when there is no "bg" either.
    static void completeRowColour(ColorMap& colours, const std::string& stylesheet);
};

} // namespace torvia
