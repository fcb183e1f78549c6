// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/packs/PackLook.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using nlohmann::json;

namespace {
// Holds the palette keys the fallbacks read: per the expectations below, "sltbg" stands in for a
// missing colour 0 and "altbg" for a missing colour 1.
ColorMap palette() {
    ColorMap p;
    p.set("bg", 0xff101010);
    p.set("altbg", 0xff202020);
    p.set("sltbg", 0xff3060c0);
    return p;
}
} // namespace

// Only a string of exactly six hex digits, in either case, parses, and the result gets 0xff in its
// top byte. A '#' prefix, five or seven digits, non-hex characters, inner blanks, a number and
// null each give nullopt.
TEST(PackLook, ColoursParseAsSixHexDigitsOnly) {
    struct Case {
        json in;
        std::optional<Color> out;
    };
    for (const Case& c : std::vector<Case>{{"1a2B3c", 0xff1a2b3cu},
                                           {"ffffff", 0xffffffffu},
                                           {"000000", 0xff000000u},
                                           {"#ffffff", std::nullopt},
                                           {"fffff", std::nullopt},
                                           {"fffffff", std::nullopt},
                                           {"gggggg", std::nullopt},
                                           {"ff ff f", std::nullopt},
                                           {16777215, std::nullopt},
                                           {nullptr, std::nullopt}}) {
        EXPECT_EQ(PackLook::parseColor(c.in), c.out) << c.in.dump();
    }
}

// cardGradient puts colour 1 top-left and colour 0 bottom-right. previewColors keeps one entry per
// array element and puts the fallback for that position in place of each unparsable one, as
// "nothex" and 7 show.
TEST(PackLook, CardsAndPreviewFallBackToThePalette) {
    ColorMap p = palette();
    json full = {{"color", {"112233", "445566", "778899"}}};
    auto g = PackLook::cardGradient(full, p);
    EXPECT_EQ(g.topLeft, 0xff445566u);
    EXPECT_EQ(g.bottomRight, 0xff112233u);
    EXPECT_EQ(PackLook::previewColors(full, p), (std::vector<Color>{0xff112233u, 0xff445566u, 0xff778899u}));

    json one = {{"color", {"112233"}}};
    g = PackLook::cardGradient(one, p);
    EXPECT_EQ(g.topLeft, 0xff202020u); // "altbg" for the missing colour 1
    EXPECT_EQ(g.bottomRight, 0xff112233u);
    EXPECT_EQ(PackLook::previewColors(one, p), (std::vector<Color>{0xff112233u}));

    json bad = {{"color", {"nothex", 7, "abcdef"}}};
    EXPECT_EQ(PackLook::previewColors(bad, p), (std::vector<Color>{0xff3060c0u, 0xff202020u, 0xffabcdefu}));
    // A string "color", an empty array and a descriptor that is not an object all count as no
    // colours, giving just the two fallbacks.
    for (const json& none : {json::object(), json{{"color", "112233"}}, json{{"color", json::array()}}, json(42)}) {
        g = PackLook::cardGradient(none, p);
        EXPECT_EQ(g.topLeft, 0xff202020u);
        EXPECT_EQ(g.bottomRight, 0xff3060c0u);
        EXPECT_EQ(PackLook::previewColors(none, p), (std::vector<Color>{0xff3060c0u, 0xff202020u})) << none.dump();
    }
    // A palette without those keys still gives colours.
    EXPECT_EQ(PackLook::previewColors(json::object(), ColorMap{}).size(), 2u);
}

// A bar of lightness 0.5 or more gets a translucent black frame, and a darker one a translucent
// white frame. The figures match (max + min) / 2 of the channels: 0x80 gives 128/255 ≈ 0.502, and
// pure red gives (1 + 0) / 2 = 0.5, which takes black.
TEST(PackLook, BarFramesContrastWithTheBar) {
    EXPECT_EQ(PackLook::barFrame(0xffffffffu), 0x33000000u);
    EXPECT_EQ(PackLook::barFrame(0xff808080u), 0x33000000u); // lightness 0.502
    EXPECT_EQ(PackLook::barFrame(0xff7f7f7fu), 0x99ffffffu); // lightness 0.498
    EXPECT_EQ(PackLook::barFrame(0xffff0000u), 0x33000000u); // pure red: 0.5
    // Navy is about (0.502 + 0) / 2 ≈ 0.25, so it gets the white frame.
    EXPECT_EQ(PackLook::barFrame(0xff000080u), 0x99ffffffu);
}

// text gives "" for a field that is not a string, and tags drops entries that are not strings.
// versionText dumps whatever JSON is there, so 1.5 prints as "1.5" and a missing version as
// "null". previewPicture replaces every '~' with the home path, not just a leading one, and gives
// nullopt for "N/A" or no preview.
TEST(PackLook, TextsToleratePartialDescriptors) {
    json d = {{"theme_name", "Dunes"},
              {"version", "2.0"},
              {"tags", {"dark", 3, "flat"}},
              {"preview", "~/KX/UID9/p~.png"},
              {"description", 5}};
    EXPECT_EQ(PackLook::text(d, "theme_name"), "Dunes");
    EXPECT_EQ(PackLook::text(d, "description"), "");
    EXPECT_EQ(PackLook::versionText(d), "2.0");
    EXPECT_EQ(PackLook::versionText(json{{"version", 1.5}}), "1.5");
    EXPECT_EQ(PackLook::versionText(json::object()), "null");
    EXPECT_EQ(PackLook::tags(d), (std::vector<std::string>{"dark", "flat"}));
    EXPECT_EQ(PackLook::previewPicture(d, "/home/u"), "/home/u/KX/UID9/p/home/u.png");
    EXPECT_EQ(PackLook::previewPicture(json{{"preview", "N/A"}}, "/home/u"), std::nullopt);
    EXPECT_EQ(PackLook::previewPicture(json::object(), "/home/u"), std::nullopt);
}
