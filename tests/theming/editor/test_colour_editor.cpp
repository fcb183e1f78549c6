// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's rules and its file steps on copies of real themes in a
// temporary home: the write into the working copy, Apply's rename, Reset,
// and the group edits, each read back from the files.
#include "theming/editor/ChangeColorsState.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "core/ThemeStylesheet.hpp"
#include "platform/FileIO.hpp"

#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

using namespace torvia;
using torvia::test::TempHome;
using Logic = ChangeColorsLogic;

namespace {

Color opaque(Color rgb) { return 0xFF000000u | rgb; }

// A real theme copied from the system into ~/.themes of the temporary home.
class EditorFiles : public ::testing::Test {
protected:
    TempHome home;
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        ThemeDt::themeColors = ThemeDt::startPalette();
    }
    std::string copyTheme(const std::string& name) {
        const std::string to = home.at(".themes/" + name);
        std::filesystem::create_directories(home.at(".themes"));
        std::filesystem::copy("/usr/share/themes/" + name, to, std::filesystem::copy_options::recursive);
        return to;
    }
};

TEST(ColourEditorRules, FilterGroups) {
    const std::vector<Color> colours = {opaque(0x000000), opaque(0x808080), opaque(0xFF0000),
                                        opaque(0x1A2B3C), opaque(0xFFFFFF), 0x80FF0000};
    ColourFilter f;
    f.useFilter = true;
    EXPECT_EQ(Logic::filterEditedIndex(colours, f), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    f.saturationThreshold = 0.05; // black counts as saturation 0.1
    EXPECT_EQ(Logic::filterEditedIndex(colours, f), (std::vector<int>{1, 4}));
    f.invertFilter = true;
    EXPECT_EQ(Logic::filterEditedIndex(colours, f), (std::vector<int>{0, 2, 3, 5}));
    f = {};
    f.invertFilter = true;
    EXPECT_TRUE(Logic::filterEditedIndex(colours, f).empty());
    f = {};
    f.valueThreshold = 0.5;
    f.hueThreshold = 10;
    EXPECT_EQ(Logic::filterEditedIndex(colours, f), (std::vector<int>{0, 2, 5}));

    // The hex search ignores case and "#"; tiles show upper case.
    EXPECT_EQ(Logic::searchHexcode(colours, "#1a2b3c"), (std::vector<int>{3}));
    EXPECT_EQ(Logic::searchHexcode(colours, "1A2B3C"), (std::vector<int>{3}));
    EXPECT_EQ(Logic::searchHexcode(colours, "ff0000"), (std::vector<int>{2, 5}));
    EXPECT_TRUE(Logic::searchHexcode(colours, "").empty());
}

TEST(ColourEditorRules, FactorsAndHue) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c : {Case{"0", false}, Case{"2", false}, Case{"abc", false}, Case{"-1", false},
                          Case{"1.5x", false}, Case{"nan", false}, Case{"", false}, Case{"1.99", true},
                          Case{"0.001", true}, Case{" 1.5 ", true}, Case{"1,5", false}})
        EXPECT_EQ(Logic::parseFactor(c.text).has_value(), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(*Logic::parseFactor("1.25"), 1.25);

    auto hueAfter = [](Color c, double f) {
        std::vector<Color> v{c};
        Logic::applyFactor(v, {0}, Logic::Factor::Hue, f);
        return HSLColor::fromColor(v[0]).hue;
    };
    EXPECT_NEAR(hueAfter(opaque(0xFF00FF), 1.5), 2, 0.6); // 450 wraps to 2
    EXPECT_NEAR(hueAfter(opaque(0xFF0000), 1.5), 3, 0.6);

    auto satAfter = [](double s, double f) {
        std::vector<Color> v{HSLColor{1.0, 200, s, 0.5}.toColor()};
        Logic::applyFactor(v, {0}, Logic::Factor::Saturation, f);
        return HSLColor::fromColor(v[0]).saturation;
    };
    EXPECT_NEAR(satAfter(0.6, 1.9), 0.95, 0.01);
    EXPECT_NEAR(satAfter(0.4, 1.9), 0.76, 0.01);

    // Value 1: black and white move off the ends, other colours keep theirs.
    std::vector<Color> v{opaque(0x000000), opaque(0xFFFFFF), opaque(0x3584E4), 0x7F102030};
    Logic::applyFactor(v, {0, 1, 2, 3}, Logic::Factor::Value, 1.0);
    EXPECT_NEAR(HSLColor::fromColor(v[0]).lightness, 0.01, 0.005);
    EXPECT_NEAR(HSLColor::fromColor(v[1]).lightness, 0.95, 0.005);
    EXPECT_EQ(v[2], opaque(0x3584E4));
    EXPECT_EQ(v[3], 0x7F102030u);

    // Picking red gives the group hue 0; each keeps saturation, lightness, alpha.
    std::vector<Color> g{opaque(0x336699), 0x40AACC55, opaque(0x123456), opaque(0x00FF00)};
    Logic::giveHue(g, {0, 1, 2}, opaque(0xFF0000));
    for (int k : {0, 1, 2}) EXPECT_NEAR(HSLColor::fromColor(g[size_t(k)]).hue, 0, 1.0) << k;
    EXPECT_EQ(g[1] >> 24, 0x40u);
    EXPECT_NEAR(HSLColor::fromColor(g[0]).lightness, HSLColor::fromColor(opaque(0x336699)).lightness, 0.01);
    EXPECT_EQ(g[3], opaque(0x00FF00));
}

