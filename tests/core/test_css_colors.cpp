// SPDX-License-Identifier: GPL-3.0-or-later
// Colour literals: parsing, listing, the working copy and the rewriting.
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

using namespace torvia;
using torvia::test::TempHome;

namespace {

// Runs only when LC_ALL asks for de_DE.UTF-8. It then proves the C library really uses a decimal
// comma, so rgba alphas such as "0.5" below were parsed under that locale.
TEST(Locale, TheLocaleAskedForIsInEffect) {
    // The second run of these tests asks for a locale with decimal commas;
    // without it that run would prove nothing.
    const char* asked = std::getenv("LC_ALL");
    if (!asked || std::string(asked) != "de_DE.UTF-8") return;
    ASSERT_STREQ(std::localeconv()->decimal_point, ",")
        << "the de_DE.UTF-8 locale is missing (tools/setup.sh generates it)";
}

// Skipped once any rebuild has raised serial. Before that, the start map holds these seven keys in
// this order, without sltfg. The easing curve c runs from 0 to 1 and already lies between 0.85 and
// 0.95 at half time.
TEST(Palette, StartValuesAndStyleValues) {
    // Registered first in the binary; meaningful only before any rebuild.
    if (ThemeDt::themeData.serial != 0) GTEST_SKIP() << "palette already rebuilt";
    std::vector<std::string> keys;
    for (auto& e : ThemeDt::themeColors.entries()) keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"bg", "altbg", "fg", "altfg", "sltbg", "rowSltBG", "rowSltLabel"}));
    EXPECT_EQ(ThemeDt::themeColors.at("altbg"), 0xFF595757u);
    EXPECT_EQ(ThemeDt::d, 300u);
    EXPECT_EQ(ThemeDt::boldText, 400);
    EXPECT_EQ(ThemeDt::c(0), 0);
    EXPECT_EQ(ThemeDt::c(1), 1);
    EXPECT_GT(ThemeDt::c(0.5), 0.85); // ease-out: most of the way by half time
    EXPECT_LT(ThemeDt::c(0.5), 0.95);
}

struct ParseCase {
    const char* text;
    Color want;
};

TEST(ParseColor, AcceptedForms) {
    // Three hex digits are each doubled, so #f60 gives FF6600. Other lengths add 0xFF000000 in 32
    // bits: 0xAABBCCDD + 0xFF000000 = 0x1A9BBCCDD, kept as 0xA9BBCCDD. rgba alphas are scaled by
    // 255 and truncated: 0.5 gives 127 (0x7F), 0.87 gives 221 (0xDD) and .25 gives 63 (0x3F).
    const ParseCase cases[] = {
        {"#ffffff", 0xFFFFFFFF},
        {"#fff", 0xFFFFFFFF},
        {"#3584e4", 0xFF3584E4},
        {"#F5F6F7", 0xFFF5F6F7},
        {"#f60", 0xFFFF6600},
        {"#000", 0xFF000000},
        {"#1", 0xFF000001},
        // any other digit count: one number plus opaque alpha, kept to 32 bits
        {"#aabbccdd", 0xA9BBCCDD},
        {"#12345", 0xFF012345},
        {"rgba(0, 0, 0, 0.5)", 0x7F000000},
        {"rgb(255, 0, 0)", 0xFFFF0000},
        {"rgba(255,255,255,1)", 0xFFFFFFFF},
        {"rgba(0, 0, 0, 0.87)", 0xDD000000},
        {"rgb( 1 , 2 , 3 )", 0xFF010203},
        {"rgb(256, 0, 0)", 0xFF000000}, // lowest 8 bits
        {"rgba(10, 20, 30, 0)", 0x000A141E},
        {"rgba(1, 2, 3, .25)", 0x3F010203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ThemeManager::parseColor(c.text), c.want);
    }
}

// Wrong shapes, including the empty string and wrong argument counts, throw FormatError with the
// input after "Invalid color format: ". Bad digits, percentages, fractions in rgb and a
// seventeen-digit hex fail in the number reading, so only the exception type is checked.
TEST(ParseColor, RejectedForms) {
    const char* formatFailures[] = {"white", "alpha(#fff, 0.5)", "", "rgb(1, 2)", "rgba(1, 2, 3, 4, 5)"};
    for (const char* t : formatFailures) {
        SCOPED_TRACE(t);
        try {
            ThemeManager::parseColor(t);
            // Reached only when parseColor returned instead of throwing.
            ADD_FAILURE() << "parsed";
        } catch (const ThemeManager::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid color format: ") + t);
        }
    }
    // number-reader failures
    const char* numberFailures[] = {"#ggg",           "#",
                                    "#12345g",        "rgb(10%, 20%, 30%)",
                                    "rgb(a, b, c)",   "rgba(1, 2, 3, x)",
                                    "rgb(1.5, 2, 3)", "#11112222333344445"};
    for (const char* t : numberFailures) {
        SCOPED_TRACE(t);
        EXPECT_THROW(ThemeManager::parseColor(t), ThemeManager::FormatError);
    }
}

