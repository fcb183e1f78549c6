// SPDX-License-Identifier: GPL-3.0-or-later
// The app palette: HSL conversions, the derived keys, the fallback, and the
// palette read from real installed themes.
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "ui/AppTheme.hpp"
#include "ui/DynCss.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace torvia;
using torvia::test::TempHome;
namespace fs = std::filesystem;

namespace {

// Lists keys in entry order; the tests compare that order, not just the set.
std::vector<std::string> keys(const ColorMap& m) {
    std::vector<std::string> k;
    for (auto& e : m.entries()) k.push_back(e.first);
    return k;
}

// Key order after any rebuild, fallback or generated. The start map in the colour tests lacks
// sltfg and puts altbg before fg.
const std::vector<std::string> kOrder = {"bg", "fg", "altfg", "altbg", "sltbg", "sltfg", "rowSltBG", "rowSltLabel"};

struct HslCase {
    Color c;
    double a, h, s, l;
};

// Hue is in degrees. For 0x80FF0080, red is largest, green is 0 and blue is 128/255. The raw hue
// 60 × (0 − 128/255) is negative, so 360 is added, giving 60 × (6 − 128/255). Transparent black,
// like black, has saturation 1.
TEST(HSL, FromColorTable) {
    const HslCase cases[] = {
        {0xFF000000, 1, 0, 1, 0},           // black: 0/0 saturation is 1
        {0xFFFFFFFF, 1, 0, 0, 1},           // white
        {0xFF808080, 1, 0, 0, 128 / 255.0}, // grey
        {0xFFFF0000, 1, 0, 1, 0.5},
        {0xFF00FF00, 1, 120, 1, 0.5},
        {0xFF0000FF, 1, 240, 1, 0.5},
        {0xFFFF00FF, 1, 300, 1, 0.5}, // red largest, (g - b) negative: hue kept positive
        {0x80FF0080, 128 / 255.0, 60 * (6 - 128 / 255.0), 1, 0.5},
        {0x00000000, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.c);
        auto h = HSLColor::fromColor(c.c);
        EXPECT_NEAR(h.alpha, c.a, 1e-9);
        EXPECT_NEAR(h.hue, c.h, 1e-9);
        EXPECT_NEAR(h.saturation, c.s, 1e-9);
        EXPECT_NEAR(h.lightness, c.l, 1e-9);
    }
}

// Channels round half away from zero. Hue 30 puts green at 127.5, which becomes 128 (0x80), and
// alpha 0.5 also becomes 128, whereas parseColor truncates an rgba alpha of 0.5 to 127. At
// lightness 0.2 and full saturation, red is 0.4 × 255 = 102 (0x66).
TEST(HSL, ToColorRoundsAndPlacesSectors) {
    struct Case {
        HSLColor h;
        Color want;
    };
    const Case cases[] = {
        {{1, 0, 1, 0.5}, 0xFFFF0000},   {{1, 60, 1, 0.5}, 0xFFFFFF00},  {{1, 120, 1, 0.5}, 0xFF00FF00},
        {{1, 180, 1, 0.5}, 0xFF00FFFF}, {{1, 240, 1, 0.5}, 0xFF0000FF}, {{1, 300, 1, 0.5}, 0xFFFF00FF},
        {{1, 30, 1, 0.5}, 0xFFFF8000},  // 127.5 rounds away from zero
        {{0.5, 0, 0, 0.5}, 0x80808080}, // alpha 127.5 -> 128
        {{1, 0, 1, 0.2}, 0xFF660000},   // black's red tone once its lightness is raised
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h.hue << " " << c.h.lightness);
        EXPECT_EQ(c.h.toColor(), c.want);
    }
}

// 3 alphas times 9 values per channel give 2187 colours, covering 0, 255 and both sides of 127.5.
// The assert stops at the first colour that does not come back exactly.
TEST(HSL, RoundTripKeepsEveryColourOfAGrid) {
    const unsigned steps[] = {0, 1, 17, 53, 127, 128, 200, 254, 255};
    for (unsigned a : {0u, 127u, 255u})
        for (unsigned r : steps)
            for (unsigned g : steps)
                for (unsigned b : steps) {
                    Color c = (a << 24) | (r << 16) | (g << 8) | b;
                    ASSERT_EQ(HSLColor::fromColor(c).toColor(), c) << std::hex << c;
                }
}

