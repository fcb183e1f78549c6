// SPDX-License-Identifier: GPL-3.0-or-later
// Adaptive Theming without a desktop: the recolouring of one colour and of
// stylesheet lines, ImageMagick's histogram lines, the names of copies, and
// the downscaled wallpaper copy.
#include "core/Color.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/FileIO.hpp"
#include "platform/ImageCodec.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettingsLogic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace torvia;
using torvia::test::TempHome;

namespace {

// An opaque HSL colour for the tables below; the braces take alpha first, then hue in degrees,
// then saturation and lightness as fractions.
HSLColor hsl(double h, double s, double l) { return HSLColor{1.0, h, s, l}; }

// Runs ImageMagick's "convert" through the shell with the arguments pasted in as they stand, so a
// path holding spaces or quotes must arrive quoted; a non-zero exit status fails the test and
// prints the command.
void magick(const std::string& args) {
    const std::string cmd = "convert " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

} // namespace

TEST(AdaptiveColour, StylesMoveOneColourTowardsTheWallpaper) {
    // Each case gives the colour, the style name, the wallpaper colours and the adjustments,
    // followed by the hue, saturation and lightness that modColor must return.
    struct Case {
        const char* what;
        HSLColor colour;
        std::string style;
        std::vector<HSLColor> wallpaper;
        AdaptiveAdjustments adj;
        double h, s, l;
    };
    const std::vector<HSLColor> hues{hsl(200, 0.5, 0.4), hsl(30, 0.5, 0.6)};
    // Under "tint" the colour's lightness picks which wallpaper colour lends its hue: 0.8 takes
    // the second (hue 30) and 0.2 the first (hue 200), while saturation and lightness stay.
    // "subtle" sets the hue halfway: 100 and 300 give 200. An unknown style changes nothing. A
    // lightness factor of 1.5 on 0.8 would give 1.2 but stops at 0.9. A hue override wins over the
    // tint.
    const Case cases[] = {
        {"tint light takes the second hue", hsl(120, 0.3, 0.8), "tint", hues, {}, 30, 0.3, 0.8},
        {"tint dark takes the first hue", hsl(120, 0.3, 0.2), "tint", hues, {}, 200, 0.3, 0.2},
        {"subtle halves the hues", hsl(100, 0.4, 0.3), "subtle", {hsl(300, 1, 0.5)}, {}, 200, 0.4, 0.3},
        {"medium light above", hsl(10, 0.5, 0.7), "medium", {hsl(0, 0, 0.1), hsl(0, 0, 0.4)}, {}, 10, 0.5, 0.75},
        {"medium light below", hsl(10, 0.5, 0.6), "medium", {hsl(0, 0, 0.1), hsl(0, 0, 0.9)}, {}, 10, 0.5, 0.45},
        {"medium dark below", hsl(10, 0.5, 0.2), "medium", {hsl(0, 0, 0.6), hsl(0, 0, 0.1)}, {}, 10, 0.5, 0.25},
        {"medium dark above", hsl(10, 0.5, 0.4), "medium", {hsl(0, 0, 0.2), hsl(0, 0, 0.9)}, {}, 10, 0.5, 0.3},
        {"medium above 1 keeps", hsl(10, 0.5, 0.9), "medium", {hsl(0, 0, 0.1), hsl(0, 0, 0.7)}, {}, 10, 0.5, 0.9},
        {"strong", hsl(10, 0.5, 0.2), "strong", {hsl(0, 0, 0.6), hsl(0, 0, 0.1)}, {}, 10, 0.5, 0.4},
        {"unknown style", hsl(10, 0.5, 0.2), "loud", hues, {}, 10, 0.5, 0.2},
        {"lightness factor capped", hsl(10, 0.5, 0.8), "none", hues, {.lightnessFactor = 1.5}, 10, 0.5, 0.9},
        {"saturation factor capped", hsl(10, 0.6, 0.8), "none", hues, {.saturationFactor = 2}, 10, 0.87, 0.8},
        {"hue override", hsl(10, 0.6, 0.8), "tint", hues, {.hueOverride = 0}, 0, 0.6, 0.8},
        {"one wallpaper colour serves light colours", hsl(10, 0.6, 0.8), "tint", {hsl(250, 1, 0.5)}, {}, 250, 0.6, 0.8},
    };
    // Each expected value must hold to within 1e-9.
    for (const auto& c : cases) {
        HSLColor out = AdaptiveTheming::modColor(c.colour, c.style, c.wallpaper, c.adj);
        EXPECT_NEAR(out.hue, c.h, 1e-9) << c.what;
        EXPECT_NEAR(out.saturation, c.s, 1e-9) << c.what;
        EXPECT_NEAR(out.lightness, c.l, 1e-9) << c.what;
        // The alpha always passes through unchanged.
        EXPECT_EQ(out.alpha, c.colour.alpha) << c.what;
    }
}

TEST(AdaptiveColour, BlackAndWhite) {
    // The two grey references are equal, so whichever one a style picks gives the same result.
    const std::vector<HSLColor> refs{hsl(0, 0, 0.6), hsl(0, 0, 0.6)};
    auto mod = [&](Color c, const std::string& style, AdaptiveAdjustments adj = {}) {
        return AdaptiveTheming::modColor(HSLColor::fromColor(c), style, refs, adj).toColor();
    };
    // Black under "strong" is lifted to a red, while "tint" and "subtle" leave it black.
    EXPECT_EQ(mod(0xFF000000, "strong"), 0xFF990000u);
    EXPECT_EQ(mod(0xFF000000, "tint"), 0xFF000000u);
    EXPECT_EQ(mod(0xFF000000, "subtle"), 0xFF000000u);
    // White has no saturation, so for every style, a hue override of 120 and a saturation factor
    // of 0, 0.5 or 2, its three channels must stay equal.
    for (const char* style : {"tint", "subtle", "medium", "strong"})
        for (double f : {0.0, 0.5, 2.0}) {
            const Color out = mod(0xFFFFFFFF, style, {.hueOverride = 120, .saturationFactor = f});
            // Bits 16 to 23 hold red, 8 to 15 green and 0 to 7 blue; red and green are each
            // compared with blue.
            EXPECT_EQ((out >> 16) & 0xFF, out & 0xFF) << style << " " << f; // still grey
            EXPECT_EQ((out >> 8) & 0xFF, out & 0xFF) << style << " " << f;
        }
}

TEST(AdaptiveColour, HslRoundTripKeepsEveryColour) {
    // The steps 15, 17 and 5 all divide 255, so each channel reaches both 0 and 255: 18 × 16 × 52
    // = 14976 opaque colours go to HSL and back and must come out exactly.
    for (unsigned r = 0; r < 256; r += 15)
        for (unsigned g = 0; g < 256; g += 17)
            for (unsigned b = 0; b < 256; b += 5) {
                const Color c = 0xFF000000u | (r << 16) | (g << 8) | b;
                ASSERT_EQ(HSLColor::fromColor(c).toColor(), c) << std::hex << c;
            }
}

TEST(AdaptiveStylesheet, LiteralsOfEachLine) {
    // Both wallpaper colours pure red at lightness 0.5: "tint" turns every
    // saturated colour's hue to 0.
    const std::vector<HSLColor> red{hsl(0, 1, 0.5), hsl(0, 1, 0.5)};
    struct Case {
        std::string in, out;
    };
    // Hex codes come out in capitals. A rewritten rgba keeps its alpha text as written after its
    // own comma and puts a space before that comma, as in "0 ,0.5". Empty input stays empty and
    // blank lines stay as they are.
    const Case cases[] = {
        {"a { color: #00ff00; }\n", "a { color: #FF0000; }\n"},
        {"a { color: rgb(0, 255, 0); }\n", "a { color: rgb(255, 0, 0); }\n"},
        {"a { color: rgba(0, 0, 255, 0.5); }\n", "a { color: rgba(255, 0, 0 , 0.5); }\n"},
        // Channels with a fraction are rounded (Yaru's Shell theme has them).
        {"a { b: rgba(0.8, 254.6, 0.2, 1); }\n", "a { b: rgba(255, 0, 0 , 1); }\n"},
        {"a { b: rgba(0,255,0,0.5); c: #0000ff; }\n", "a { b: rgba(255, 0, 0 ,0.5); c: #FF0000; }\n"},
        // A three-digit code or a "#" name keeps every "#" code of its line.
        {"a { b: #0f0; c: #00ff00; }\n", "a { b: #0f0; c: #00ff00; }\n"},
        {"#panel { color: #00ff00; }\n", "#panel { color: #00ff00; }\n"},
        {"a: #00ff00 # \n", "a: #FF0000 # \n"},
        // The line after one naming the window buttons keeps its colours.
        {".titlebutton {\ncolor: #00ff00;\ncolor: #00ff00;\n", ".titlebutton {\ncolor: #00ff00;\ncolor: #FF0000;\n"},
        {"windowcontrols\nrgb(0, 255, 0)\n", "windowcontrols\nrgb(0, 255, 0)\n"},
        // Line breaks: CRLF read, LF written; a last line gets its break.
        {"x: #00ff00;\r\ny: #00ff00", "x: #FF0000;\ny: #FF0000\n"},
        {"", ""},
        {"\n\n", "\n\n"},
        // Grey stays grey; every occurrence of a code in its piece changes.
        {"a: #808080 /* 00ff00 */;\n", "a: #808080 /* 00ff00 */;\n"},
        {"a: #00ff00 /* 00ff00 */;\n", "a: #FF0000 /* FF0000 */;\n"},
    };
    // Every case runs with "tint", the red references and no adjustments.
    for (const auto& c : cases) EXPECT_EQ(AdaptiveTheming::recolourText(c.in, "tint", red, {}), c.out) << c.in;
}

TEST(AdaptiveStylesheet, UnreadableFunctionalColoursFail) {
    const std::vector<HSLColor> red{hsl(0, 1, 0.5)};
    // Each of these throws: a colour broken across a line, two channels in rgb, three in rgba, a
    // percentage, and a channel that is no number.
    for (const char* bad : {"a: rgb(1, 2\n, 3);\n", "a: rgb(1, 2);\n", "a: rgba(1, 2, 3);\n", "a: rgb(10%, 2, 3);\n",
                            "a: rgb(x, 2, 3);\n"})
        EXPECT_THROW(AdaptiveTheming::recolourText(bad, "tint", red, {}), std::runtime_error) << bad;
}

TEST(AdaptiveHistogram, LinesOrderLikeSortNumericReverse) {
    TempHome home;
    // The two counts of 300 tie, so their order comes from sort's whole-line comparison, which -r
    // reverses as well.
    const std::vector<std::string> lines{
        "     300: (255,165,0) #FFA500 orange",  "     700: (30,144,255) #1E90FF DodgerBlue",
        "      20: (0,0,0) #000000 black",       "     300: (255,255,255) #FFFFFF white",
        "    1000: (1,1,1) #010101 srgb(1,1,1)",
    };
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    home.write("lines.txt", text);
    // LC_ALL=C makes sort compare bytes, so the expected order does not depend on the machine's
    // locale. Every line fits the 256-byte buffer, so each fgets returns one whole line, whose
    // break is then stripped.
    FILE* p = popen(("LC_ALL=C sort -n -r " + home.at("lines.txt")).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> sorted;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        sorted.push_back(l);
    }
    pclose(p);
    EXPECT_EQ(AdaptiveTheming::orderHistogram(lines), sorted);
}

TEST(AdaptiveHistogram, CodesAreReadByTheirLength) {
    struct Case {
        std::string line;
        Color colour;
    };
    // An eight-digit code drops its alpha and gives an opaque colour. A twelve-digit code holds
    // four digits per channel, and here each channel gives the same byte as the six-digit form.
    const Case cases[] = {
        {"    700: (30,144,255) #1E90FF DodgerBlue", 0xFF1E90FF},
        {"    100: (30,144.004,255,128) #1E90FF80 srgba(11.7647%,56.4721%,100%,0.501961)", 0xFF1E90FF},
        {"    700: (7710,37008,65535) #1E1E9090FFFF DodgerBlue", 0xFF1E90FF},
        {"    300: (65535,42405,0) #FFFFA5A50000 orange", 0xFFFFA500},
    };
    for (const auto& c : cases) EXPECT_EQ(AdaptiveTheming::histogramColour(c.line), c.colour) << c.line;
    // Each of these throws: no code, a code with nothing after it, five digits, and digits that
    // are not hex.
    for (const char* bad :
         {"    700: (30,144,255) DodgerBlue", "    700: (30,144,255) #1E90FF", "#12345 x", "#GGGGGG x"})
        EXPECT_THROW(AdaptiveTheming::histogramColour(bad), std::runtime_error) << bad;
}

TEST(AdaptiveCopy, BaseAndCopyFolders) {
    TempHome home;
    // systemThemesDir is a static shared with other tests, so it is saved here and put back at the
    // end.
    const std::string system = ThemeManager::systemThemesDir;
    ThemeManager::systemThemesDir = home.at("system");
    SystemInfo::homeDir = home.path();
    FileIO::makeDirs(home.at("system/Yaru"));
    FileIO::makeDirs(home.at("system/Materia"));
    FileIO::makeDirs(home.at(".local/share/themes/Materia"));
    FileIO::makeDirs(home.at(".themes/Arc"));
    struct Case {
        std::string folder, base;
    };
    // A name ending in "-Adaptive" loses that suffix once. A base in ~/.themes or
    // ~/.local/share/themes is taken before one of the same name in the system folder. When no
    // folder holds the base, the ~/.themes path is returned all the same. "default" and a name
    // without the suffix come back unchanged.
    const Case cases[] = {
        {home.at(".themes/Arc-Adaptive"), home.at(".themes/Arc")},
        {home.at(".themes/Arc"), home.at(".themes/Arc")},
        // A copy of a system theme has its base in the system folder.
        {home.at(".themes/Yaru-Adaptive"), home.at("system/Yaru")},
        // The user's copy of a system theme comes first, as GTK takes it.
        {home.at(".themes/Materia-Adaptive"), home.at(".local/share/themes/Materia")},
        {home.at(".themes/Gone-Adaptive"), home.at(".themes/Gone")},
        // Only the copy's own suffix goes.
        {home.at(".themes/My-Adaptive-Look-Adaptive"), home.at(".themes/My-Adaptive-Look")},
        {"default", "default"},
    };
    for (const auto& c : cases) EXPECT_EQ(AdaptiveTheming::baseFolder(c.folder), c.base) << c.folder;
    // The copy goes into the given home's .themes, under the folder's last name plus "-Adaptive";
    // a trailing slash does not change that name.
    EXPECT_EQ(AdaptiveTheming::copyFolderFor(home.at(".themes/Arc"), home.path()), home.at(".themes/Arc-Adaptive"));
    EXPECT_EQ(AdaptiveTheming::copyFolderFor(home.at("system/Yaru/"), home.path()), home.at(".themes/Yaru-Adaptive"));
    ThemeManager::systemThemesDir = system;
}

TEST(AdaptiveDownscale, ATenthOfEachSideAsJpeg) {
    TempHome home;
    struct Case {
        std::string make, file;
        int w, h;
    };
    // Each side is divided by ten and rounded down, with 1 as the least: 1366 × 768 gives 136 ×
    // 76, and 6 × 4 would give 0 × 0 but gives 1 × 1.
    const Case cases[] = {
        {"-size 1366x768 gradient:navy-orange", "laptop.png", 136, 76},
        {"-size 3840x2160 gradient:red-blue -quality 92", "4k.jpg", 384, 216},
        {"-size 6x4 xc:red", "tiny.png", 1, 1},
    };
    for (const auto& c : cases) {
        magick(c.make + " " + home.at(c.file));
        runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at(c.file), home.path()));
        const std::string copy = home.at(".RuoData/compressed/img.jpg");
        const std::string bytes = FileIO::readTextSync(copy);
        ASSERT_GE(bytes.size(), 2u);
        // The copy is always JPEG: its first two bytes are the FF D8 start-of-image marker, even
        // when it was made from a PNG.
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
        Image img = ImageCodec::decode(bytes);
        EXPECT_EQ(img.width(), c.w) << c.file;
        EXPECT_EQ(img.height(), c.h) << c.file;
        // The copy and the record of the picture it was made from; no
        // temporary file stays.
        std::vector<std::string> names;
        for (const auto& e : FileIO::list(home.at(".RuoData/compressed"))) names.push_back(e.name);
        // The folder then holds only the copy and its ".source" record, which copyIsOf reads to
        // tie the copy to this picture.
        EXPECT_EQ(names, (std::vector<std::string>{"img.jpg", "img.jpg.source"})) << c.file;
        EXPECT_TRUE(ImageResizer::copyIsOf(home.at(c.file), home.path())) << c.file;
    }

    // No picture: no copy, nothing raised.
    FileIO::removeFile(home.at(".RuoData/compressed/img.jpg"));
    home.write("notes.jpg", "not a picture");
    runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at("notes.jpg"), home.path()));
    EXPECT_FALSE(home.exists(".RuoData/compressed/img.jpg"));
    EXPECT_TRUE(FileIO::list(home.at(".RuoData/compressed")).empty());
}