// Turns the offset and length spans from scanColors into the literal texts, so expectations can be
// written as strings.
std::vector<std::string> literals(const std::string& text) {
    std::vector<std::string> out;
    for (auto l : ThemeManager::scanColors(text)) out.push_back(text.substr(l.offset, l.length));
    return out;
}

// Hex is "#" plus six or else three digits, so "#aabbccdd" yields its first six and "#abcd" its
// first three. One or two digits give nothing. rgb( and rgba( must be lower case and closed, and
// may span lines.
TEST(ScanColors, PatternLeftToRightWithoutOverlap) {
    using V = std::vector<std::string>;
    EXPECT_EQ(literals("a { color: #aabbccdd; }"), V{"#aabbcc"});
    EXPECT_EQ(literals("#abcd"), V{"#abc"});
    EXPECT_EQ(literals("#ab #12"), V{});
    EXPECT_EQ(literals("x: rgba(1, 2, 3, 0.5) rgb(4,5,6); y: #fff;"), (V{"rgba(1, 2, 3, 0.5)", "rgb(4,5,6)", "#fff"}));
    EXPECT_EQ(literals("rgb(1, 2, 3"), V{}); // never closed
    EXPECT_EQ(literals("rgb(\n1, 2,\n3)"), V{"rgb(\n1, 2,\n3)"});
    EXPECT_EQ(literals("RGB(1,2,3) #FFF"), V{"#FFF"}); // case-sensitive
    EXPECT_EQ(literals("##fff"), V{"#fff"});
}

// Literals that scanColors finds but parseColor rejects are printed to stdout and left out, so
// only the hex value remains.
TEST(ScanColors, LiteralThatDoesNotParseIsSkipped) {
    testing::internal::CaptureStdout();
    auto colors = ThemeManager::parseColors("a { color: rgb(10%, 0%, 0%); b: #123456; c: rgba(@fg, 0.5); }");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(colors, std::vector<Color>{0xFF123456});
    EXPECT_NE(out.find("rgb(10%, 0%, 0%)"), std::string::npos);
    EXPECT_NE(out.find("rgba(@fg, 0.5)"), std::string::npos);
}

// The first listing creates gtk.css-new as an exact copy and returns every occurrence, repeats
// included. convertFile then drops exact repeats but keeps the half-transparent white beside the
// opaque one.
TEST(WorkingCopy, ListingMakesTheCopyOnceAndReadsIt) {
    TempHome home;
    home.write("t/gtk.css", "a { color: #ffffff; }\nb { color: #ffffff; background: rgba(255, 255, 255, 0.5); }\n");
    const std::string css = home.at("t/gtk.css");

    auto all = ThemeManager::extractColorsFromFile(css);
    EXPECT_EQ(all, (std::vector<Color>{0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF}));
    ASSERT_TRUE(home.exists("t/gtk.css-new"));
    EXPECT_EQ(home.read("t/gtk.css-new"), home.read("t/gtk.css"));
    EXPECT_EQ(ThemeManager::convertFile(css), (std::vector<Color>{0xFFFFFFFF, 0x7FFFFFFF}));

    // An existing copy is never refreshed from the CSS file.
    home.write("t/gtk.css-new", "a { color: #010203; }\n");
    home.write("t/gtk.css", "a { color: #ffffff; color: #000; }\n");
    // The copy's single colour is returned although gtk.css now holds others.
    EXPECT_EQ(ThemeManager::convertFile(css), std::vector<Color>{0xFF010203});
    EXPECT_EQ(home.read("t/gtk.css-new"), "a { color: #010203; }\n");

    // The CSS file itself must be readable.
    EXPECT_THROW(ThemeManager::extractColorsFromFile(home.at("t/missing.css")), std::exception);
}

// Only exact repeats are dropped, and each colour keeps the place of its first occurrence.
// 0x7F000001 has the same RGB as 1 but another alpha, so it stays.
TEST(RemoveColorsWithDifferentOpacity, KeepsFirstOccurrenceOrderAndAlpha) {
    EXPECT_EQ(ThemeManager::removeColorsWithDifferentOpacity({3, 1, 3, 0x7F000001, 1, 2}),
              (std::vector<Color>{3, 1, 0x7F000001, 2}));
}