TEST(ChangeLight, Table) {
    struct Case {
        double l, factor;
        bool light;
        double want;
    };
    const Case cases[] = {{0.5, 1.1, true, 0.55},
                          {0.95, 1.2, true, 0.8},
                          {0.2, 1.4, true, 0.28},
                          {0.9, 1.3, false, 0.9 / 1.3},
                          {1.0, 1.0, true, 1.0}};
    for (const auto& c : cases) {
        HSLColor h{0.5, 10, 0.3, c.l};
        auto r = ThemeDt::changeLight(h, c.factor, c.light);
        EXPECT_NEAR(r.lightness, c.want, 1e-12);
        EXPECT_EQ(r.hue, 10);
        EXPECT_EQ(r.saturation, 0.3);
        EXPECT_EQ(r.alpha, 0.5);
    }
}

// The fallback prints one line and fills all eight keys with fixed colours. It copies the map into
// themeData, marks it dark and raises serial by exactly one.
TEST(Palette, FallbackDerivedColours) {
    unsigned serial = ThemeDt::themeData.serial;
    testing::internal::CaptureStdout();
    ThemeDt::initiateFallbackTheme();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fallback theme initiated - Adwaita colours\n");
    const auto& m = ThemeDt::themeColors;
    EXPECT_EQ(keys(m), kOrder);
    const std::pair<const char*, Color> want[] = {
        {"bg", 0xFF353535},    {"fg", 0xFFFFFFFF},    {"altfg", 0xFF99C1FF},    {"altbg", 0xFF4A4A4A},
        {"sltbg", 0xFF565656}, {"sltfg", 0xFF74AAFF}, {"rowSltBG", 0xFF757474}, {"rowSltLabel", 0xFFE3EEFF}};
    for (auto& [k, c] : want) EXPECT_EQ(m.at(k), c) << k;
    EXPECT_EQ(ThemeDt::themeData.colors, m);
    EXPECT_TRUE(ThemeDt::themeData.dark);
    EXPECT_EQ(ThemeDt::themeData.serial, serial + 1);
}

// The keys were set in the order sltbg, bg, fg, yet the rebuilt map follows kOrder. altbg and
// sltfg are bg and fg lightened by 1.1 under the changeLight rule. altfg and both row keys come
// out fixed here, and the light bg clears the dark flag.
TEST(Palette, LightThemeRowAndMissingInputs) {
    ThemeDt::themeColors = ColorMap();
    ThemeDt::themeColors.set("sltbg", 0xFF3584E4);
    ThemeDt::themeColors.set("bg", 0xFFF6F5F4);
    ThemeDt::themeColors.set("fg", 0xFF2E3436);
    ThemeDt::generateTheme();
    const auto& m = ThemeDt::themeColors;
    EXPECT_EQ(keys(m), kOrder);
    // Repeats changeLight's lightening rule, so expected colours are computed rather than copied.
    auto scaled = [](Color c, double f) {
        auto h = HSLColor::fromColor(c);
        h.lightness = h.lightness * f > 1 ? 0.8 : h.lightness * f;
        return h.toColor();
    };
    EXPECT_EQ(m.at("altbg"), scaled(0xFFF6F5F4, 1.1)); // 0.96 * 1.1 > 1: 0.8
    // Within half a channel step of 0.8.
    EXPECT_NEAR(HSLColor::fromColor(m.at("altbg")).lightness, 0.8, 0.5 / 255);
    EXPECT_EQ(m.at("sltfg"), scaled(0xFF2E3436, 1.1));
    EXPECT_EQ(m.at("altfg"), 0xFF99C1FFu); // default label scaled by 1.2
    EXPECT_EQ(m.at("rowSltBG"), 0xFF727272u);
    EXPECT_EQ(m.at("rowSltLabel"), 0xFFE3EEFFu);
    EXPECT_FALSE(ThemeDt::themeData.dark);

    // Without sltbg the rebuild throws.
    ThemeDt::themeColors = ColorMap();
    ThemeDt::themeColors.set("bg", 1);
    ThemeDt::themeColors.set("fg", 1);
    EXPECT_THROW(ThemeDt::generateTheme(), std::runtime_error);
}

