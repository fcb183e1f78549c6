// SPDX-License-Identifier: GPL-3.0-or-later
// The CSS colour scanner, parser and rewriter on any stylesheet text.
#include "FuzzTarget.hpp"

#include "core/ThemeManager.hpp"

#include <set>

using namespace torvia;

TORVIA_FUZZ_TARGET("css-colours") {
    const std::string text(input);

    // Literals lie inside the text, left to right, without overlap.
    std::size_t end = 0;
    for (const auto& lit : ThemeManager::scanColors(text)) {
        FUZZ_REQUIRE(lit.length > 0);
        FUZZ_REQUIRE(lit.offset >= end);
        FUZZ_REQUIRE(lit.offset + lit.length <= text.size());
        end = lit.offset + lit.length;
        try {
            (void)ThemeManager::parseColor(text.substr(lit.offset, lit.length));
        } catch (const ThemeManager::FormatError&) {}
    }
    try {
        (void)ThemeManager::parseColor(text);
    } catch (const ThemeManager::FormatError&) {}

    const std::vector<Color> colours = ThemeManager::parseColors(text);
    const std::vector<Color> distinct = ThemeManager::removeColorsWithDifferentOpacity(colours);
    FUZZ_REQUIRE(std::set<Color>(colours.begin(), colours.end()).size() == distinct.size());

    // Every colour rewritten into itself leaves the text as it was.
    std::vector<std::pair<Color, Color>> same, shifted;
    for (Color c : distinct) {
        same.emplace_back(c, c);
        shifted.emplace_back(c, c ^ 0x00102030u);
    }
    FUZZ_REQUIRE(ThemeManager::replaceColors(text, same) == text);
    (void)ThemeManager::replaceColors(text, shifted);
}