TEST(ColourEditorRules, GridAndReapply) {
    EXPECT_EQ(Logic::gridColumns(1200, false, true), 8);
    EXPECT_EQ(Logic::gridColumns(900, true, false), 4);
    EXPECT_EQ(Logic::gridColumns(50, false, false), 1);
    EXPECT_EQ(Logic::hexCode(0x7F1a2b3c), "#1A2B3C");
    using Kind = Logic::Reapply::Kind;
    struct Case {
        const char* path;
        Kind kind;
        const char* name;
    };
    for (const Case& c : {Case{"/h/.themes/Foo/gtk-3.0/gtk-dark.css", Kind::GTK3, "Foo"},
                          Case{"/h/.themes/Foo/gtk-4.0/gtk.css", Kind::GTK4, "Foo"},
                          Case{"/h/.themes/Foo/gnome-shell/gnome-shell.css", Kind::Shell, "Foo"},
                          Case{"/h/Documents/mine/style.css", Kind::None, "Documents"}}) {
        const auto r = Logic::reapplyTarget(c.path);
        EXPECT_EQ(r.kind, c.kind) << c.path;
        EXPECT_EQ(r.themeName, c.name) << c.path;
    }
    EXPECT_EQ(Logic::reapplyTarget("/h/.themes/Foo/gtk-4.0/gtk.css").themeFolder, "/h/.themes/Foo");
}

// A GTK 3 stylesheet (Materia): every change lands in the working copy, the
// file keeps its text, and the app palette follows the working copy.
TEST_F(EditorFiles, WriteApplyAndResetOnMateria) {
    const std::string css = copyTheme("Materia") + "/gtk-3.0/gtk.css";
    const std::string original = FileIO::readTextSync(css);
    ChangeColorsState s(css);
    s.load();
    ASSERT_GT(s.colours.size(), 20u);
    EXPECT_EQ(FileIO::readTextSync(css + "-new"), original);

    // Materia's window background is #f9f9f9: one tile, every occurrence.
    const auto bg = std::find(s.colours.begin(), s.colours.end(), opaque(0xF9F9F9));
    ASSERT_NE(bg, s.colours.end());
    s.tapTile(int(bg - s.colours.begin()));
    EXPECT_EQ(runUntilDone(s.changeColor(opaque(0x204A87))), std::nullopt);
    const std::string edited = FileIO::readTextSync(css + "-new");
    EXPECT_EQ(edited.find("#f9f9f9"), std::string::npos);
    EXPECT_NE(edited.find("@define-color theme_bg_color #204a87;"), std::string::npos);
    EXPECT_EQ(FileIO::readTextSync(css), original);
    EXPECT_EQ(s.writtenColours, s.colours);
    EXPECT_EQ(ThemeDt::themeColors.at("bg"), opaque(0x204A87));

    // A second tile: only its old colour is replaced by the next write.
    const auto fg = std::find(s.colours.begin(), s.colours.end(), 0xDD000000u);
    ASSERT_NE(fg, s.colours.end());
    s.tapTile(int(fg - s.colours.begin()));
    EXPECT_EQ(runUntilDone(s.changeColor(0xDD112233u)), std::nullopt);
    EXPECT_EQ(s.editedIndex.size(), 2u);
    EXPECT_NE(FileIO::readTextSync(css + "-new").find("#204a87"), std::string::npos);

    // Apply: one rename, the file now holds the edits, no working copy left.
    const std::string working = FileIO::readTextSync(css + "-new");
    ASSERT_TRUE(s.moveWorkingCopy());
    EXPECT_EQ(FileIO::readTextSync(css), working);
    EXPECT_FALSE(FileIO::exists(css + "-new"));
    EXPECT_FALSE(s.moveWorkingCopy());

    // Opened again: a change, then Reset, which drops the working copy and
    // takes the palette from the file; reloaded, later edits work.
    s.load();
    s.tapTile(0);
    (void)runUntilDone(s.changeColor(opaque(0x00FF00)));
    runUntilDone(ChangeColorsState::discardWorkingCopy(s.copy.path, s.cssPath, s.updateAppColours));
    EXPECT_FALSE(FileIO::exists(css + "-new"));
    EXPECT_EQ(ThemeDt::themeColors.at("bg"), opaque(0x204A87));
    s.load();
    EXPECT_TRUE(s.editedIndex.empty());
    s.tapTile(int(std::find(s.colours.begin(), s.colours.end(), opaque(0x204A87)) - s.colours.begin()));
    EXPECT_EQ(runUntilDone(s.changeColor(opaque(0x102030))), std::nullopt);
    EXPECT_NE(FileIO::readTextSync(css + "-new").find("theme_bg_color #102030;"), std::string::npos);
}