TEST(AdaptiveDownscale, TheLastWallpaperStartedWins) {
    TempHome home;
    // The big picture takes longer than the small one started after it.
    magick("-size 7680x4320 gradient:red-blue -quality 95 " + home.at("big.jpg"));
    magick("-size 200x100 xc:green " + home.at("small.png"));
    // Both runs start without waiting, the big picture first; settled() is awaited so that neither
    // is still writing when the copy is read.
    spawn(ImageResizer::reduceImageSizeAndQuality(home.at("big.jpg"), home.path()));
    spawn(ImageResizer::reduceImageSizeAndQuality(home.at("small.png"), home.path()));
    runUntilDone(ImageResizer::settled());
    Image img = ImageCodec::decodeFile(home.at(".RuoData/compressed/img.jpg"));
    // 200 × 100 divided by ten gives 20 × 10, so the small picture's copy is the one that stayed.
    EXPECT_EQ(img.width(), 20);
    EXPECT_EQ(img.height(), 10);
    // The copy and its record, which names the small picture.
    EXPECT_EQ(FileIO::list(home.at(".RuoData/compressed")).size(), 2u);
    EXPECT_TRUE(ImageResizer::copyIsOf(home.at("small.png"), home.path()));
    EXPECT_FALSE(ImageResizer::copyIsOf(home.at("big.jpg"), home.path()));
}