struct RewriteCase {
    const char* name;
    const char* text;
    std::vector<std::pair<Color, Color>> edits;
    const char* want;
};

TEST(ReplaceColors, Table) {
    // Only six-digit hex in one case and rgb()/rgba() with ", " between canonical whole numbers
    // are rewritten. Matching compares RGB only, so a half-transparent rgba is changed but keeps
    // its alpha, and hex keeps its case and any extra digits. Edits apply in one pass: a swap
    // works, a chain does not cascade, and the first edit of a colour wins. Hex without "#" counts
    // too, even inside a file name.
    const RewriteCase cases[] = {
        {"white to black",
         "#ffffff #FFFFFF rgba(255, 255, 255, 0.5) #fff rgb(255,255,255) #FfFfFf",
         {{0xFFFFFFFF, 0xFF000000}},
         "#000000 #000000 rgba(0, 0, 0, 0.5) #fff rgb(255,255,255) #FfFfFf"},
        {"alpha and longer hex kept",
         "rgba(1, 2, 3, 0.25) #010203ff rgb(1, 2, 3)",
         {{0xFF010203, 0xFFAABBCC}},
         "rgba(170, 187, 204, 0.25) #aabbccff rgb(170, 187, 204)"},
        {"upper case stays upper", "#A0B0C0 #a0b0c0", {{0xFFA0B0C0, 0xFF0E0F0A}}, "#0E0F0A #0e0f0a"},
        {"digits only", "#123456", {{0xFF123456, 0xFFABCDEF}}, "#abcdef"},
        {"swap",
         "#111111 #222222 rgb(17, 17, 17) rgb(34, 34, 34)",
         {{0xFF111111, 0xFF222222}, {0xFF222222, 0xFF111111}},
         "#222222 #111111 rgb(34, 34, 34) rgb(17, 17, 17)"},
        {"chain", "#aaaaaa #bbbbbb", {{0xFFAAAAAA, 0xFFBBBBBB}, {0xFFBBBBBB, 0xFFCCCCCC}}, "#bbbbbb #cccccc"},
        {"first edit of a colour wins", "#aaaaaa", {{0xFFAAAAAA, 0xFF010101}, {0xFFAAAAAA, 0xFF020202}}, "#010101"},
        {"whole numbers only",
         "rgb(1, 2, 30) rgba(1, 2, 3.5, 1) rgb(1, 2, 3) rgb(01, 2, 3)",
         {{0xFF010203, 0xFF090909}},
         "rgb(1, 2, 30) rgba(1, 2, 3.5, 1) rgb(9, 9, 9) rgb(01, 2, 3)"},
        {"hex wherever it stands", "url(x-ffeedd.png) ffeedd", {{0xFFFFEEDD, 0xFF000001}}, "url(x-000001.png) 000001"},
        {"no edits", "#ffffff", {}, "#ffffff"},
        {"empty", "", {{1, 2}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThemeManager::replaceColors(c.text, c.edits), c.want);
    }
}

// With the working-copy flag true only gtk.css-new changes; with false, gtk.css itself is written.
// Each listed index picks the new colour and the replaced colour from the two lists.
TEST(UpdateColors, WorkingCopyOrFileAndIndexChecks) {
    TempHome home;
    home.write("t/gtk.css", "a { color: #111111; b: #222222; }\n");
    home.write("t/gtk.css-new", "a { color: #111111; b: #222222; }\n");
    const std::string css = home.at("t/gtk.css");
    // swap the two tiles in the working copy
    runUntilDone(
        ThemeManager::updateColors({0xFF222222, 0xFF111111}, {0, 1}, {0xFF111111, 0xFF222222}, css, true, false));
    EXPECT_EQ(home.read("t/gtk.css-new"), "a { color: #222222; b: #111111; }\n");
    EXPECT_EQ(home.read("t/gtk.css"), "a { color: #111111; b: #222222; }\n");
    // only the listed index
    runUntilDone(
        ThemeManager::updateColors({0xFF333333, 0xFF444444}, {1}, {0xFF111111, 0xFF222222}, css, false, false));
    EXPECT_EQ(home.read("t/gtk.css"), "a { color: #111111; b: #444444; }\n");
    // Index 1 is out of range in lists of one element.
    EXPECT_THROW(runUntilDone(ThemeManager::updateColors({1}, {1}, {1}, css, false, false)), std::out_of_range);
    EXPECT_THROW(runUntilDone(ThemeManager::updateColors({1}, {0}, {1}, home.at("t/none.css"), false, false)),
                 std::exception);
}

// ---- A real, large stylesheet ----

// "#" + six hex digits in one case, or rgb()/rgba() with ", " between
// canonical whole numbers: the forms the rewriting touches.
bool rewritable(const std::string& lit) {
    static const std::regex hex("^#([0-9a-f]{6}|[0-9A-F]{6})$");
    // Uses the POSIX extended grammar. Each number is 0 or up to three digits without a leading
    // zero. The third number is followed by "," or ")", so an rgba alpha may come after it.
    static const std::regex rgb("^rgba?\\((0|[1-9][0-9]{0,2}), (0|[1-9][0-9]{0,2}), (0|[1-9][0-9]{0,2})[,)].*",
                                std::regex::extended);
    return std::regex_match(lit, hex) || std::regex_match(lit, rgb);
}

// Keeps the path of the biggest regular .css file under /usr/share/themes. It stays empty if none
// is found, which the test asserts against.
std::string largestThemeStylesheet() {
    std::string best;
    std::uintmax_t size = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator("/usr/share/themes")) {
        if (!e.is_regular_file() || e.path().extension() != ".css") continue;
        if (e.file_size() > size) {
            size = e.file_size();
            best = e.path();
        }
    }
    return best;
}