// ---- Reading stylesheets ----

ColorMap read(const std::string& path) { return runUntilDone(ThemeDt::extractColors(path)); }

// Lines may be indented, and "white" is accepted here though parseColor rejects it. With no
// selected-row block, rowSltBG comes from bg: a lightness above 0.4 is halved, otherwise doubled.
// White's 1 becomes 0.5, and 127.5 rounds to 0x80.
TEST(ExtractColors, DefinitionValues) {
    TempHome home;
    home.write("a.css", "@define-color theme_bg_color white;\n"
                        "  @define-color theme_fg_color #f6f5f4;\n"
                        "@define-color theme_selected_bg_color rgba(1, 2, 3, 0.5);\n");
    auto m = read(home.at("a.css"));
    EXPECT_EQ(m.at("bg"), 0xFFFFFFFFu);
    EXPECT_EQ(m.at("fg"), 0xFFF6F5F4u);
    EXPECT_EQ(m.at("sltbg"), 0x7F010203u);
    // no selected-row block: bg lightness 1 > 0.4 is halved
    EXPECT_EQ(m.at("rowSltBG"), 0xFF808080u);

    // A reference to another colour ends the reading; what came before stays.
    home.write("b.css", "@define-color theme_bg_color #202020;\n"
                        "@define-color theme_fg_color @fg_color;\n"
                        "@define-color theme_selected_bg_color #ff0000;\n");
    testing::internal::CaptureStdout();
    m = read(home.at("b.css"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("@fg_color"), std::string::npos);
    // bg 0x202020 has lightness 32/255, and doubled that gives 0x404040. fg and sltbg were never
    // reached.
    EXPECT_EQ(keys(m), (std::vector<std::string>{"bg", "rowSltBG"}));
    EXPECT_EQ(m.at("rowSltBG"), 0xFF404040u); // dark bg: lightness doubled

    // Very light-dark boundary: doubled lightness above 1 becomes 0.86 (never
    // reached from a 0..0.4 lightness) and a later definition replaces one.
    home.write("c.css", "@define-color theme_bg_color #000000;\n@define-color theme_bg_color #606060;\n");
    // The second definition replaces the first. 0x606060 has lightness 96/255, not above 0.4, so
    // it doubles to 192/255, which is 0xC0.
    m = read(home.at("c.css"));
    EXPECT_EQ(m.at("bg"), 0xFF606060u);
    EXPECT_EQ(m.at("rowSltBG"), 0xFFC0C0C0u);

    home.write("d.css", "@define-color theme_fg_color #ffffff;\n");
    // A stylesheet without bg and a file that does not exist both end in runtime_error.
    EXPECT_THROW(read(home.at("d.css")), std::runtime_error); // no bg
    EXPECT_THROW(read(home.at("missing.css")), std::runtime_error);
}

// The row block's background line sets rowSltBG; its "color: #ffffff" line does not. The label
// block sets rowSltLabel. The second file shows that a ":hover" selector without "list" still
// counts.
TEST(ExtractColors, SelectedRowBlocks) {
    TempHome home;
    home.write("a.css", "@define-color theme_bg_color #ffffff;\n"
                        "list.navigation-sidebar > row:selected {\n"
                        "  color: #ffffff;\n"
                        "  background-color: #3584e4;\n"
                        "}\n"
                        "list.navigation-sidebar > row:selected label {\n"
                        "  color: #fafbfc;\n"
                        "}\n");
    auto m = read(home.at("a.css"));
    EXPECT_EQ(m.at("rowSltBG"), 0xFF3584E4u);
    EXPECT_EQ(m.at("rowSltLabel"), 0xFFFAFBFCu);

    // The first line reading as a colour at the fixed place wins, whatever
    // its property; a failed label line keeps the label flag.
    home.write("b.css", "@define-color theme_bg_color #ffffff;\n"
                        ".navigation-sidebar > row:selected:hover {\n"
                        "border-top-color: #123456;\n" // value at 17 is "#123456"
                        ".navigation-sidebar > row:selected label {\n"
                        "  opacity: 1;\n"
                        "color: #abcdef;\n");
    m = read(home.at("b.css"));
    EXPECT_EQ(m.at("rowSltBG"), 0xFF123456u);
    EXPECT_EQ(m.at("rowSltLabel"), 0xFFABCDEFu);
}

// Copies a real theme's gtk-3.0 folder into the home, which becomes the
// user's home folder.
std::string copyTheme(const TempHome& home, const std::string& name) {
    SystemInfo::homeDir = home.path();
    const std::string dest = home.at("themes/" + name);
    fs::create_directories(dest);
    fs::copy("/usr/share/themes/" + name + "/gtk-3.0", dest + "/gtk-3.0", fs::copy_options::recursive);
    return dest;
}

// The stub only imports a resource from the theme's bundle. Reading it extracts that resource into
// theme.css beside the stylesheet, where the colours are found.
TEST(ExtractColors, ResourceImportsAreExtractedWhateverTheLength) {
    TempHome home;
    const std::string dir = copyTheme(home, "Arc") + "/gtk-3.0";
    std::string stub = "@import url(\"resource:///org/gnome/arc-theme/gtk-main.css\");\n";
    // Nine comment lines make the stub ten lines long; eleven.css adds one definition after them.
    for (int i = 0; i < 9; ++i) stub += "/* */\n";
    FileIO::writeTextSync(dir + "/ten.css", stub);
    FileIO::writeTextSync(dir + "/eleven.css", stub + "@define-color theme_bg_color #010101;\n");

    auto m = read(dir + "/ten.css");
    EXPECT_EQ(m.at("bg"), 0xFFF5F6F7u);
    EXPECT_EQ(m.at("fg"), 0xFF5C616Cu);
    const std::string extracted = FileIO::readTextSync(dir + "/theme.css");
    EXPECT_GT(extracted.size(), 100000u);

    // A longer stylesheet follows its import too, as GTK does; its own
    // later definition wins.
    m = read(dir + "/eleven.css");
    EXPECT_EQ(m.at("bg"), 0xFF010101u);
    EXPECT_EQ(m.at("fg"), 0xFF5C616Cu);
    const std::string lastExtracted = FileIO::readTextSync(dir + "/theme.css");

    // A resource that is not there extracts nothing: the last theme.css is read.
    FileIO::writeTextSync(dir + "/gone.css", "@import url(\"resource:///org/gnome/arc-theme/nothing.css\");\n");
    // The failed import leaves theme.css as the eleven.css run wrote it, so its colours, 0x010101
    // included, are read again.
    m = read(dir + "/gone.css");
    EXPECT_EQ(m.at("bg"), 0xFF010101u);
    EXPECT_EQ(m.at("fg"), 0xFF5C616Cu);
    EXPECT_EQ(FileIO::readTextSync(dir + "/theme.css"), lastExtracted);

    // No bundle and no theme.css: the reading fails.
    fs::remove(dir + "/gtk.gresource");
    fs::remove(dir + "/theme.css");
    EXPECT_THROW(read(dir + "/ten.css"), std::runtime_error);
}

TEST(ExtractColors, UnwritableThemeCssStillGivesThePalette) {
    TempHome home;
    const std::string dir = copyTheme(home, "Arc-Dark") + "/gtk-3.0";
    // A folder in theme.css's place makes the write fail. The failure is printed, naming
    // theme.css, and the colours are still found.
    fs::create_directories(dir + "/theme.css"); // a folder: the file cannot be written
    testing::internal::CaptureStdout();
    auto m = read(dir + "/gtk.css");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.at("bg"), 0xFF383C4Au);
    EXPECT_NE(out.find("theme.css"), std::string::npos);
}