// Every colour marked (a factor with the filter off) and applied: the file
// receives the edits.
TEST_F(EditorFiles, AllMarkedApplyChangesTheFileOnArcShell) {
    const std::string css = copyTheme("Arc") + "/gnome-shell/gnome-shell.css";
    const std::string original = FileIO::readTextSync(css);
    ChangeColorsState s(css, false);
    s.load();
    ASSERT_GT(s.colours.size(), 10u);
    EXPECT_EQ(runUntilDone(s.applyFactor(Logic::Factor::Hue, 1.5)), std::nullopt);
    EXPECT_EQ(s.editedIndex.size(), s.colours.size());
    const std::string working = FileIO::readTextSync(css + "-new");
    ASSERT_TRUE(s.moveWorkingCopy());
    const std::string applied = FileIO::readTextSync(css);
    EXPECT_NE(applied, original);
    EXPECT_EQ(applied, working);
    EXPECT_FALSE(FileIO::exists(css + "-new"));
}

// Group edits on a real GTK 4 stylesheet, read back from the working copy.
TEST_F(EditorFiles, GroupEditsOnMateriaGtk4) {
    const std::string folder = copyTheme("Materia");
    ChangeColorsState s(folder + "/gtk-4.0/gtk.css");
    s.load();
    ASSERT_GT(s.colours.size(), 5u);
    s.toggleUseFilter();
    EXPECT_EQ(s.editedIndex.size(), s.colours.size());
    s.setThreshold(ChangeColorsState::Threshold::Saturation, 0.05);
    ASSERT_FALSE(s.editedIndex.empty());
    const std::vector<int> greys = s.editedIndex;
    s.tapTile(greys[0]); // taken out of the group
    EXPECT_EQ(s.editedIndex.size(), greys.size() - 1);
    s.tapTile(greys[0]);

    EXPECT_EQ(runUntilDone(s.changeColor(opaque(0x0000FF))), std::nullopt);
    EXPECT_EQ(s.writtenColours, s.colours);
    const auto written = ThemeManager::parseColors(FileIO::readTextSync(folder + "/gtk-4.0/gtk.css-new"));
    for (int k : s.editedIndex)
        EXPECT_NE(std::find(written.begin(), written.end(), s.colours[size_t(k)]), written.end()) << k;

    s.searchHexcode(Logic::hexCode(s.colours[3]));
    EXPECT_NE(std::find(s.editedIndex.begin(), s.editedIndex.end(), 3), s.editedIndex.end());
    EXPECT_FALSE(Logic::parseFactor("2").has_value());
}

// A stylesheet without theme_bg_color (a Shell sheet) opened with the app
// palette following it: the write stands, the palette failure is reported
// on its own and the palette stays whole.
TEST_F(EditorFiles, PaletteFailureIsReportedApart) {
    ChangeColorsState s(copyTheme("Arc") + "/gnome-shell/gnome-shell.css", true);
    s.load();
    const ColorMap palette = ThemeDt::themeColors;
    s.tapTile(1);
    const auto failure = runUntilDone(s.changeColor(opaque(0x0000FE)));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(ThemeDt::themeColors, palette);
    EXPECT_EQ(s.writtenColours, s.colours);
    EXPECT_NE(FileIO::readTextSync(s.cssPath + "-new").find("0000fe"), std::string::npos);
    // The next edit aims at the colours the file now holds.
    EXPECT_TRUE(runUntilDone(s.changeColor(opaque(0x0000FD))).has_value());
    const std::string copy = FileIO::readTextSync(s.cssPath + "-new");
    EXPECT_EQ(copy.find("0000fe"), std::string::npos);
    EXPECT_NE(copy.find("0000fd"), std::string::npos);
}