TEST(AdaptiveSettingsLogic, SlidersChangeThePreviewAndStoreWhatWasTaken) {
    using L = AdaptiveThemingSettingsLogic;
    // styleName maps indices 1 to 3 to styles[i]; any other index, 0 and out-of-range ones
    // included, gives "tint".
    for (int i = -1; i <= 4; ++i) EXPECT_EQ(L::styleName(i), (i >= 1 && i <= 3 ? L::styles[i] : "tint")) << i;

    // Two preview colours, style index 0 and no adjustments; cList holds the same colours as
    // packed values and must follow each change.
    AdaptivePreview p{{hsl(200, 0.5, 0.3), hsl(30, 0.8, 0.7)}, 0, {}};
    std::vector<Color> cList{p.previewColours[0].toColor(), p.previewColours[1].toColor()};
    // "Sat." at 1: each new saturation equals the entry's own.
    EXPECT_FALSE(L::setSaturation(p, cList, 1));
    EXPECT_FALSE(p.adjustments.saturationFactor);
    EXPECT_EQ(p.previewColours[0].saturation, 0.5);
    // At 0.5: 0.25 and 0.4 are far from 0.5 and 0.8.
    EXPECT_TRUE(L::setSaturation(p, cList, 0.5));
    EXPECT_EQ(p.adjustments.saturationFactor, 0.5);
    EXPECT_DOUBLE_EQ(p.previewColours[0].saturation, 0.25);
    EXPECT_DOUBLE_EQ(p.previewColours[1].saturation, 0.4);
    EXPECT_EQ(cList[1], p.previewColours[1].toColor());
    // "Val." at 0: every candidate lightness is 0.1.
    EXPECT_TRUE(L::setLightness(p, cList, 0));
    EXPECT_DOUBLE_EQ(p.previewColours[0].lightness, 0.1);
    EXPECT_EQ(p.adjustments.lightnessFactor, 0);
    // "Hue." sets every hue.
    L::setHue(p, cList, 90);
    EXPECT_EQ(p.adjustments.hueOverride, 90);
    EXPECT_EQ(p.previewColours[1].hue, 90);
    EXPECT_EQ(cList[0], p.previewColours[0].toColor());
}

