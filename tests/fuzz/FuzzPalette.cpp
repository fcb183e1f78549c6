// SPDX-License-Identifier: GPL-3.0-or-later
// The app palette read from a GTK 3 stylesheet's text: its resource imports,
// its colours and the derived row colour.
#include "FuzzTarget.hpp"

#include "core/PaletteReader.hpp"
#include "core/ThemeManager.hpp"

#include <stdexcept>

using namespace torvia;

namespace {

// Colours read before a format or range error stay in the map, so row colour completion and the
// HSL checks still run on a partly read palette.
void readAll(const std::vector<std::string>& lines) {
    ColorMap colours;
    try {
        PaletteReader::readColours(lines, colours);
    } catch (const ThemeManager::FormatError&) {
    } catch (const std::out_of_range&) {}
    try {
        PaletteReader::completeRowColour(colours, "gtk.css");
        FUZZ_REQUIRE(colours.contains("rowSltBG"));
    } catch (const std::runtime_error&) {
        // A failed completion must mean the palette has no "bg" colour.
        FUZZ_REQUIRE(!colours.contains("bg"));
    }
    for (const auto& [key, colour] : colours.entries()) {
        const HSLColor h = HSLColor::fromColor(colour);
        // Every colour's lightness must fall between 0 and 1.
        FUZZ_REQUIRE(h.lightness >= 0.0 && h.lightness <= 1.0);
        (void)h.toColor();
    }
}

} // namespace

TORVIA_FUZZ_TARGET("palette") {
    const std::string text(input);
    const auto lines = PaletteReader::fileLines(text);
    const auto imports = PaletteReader::resourceImports(lines);
    // Each import must come from its own line.
    FUZZ_REQUIRE(imports.size() <= lines.size());
    readAll(lines);
    // The same text, split by a second reader, must meet the same rules.
    readAll(PaletteReader::splitLines(text));
}