// A stylesheet outside the home folder (a system theme, or a theme in
// ~/.themes that links to one): the edits go to the cache under the home
// folder, never beside the file, and Apply leaves the file as it was.
TEST(EditorOutsideHome, EditsStayInTheHomeCache) {
    TempHome root;
    SystemInfo::homeDir = root.at("user");
    ThemeDt::themeColors = ThemeDt::startPalette();
    std::filesystem::create_directories(root.at("user/.themes"));
    std::filesystem::create_directories(root.at("system"));
    std::filesystem::copy("/usr/share/themes/Materia", root.at("system/Materia"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directory_symlink(root.at("system/Materia"), root.at("user/.themes/Linked"));
    const std::string real = FileIO::canonical(root.at("system/Materia/gtk-3.0/gtk.css"));
    const std::string original = FileIO::readTextSync(real);
    const std::string cached = root.at("user/.RuoData/cache/editor") + real + "-new";

    for (const std::string& css : {real, root.at("user/.themes/Linked/gtk-3.0/gtk.css")}) {
        SCOPED_TRACE(css);
        ChangeColorsState s(css, false, true);
        EXPECT_FALSE(s.copy.inHome);
        EXPECT_EQ(s.copy.path, cached);
        s.load();
        EXPECT_EQ(FileIO::readTextSync(cached), original);
        s.tapTile(0);
        EXPECT_EQ(runUntilDone(s.changeColor(opaque(0x123456))), std::nullopt);
        EXPECT_NE(FileIO::readTextSync(cached).find("123456"), std::string::npos);
        EXPECT_FALSE(s.moveWorkingCopy());
        EXPECT_EQ(FileIO::readTextSync(real), original);
        EXPECT_FALSE(FileIO::exists(real + "-new"));
        runUntilDone(ChangeColorsState::discardWorkingCopy(s.copy.path, s.cssPath, false));
        EXPECT_FALSE(FileIO::exists(cached));
    }
    // The rule itself: the home folder's own files keep their copy beside them.
    EXPECT_EQ(Logic::workingCopy(root.at("user/.themes/X/gtk.css"), root.at("user")).path,
              root.at("user/.themes/X/gtk.css-new"));
    EXPECT_TRUE(Logic::workingCopy(root.at("user/.themes/X/gtk.css"), root.at("user")).inHome);
    EXPECT_FALSE(Logic::workingCopy(root.at("user2/gtk.css"), root.at("user")).inHome);
    EXPECT_TRUE(Logic::workingCopy(real, "").path.empty());
    SystemInfo::homeDir = "";
    ChangeColorsState noHome(real, false, true);
    EXPECT_ANY_THROW(noHome.load());
}

TEST_F(EditorFiles, UnreadableAndColourlessFiles) {
    ChangeColorsState missing(home.at(".themes/None/gtk-3.0/gtk.css"));
    EXPECT_ANY_THROW(missing.load());
    EXPECT_TRUE(missing.invalidTheme);
    // Numix's stylesheet only imports its compiled resource: the tiles are
    // the colours of the CSS in it, and the working copy beside it is that
    // CSS, plain.
    ChangeColorsState numix(copyTheme("Numix") + "/gtk-3.0/gtk.css");
    numix.load();
    EXPECT_FALSE(numix.invalidTheme);
    EXPECT_GT(numix.colours.size(), 20u);
    EXPECT_EQ(runUntilDone(numix.changeColor(opaque(0xFF0000))), std::nullopt);
    const std::string edited = FileIO::readTextSync(numix.cssPath + "-new");
    EXPECT_TRUE(ThemeStylesheet::imports(edited).empty());
    EXPECT_GT(edited.size(), 100000u);
    const auto written = ThemeManager::parseColors(edited);
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [](Color c) { return (c & 0xFFFFFFu) == 0xFF0000u; }));
    // A write to a working copy that went missing fails and keeps the marks.
    ChangeColorsState s(copyTheme("Arc") + "/gnome-shell/gnome-shell.css", false);
    s.load();
    FileIO::removeFile(s.cssPath + "-new");
    EXPECT_ANY_THROW(runUntilDone(s.changeColor(opaque(0x010203))));
    EXPECT_NE(s.writtenColours, s.colours);
}