TEST(AdaptiveSettingsLogic, SampleWindowAndStyleButtonColours) {
    using L = AdaptiveThemingSettingsLogic;
    ColorMap palette;
    palette.set("bg", 0xFF353535);
    palette.set("fg", 0xFFEEEEEE);
    palette.set("altfg", 0xFF3070A0);
    AdaptivePreview p{{hsl(200, 0.6, 0.4), hsl(30, 0.8, 0.6)}, 0, {}};
    const std::vector<Color> cList{p.previewColours[0].toColor(), p.previewColours[1].toColor()};
    // "tint": a grey keeps its saturation 0 and so stays as it is.
    EXPECT_EQ(L::sampleBackground(p, palette), 0xFF353535u);
    EXPECT_EQ(L::sampleText(p, palette), 0xFFEEEEEEu);
    // "medium": the preview colours at two thirds.
    p.styleIndex = 2;
    EXPECT_EQ(L::sampleBackground(p, palette), (cList[0] & 0xFFFFFF) | 0xAA000000u);
    EXPECT_EQ(L::sampleText(p, palette), (cList[1] & 0xFFFFFF) | 0xAA000000u);
    // The squares.
    EXPECT_EQ(L::styleSquares(0, p, cList, palette),
              (std::vector<Color>{0xFF353535, 0xFFEEEEEE})); // greys keep their colour
    palette.set("bg", 0xFF803030);
    // Once the background is no grey, the tint square takes the first preview colour's hue, 200,
    // within one degree.
    EXPECT_NEAR(HSLColor::fromColor(L::styleSquares(0, p, cList, palette)[0]).hue, 200, 1);
    EXPECT_EQ(L::styleSquares(1, p, cList, palette)[1] >> 24, 77u);
    EXPECT_EQ(L::styleSquares(2, p, cList, palette)[1] >> 24, 179u);
    // Style 3's text square is the second preview colour exactly.
    EXPECT_EQ(L::styleSquares(3, p, cList, palette)[1], cList[1]);
    // Fewer colours: one serves both, none shows the palette.
    AdaptivePreview one{{hsl(120, 1, 0.5)}, 3, {}};
    EXPECT_EQ(L::sampleText(one, palette), 0xFF00FF00u);
    AdaptivePreview none{{}, 0, {}};
    EXPECT_EQ(L::sampleBackground(none, palette), 0xFF803030u);
    EXPECT_EQ(L::previewTrack(none, palette), 0xFFEEEEEEu);
    // 0xFF40BF40 is hue 120 at a saturation and lightness of about 0.5.
    EXPECT_EQ(L::hueTrack(120), 0xFF40BF40u);
    EXPECT_FALSE(L::stylesInRow(799));
    EXPECT_TRUE(L::stylesInRow(800));
}