TEST(ExtractColors, ASystemThemesExtractedCssGoesToTheCacheUnderTheHome) {
    // "System": a theme folder outside the home, reached directly or
    // through a link in ~/.themes. Nothing is written beside its stylesheet.
    TempHome home, system;
    const std::string dir = copyTheme(system, "Arc-Dark") + "/gtk-3.0";
    // copyTheme pointed homeDir at the system folder, so it must be set back to the real home
    // here.
    SystemInfo::homeDir = home.path();
    fs::create_directories(home.at(".themes"));
    fs::create_symlink(system.at("themes/Arc-Dark"), home.at(".themes/Arc-Dark"));
    // The cache path appends the canonical theme folder, so the direct path and the path through
    // the ~/.themes link both map to this one file.
    const std::string cached = home.at(".RuoData/cache/themecss" + fs::canonical(dir).string() + "/theme.css");
    for (const std::string& stylesheet : {dir + "/gtk.css", home.at(".themes/Arc-Dark/gtk-3.0/gtk.css")}) {
        SCOPED_TRACE(stylesheet);
        // Removed before each pass, so each stylesheet path must write it again; fs::remove does
        // not throw when the file is absent.
        fs::remove(cached);
        auto m = read(stylesheet);
        EXPECT_EQ(m.at("bg"), 0xFF383C4Au);
        EXPECT_FALSE(fs::exists(dir + "/theme.css"));
        EXPECT_GT(fs::file_size(cached), 100000u);
    }
    // Nothing extracted (no bundle any more): the cached copy is read.
    fs::remove(dir + "/gtk.gresource");
    testing::internal::CaptureStdout();
    auto m = read(dir + "/gtk.css");
    // Captured only to keep the printed line out of the test log.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.at("bg"), 0xFF383C4Au);
}