// The page's actions on the state, with what they tell the page recorded:
// the read, a write and a failed one, Apply outside the home folder, Apply
// and Reset that close the page or only its dialog, and a page that went
// (its write still lands, and nothing is told).
TEST_F(EditorFiles, ActionsTellThePageWhatTheyDid) {
    const std::string css = copyTheme("Arc") + "/gnome-shell/gnome-shell.css";
    std::vector<std::string> told;
    bool pageStays = true; // closeTop closes only the dialog
    bool shown = true;
    ChangeColorsState::Hooks hooks{
        .refresh = [&](bool newPalette) { told.push_back(newPalette ? "redrawn anew" : "redrawn"); },
        .loaded = [&] { told.push_back("loaded"); },
        .updateFailed = [&](std::string) { told.push_back("update failed"); },
        .paletteNotTaken = [&](std::string) { told.push_back("palette not taken"); },
        .notInHome = [&](std::string) { told.push_back("not in home"); },
        .closeTop =
            [&] {
                told.push_back("closed");
                shown = pageStays;
            },
        .shown = [&] { return shown; }};
    const auto take = [&] { return std::exchange(told, {}); };
    using Told = std::vector<std::string>;
    auto s = std::make_shared<ChangeColorsState>(css, false, true, hooks);

    runUntilDone(s->reload());
    EXPECT_FALSE(s->loading);
    ASSERT_GT(s->colours.size(), 10u);
    EXPECT_EQ(take(), Told{"loaded"});

    s->tapTile(0);
    runUntilDone(s->pickColor(opaque(0x123456)));
    EXPECT_NE(FileIO::readTextSync(css + "-new").find("123456"), std::string::npos);
    EXPECT_EQ(take(), Told{"redrawn"});
    runUntilDone(s->enterFactor(Logic::Factor::Value, 1.0));
    EXPECT_EQ(take(), Told{"redrawn"});

    FileIO::removeFile(css + "-new");
    runUntilDone(s->pickColor(opaque(0x654321)));
    EXPECT_EQ(take(), (Told{"update failed", "redrawn"}));

    // No working copy: Apply applies the file again and reads it afresh
    // (which makes the working copy again).
    runUntilDone(s->applySystem());
    EXPECT_EQ(take(), (Told{"redrawn", "loaded"}));
    EXPECT_TRUE(FileIO::exists(css + "-new"));

    // Reset that closes only the dialog starts again from the file.
    s->tapTile(0);
    runUntilDone(s->pickColor(opaque(0x00FF00)));
    take();
    runUntilDone(s->resetColors());
    EXPECT_EQ(take(), (Told{"closed", "redrawn anew", "loaded"}));
    EXPECT_EQ(FileIO::readTextSync(css + "-new"), FileIO::readTextSync(css));

    // Apply that closes the page: the file holds the edit, nothing is read.
    s->tapTile(0);
    runUntilDone(s->pickColor(opaque(0x00FF00)));
    take();
    pageStays = false;
    runUntilDone(s->applySystem());
    EXPECT_EQ(take(), Told{"closed"});
    EXPECT_NE(FileIO::readTextSync(css).find("00ff00"), std::string::npos);
    EXPECT_FALSE(FileIO::exists(css + "-new"));

    // A file outside the home folder is neither moved nor applied.
    ChangeColorsState outside("/usr/share/themes/Arc/gnome-shell/gnome-shell.css", false, true, hooks);
    outside.load();
    runUntilDone(outside.applySystem());
    EXPECT_EQ(take(), Told{"not in home"});

    // The page goes while a write runs: the write still lands, and the
    // page is told nothing.
    runUntilDone(s->reload());
    take();
    s->tapTile(0);
    bool ended = false;
    auto pickAndMark = [](std::shared_ptr<ChangeColorsState> state, bool* done) -> Task<void> {
        co_await state->pickColor(opaque(0x0A0B0C));
        *done = true;
    };
    spawn(pickAndMark(s, &ended), "pick");
    s->pageGone();
    torvia::detail::iterateUntil(ended);
    EXPECT_NE(FileIO::readTextSync(css + "-new").find("0a0b0c"), std::string::npos);
    EXPECT_TRUE(told.empty());
}

} // namespace