// The column and the wallpaper box keep 640 by 360 (the picture 550 of it)
// where the page leaves 640 pixels inside its margins, and shrink with
// their shape where it leaves less.
TEST(AdaptiveSettingsLogic, TheColumnFitsThePage) {
    using L = AdaptiveThemingSettingsLogic;
    struct Case {
        int page;
        L::ColumnLayout want;
    };
    // The page keeps 24 pixels for its margins. The width is the page width minus 24, up to 640.
    // The height is 9/16 of the width and the picture 55/64 of it, both rounded: 560 gives 536,
    // 301.5 → 302 and 460.6 → 461, and 663 gives 639, 359 and 549. A page of 10 gives 0 throughout
    // rather than a negative size.
    for (const Case& c : {Case{1600, {640, 360, 550}}, Case{664, {640, 360, 550}}, Case{663, {639, 359, 549}},
                          Case{560, {536, 302, 461}}, Case{344, {320, 180, 275}}, Case{10, {0, 0, 0}}}) {
        EXPECT_EQ(L::columnFor(c.page), c.want) << c.page;
    }
}

TEST(AdaptiveSettingsLogic, ExtraCssFilesAreStoredAsTheyStand) {
    using L = AdaptiveThemingSettingsLogic;
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    // Settings without "customPaths" give no paths.
    std::vector<std::string> paths = L::storedPaths(settings);
    EXPECT_TRUE(paths.empty());
    // addPath stores any text, path or not, both in the list and in the settings under
    // "customPaths".
    L::addPath(paths, settings, "/home/ann/.config/app/style.css");
    L::addPath(paths, settings, "not a path at all");
    EXPECT_EQ(settings["customPaths"],
              nlohmann::ordered_json({"/home/ann/.config/app/style.css", "not a path at all"}));
    L::removePath(paths, settings, 0);
    // An index past the end removes nothing, so only the entry at 0 goes and one path remains.
    L::removePath(paths, settings, 7);
    EXPECT_EQ(L::storedPaths(settings), (std::vector<std::string>{"not a path at all"}));
}