TEST(SetTheme, HostileStylesheetsGiveTheFallbackWithAPrintedLine) {
    // Each would hang the start or eat the memory if it were read: a link
    // to a device, a FIFO nobody writes, 200 MB, a bundle or a theme.css
    // that is a device. Each is refused and printed, and the fallback
    // palette follows.
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> make;
        const char* printed;
    };
    // A stylesheet that only imports from the bundle, so the bundle or theme.css must be read
    // next.
    const std::string stub = "@import url(\"resource:///org/gnome/arc-theme/gtk-main-dark.css\");\n";
    const Case cases[] = {
        {"gtk-dark.css links to /dev/zero",
         [](const std::string& d) { fs::create_symlink("/dev/zero", d + "/gtk-dark.css"); }, "not a regular file"},
        {"gtk-dark.css is a FIFO",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/gtk-dark.css").c_str(), 0644), 0); },
         "not a regular file"},
        {"gtk-dark.css of 200 MB",
         [](const std::string& d) {
             // A valid first line grown to 200u << 20 = 209715200 bytes: the refusal comes from
             // the size, not the content.
             FileIO::writeTextSync(d + "/gtk-dark.css", "@define-color theme_bg_color #010101;\n");
             fs::resize_file(d + "/gtk-dark.css", 200u << 20);
         },
         "larger than 16 MB"},
        {"the bundle links to /dev/zero",
         [&stub](const std::string& d) {
             FileIO::writeTextSync(d + "/gtk-dark.css", stub);
             fs::create_symlink("/dev/zero", d + "/gtk.gresource");
         },
         "Please run the failed command"},
        {"theme.css links to /dev/zero",
         [&stub](const std::string& d) {
             FileIO::writeTextSync(d + "/gtk-dark.css", stub);
             fs::create_symlink("/dev/zero", d + "/theme.css");
         },
         "not a regular file"},
        {"gtk-dark.css imports /dev/zero",
         [](const std::string& d) {
             FileIO::writeTextSync(d + "/gtk-dark.css", "@import url(\"file:///dev/zero\");\n");
         },
         "Fallback theme initiated"},
    };
    // Each case gets a fresh home with the theme under ~/.themes. setTheme asks for the dark
    // variant, so gtk-dark.css is the stylesheet read, and the fallback bg 0x353535 must follow
    // the printed reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        SystemInfo::homeDir = home.path();
        const std::string dir = home.at(".themes/Hostile/gtk-3.0");
        fs::create_directories(dir);
        c.make(dir);
        ThemeDt::gtkThemePath = home.at(".themes/Hostile");
        testing::internal::CaptureStdout();
        runUntilDone(ThemeDt::setTheme(true, false));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        EXPECT_NE(out.find("Fallback theme initiated"), std::string::npos) << out;
        EXPECT_EQ(ThemeDt::themeColors.at("bg"), 0xFF353535u);
    }
}

struct ThemeCase {
    const char* name;
    bool dark;
    bool fallback;
    Color bg, fg, sltbg;
};