TEST(RealStylesheet, RotatingEveryColourChangesAllAndNothingElse) {
    const std::string source = largestThemeStylesheet();
    ASSERT_FALSE(source.empty());
    TempHome home;
    home.write("t/gtk.css", FileIO::readTextSync(source));
    const std::string css = home.at("t/gtk.css");

    const auto tiles = ThemeManager::convertFile(css);
    ASSERT_GT(tiles.size(), 20u);
    // Every distinct RGB goes to the next one: a cycle over the whole file.
    std::vector<Color> rgbs;
    for (Color c : tiles) {
        // Alpha is forced to opaque, so 0x7FFFFFFF and 0xFFFFFFFF count as one RGB.
        Color rgb = c | 0xFF000000;
        if (std::find(rgbs.begin(), rgbs.end(), rgb) == rgbs.end()) rgbs.push_back(rgb);
    }
    std::vector<Color> newColors(rgbs.size());
    std::vector<int> indices;
    std::map<Color, Color> next;
    for (size_t i = 0; i < rgbs.size(); ++i) {
        // Each distinct RGB goes to the next and the last to the first: with A, B, C that is A to
        // B, B to C, C to A. next is keyed by 24-bit RGB, so each literal's own alpha can be put
        // back in the check.
        newColors[i] = rgbs[(i + 1) % rgbs.size()];
        indices.push_back(int(i));
        next[rgbs[i] & 0xFFFFFF] = newColors[i] & 0xFFFFFF;
    }
    const std::string before = home.read("t/gtk.css-new");
    runUntilDone(ThemeManager::updateColors(newColors, indices, rgbs, css, true, false));
    const std::string after = home.read("t/gtk.css-new");

    // Independent re-scan of both texts: same literals in the same places,
    // the text between them unchanged.
    auto a = ThemeManager::scanColors(before), b = ThemeManager::scanColors(after);
    ASSERT_EQ(a.size(), b.size());
    // pa and pb mark the end of the previous literal in each text. They move separately because a
    // rewrite can change length, as rgb(1, 2, 3) becoming rgb(170, 187, 204).
    size_t pa = 0, pb = 0, changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(before.substr(pa, a[i].offset - pa), after.substr(pb, b[i].offset - pb)) << "at literal " << i;
        const std::string la = before.substr(a[i].offset, a[i].length), lb = after.substr(b[i].offset, b[i].length);
        Color ca = 0, cb = 0;
        bool parsed = true;
        // Scanned literals that do not parse must come out unchanged.
        try {
            ca = ThemeManager::parseColor(la);
            cb = ThemeManager::parseColor(lb);
        } catch (...) {
            parsed = false;
        }
        if (parsed && rewritable(la)) {
            // The rewritten literal keeps its own alpha and takes the RGB one step on in the
            // cycle.
            EXPECT_EQ(cb, (ca & 0xFF000000) | next.at(ca & 0xFFFFFF)) << la << " -> " << lb;
            EXPECT_NE(cb, ca);
            ++changed;
        } else {
            EXPECT_EQ(la, lb);
        }
        pa = a[i].offset + a[i].length;
        pb = b[i].offset + b[i].length;
    }
    EXPECT_EQ(before.substr(pa), after.substr(pb));
    EXPECT_GT(changed, 100u);
    // The working-copy flag was true, so the stylesheet itself must still match the source.
    EXPECT_EQ(home.read("t/gtk.css"), FileIO::readTextSync(source)); // the CSS file itself untouched
}

} // namespace