// Installed themes are copied into a fresh home; Raleigh has no gtk-3.0 folder, so its path holds
// nothing and the fallback is expected. Asking Arc for dark gives Arc-Dark's colours, and
// Materia's fg keeps alpha 0xDD.
TEST(SetTheme, RealInstalledThemes) {
    const ThemeCase cases[] = {
        {"Arc", false, false, 0xFFF5F6F7, 0xFF5C616C, 0xFF5294E2},
        {"Arc", true, false, 0xFF383C4A, 0xFFD3DAE3, 0xFF5294E2},
        {"Arc-Dark", false, false, 0xFF383C4A, 0xFFD3DAE3, 0xFF5294E2},
        {"Numix", false, false, 0xFFEEEEEE, 0xFF555555, 0xFFF0544C},
        {"Numix", true, false, 0xFF444444, 0xFFDDDDDD, 0xFFF0544C},
        {"Yaru", false, false, 0xFFFAFAFA, 0xFF3D3D3D, 0xFFE95420},
        {"Yaru", true, false, 0xFF2C2C2C, 0xFFF7F7F7, 0xFFE95420},
        {"Yaru-dark", false, false, 0xFF2C2C2C, 0xFFF7F7F7, 0xFFE95420},
        {"Materia", false, false, 0xFFF9F9F9, 0xDD000000, 0xFF1967D2},
        {"Materia", true, false, 0xFF121212, 0xDDFFFFFF, 0xFF8AB4F8},
        {"Materia-dark", false, false, 0xFF121212, 0xDDFFFFFF, 0xFF8AB4F8},
        {"Materia-dark", true, true, 0, 0, 0}, // no gtk-dark.css
        {"Adwaita", false, true, 0, 0, 0},     // gtk.css defines nothing
        {"Adwaita", true, true, 0, 0, 0},
        {"Raleigh", false, true, 0, 0, 0}, // no gtk-3.0 folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.dark ? " dark" : ""));
        TempHome home;
        SystemInfo::homeDir = home.path();
        if (fs::exists(std::string("/usr/share/themes/") + c.name + "/gtk-3.0")) copyTheme(home, c.name);
        ThemeDt::gtkThemePath = home.at(std::string("themes/") + c.name);
        testing::internal::CaptureStdout();
        runUntilDone(ThemeDt::setTheme(c.dark, false));
        const std::string out = testing::internal::GetCapturedStdout();
        const auto& m = ThemeDt::themeColors;
        ASSERT_EQ(keys(m), kOrder);
        EXPECT_EQ(out.find("Fallback theme initiated") != std::string::npos, c.fallback) << out;
        if (c.fallback) {
            EXPECT_EQ(m.at("bg"), 0xFF353535u);
            EXPECT_EQ(m.at("altbg"), 0xFF4A4A4Au);
            EXPECT_EQ(m.at("altfg"), 0xFF99C1FFu);
            EXPECT_EQ(m.at("sltfg"), 0xFF74AAFFu);
            continue;
        }
        EXPECT_EQ(m.at("bg"), c.bg);
        EXPECT_EQ(m.at("fg"), c.fg);
        EXPECT_EQ(m.at("sltbg"), c.sltbg);
        // None of these themes has a selected sidebar row block.
        auto bg = HSLColor::fromColor(c.bg);
        // The same rowSltBG rule as in the ExtractColors tests, computed from the expected bg.
        bg.lightness = bg.lightness > 0.4 ? bg.lightness / 2 : std::min(bg.lightness * 2, 0.86);
        EXPECT_EQ(m.at("rowSltBG"), bg.toColor());
        EXPECT_EQ(m.at("rowSltLabel"), 0xFFE3EEFFu);
        // The dark flag follows bg: a lightness at or below 0.5.
        EXPECT_EQ(ThemeDt::themeData.dark, HSLColor::fromColor(c.bg).lightness <= 0.5);
    }
}

// For dark, gtk-dark.css-new wins over gtk-dark.css. For light only the gtk.css files count, so
// once gtk.css-new is gone nothing is found, though the dark files remain. The path "default"
// finds nothing.
TEST(SearchTheme, WorkingCopyIsPreferredAndOnlyTheRightVariantLooked) {
    TempHome home;
    home.write("T/gtk-3.0/gtk-dark.css", "@define-color theme_bg_color #111111;\n");
    home.write("T/gtk-3.0/gtk-dark.css-new", "@define-color theme_bg_color #222222;\n");
    home.write("T/gtk-3.0/gtk.css-new", "@define-color theme_bg_color #333333;\n");
    ThemeDt::gtkThemePath = home.at("T");
    EXPECT_TRUE(runUntilDone(ThemeDt::searchTheme(true)));
    EXPECT_EQ(ThemeDt::themeColors.at("bg"), 0xFF222222u);
    EXPECT_TRUE(runUntilDone(ThemeDt::searchTheme(false)));
    EXPECT_EQ(ThemeDt::themeColors.at("bg"), 0xFF333333u);
    FileIO::removeFile(home.at("T/gtk-3.0/gtk.css-new"));
    EXPECT_FALSE(runUntilDone(ThemeDt::searchTheme(false)));
    ThemeDt::gtkThemePath = "default";
    EXPECT_FALSE(runUntilDone(ThemeDt::searchTheme(true)));
}

TEST(UpdateColors, ReloadRebuildsThePalette) {
    TempHome home;
    home.write("T/gtk-3.0/gtk.css", "@define-color theme_bg_color #101010;\n@define-color theme_fg_color #eeeeee;\n"
                                    "@define-color theme_selected_bg_color #3584e4;\n");
    const std::string css = home.at("T/gtk-3.0/gtk.css");
    auto tiles = ThemeManager::convertFile(css);
    ASSERT_EQ(tiles, (std::vector<Color>{0xFF101010, 0xFFEEEEEE, 0xFF3584E4}));
    auto edited = tiles;
    edited[0] = 0xFF202020;
    // With the last argument left at its default, the write is followed by a palette rebuild, so
    // bg follows the edit and every key is back in kOrder.
    runUntilDone(ThemeManager::updateColors(edited, {0}, tiles, css, true));
    EXPECT_EQ(ThemeDt::themeColors.at("bg"), 0xFF202020u);
    EXPECT_EQ(keys(ThemeDt::themeColors), kOrder);
    // a stylesheet without bg: written, then the reload fails
    home.write("S/gnome-shell.css", "a { color: #111111; }\n");
    // With the flag false, the file itself is written. The rebuild then finds no bg and throws,
    // but the write stays.
    EXPECT_THROW(
        runUntilDone(ThemeManager::updateColors({0xFF999999}, {0}, {0xFF111111}, home.at("S/gnome-shell.css"), false)),
        std::runtime_error);
    EXPECT_EQ(home.read("S/gnome-shell.css"), "a { color: #999999; }\n");
}

// AppTheme::cssColor prints alpha with three decimals and ", " separators; ui::cssColor uses four
// decimals and no spaces. 0x80 is 128/255 ≈ 0.50196. altfg 0x99C1FF is 153, 193, 255, used at
// 0.200 for the selection.
TEST(AppThemeCss, BuiltFromThePalette) {
    ThemeDt::initiateFallbackTheme();
    const std::string css = AppTheme::css(ThemeDt::themeData);
    EXPECT_NE(css.find("background-color: #353535;"), std::string::npos);
    EXPECT_NE(css.find("@define-color torvia_altbg #4a4a4a;"), std::string::npos);
    EXPECT_NE(css.find("rgba(153, 193, 255, 0.200)"), std::string::npos); // selection: altfg at 20 %
    EXPECT_NE(css.find(".headline-medium {\n  font-size: 23.08px;\n  font-weight: 600;"), std::string::npos);
    EXPECT_NE(css.find(".label-large {\n  font-size: 11.72px;\n  font-weight: 300;\n  color: #e3eeff;"),
              std::string::npos);
    EXPECT_NE(css.find("line-height: 0.96;"), std::string::npos);
    EXPECT_EQ(AppTheme::cssColor(0x80FF0000), "rgba(255, 0, 0, 0.502)");
    // The controls' own colours and sizes are written the same way.
    EXPECT_EQ(ui::cssColor(0x80FF0000), "rgba(255,0,0,0.5020)");
    EXPECT_EQ(ui::cssNumber(23.075, 2), "23.07");
}

} // namespace
