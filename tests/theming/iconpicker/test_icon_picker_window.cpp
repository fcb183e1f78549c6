// SPDX-License-Identifier: GPL-3.0-or-later
// The Icons tab in a window of its own, on real icon themes and a real
// dconf behind gsettings.
#include "theming/PageTest.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "support/Finalized.hpp"
#include "support/Frames.hpp"
#include "support/TempHome.hpp"
#include "theming/iconpicker/IconPicker.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetIcons.hpp"

#include <filesystem>

using namespace torvia;
using namespace torvia::test;

// LeakSanitizer reads this hook for its suppression list, so leaks reported inside libfontconfig
// do not fail these window tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

class IconPickerTest : public PageTest {
protected:
    // The home path, applied icon, folder flag and both icon lists are static. Each test resets
    // them so nothing found in one test's temporary home carries into the next.
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        ThemeDt::appliedIcon.clear();
        ThemeDt::iconFolderFound = false;
        ThemeManager::iconList.clear();
        ThemeManager::iconPathList.clear();
    }
    // Links a system theme into ~/.icons rather than copying it. The parent folder is made first
    // because the link needs it to exist.
    void linkSystemTheme(const std::string& name) {
        fs::create_directories(home.at(".icons"));
        fs::create_directory_symlink("/usr/share/icons/" + name, home.at(".icons/" + name));
    }
    // Writes a minimal 16x16 SVG at a home-relative path. That is enough for the file to be picked
    // up as an icon sample.
    void touch(const std::string& rel) {
        home.write(rel, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>");
    }
    // A picker whose refresh rebuilds it, as the main window's rebuild does.
    IconPicker* makePicker() {
        // The callback reads `picker` when it runs, not when it is made. A refresh therefore
        // rebuilds whichever page the fixture currently holds, and `refreshes` counts how many
        // ran.
        picker = Gtk::make_managed<IconPicker>([this] {
            ++refreshes;
            picker->rebuild();
        });
        return picker;
    }
    // Collects every GetIcons tile below the picker in widget order, which the tests treat as grid
    // order.
    std::vector<GetIcons*> tiles() {
        std::vector<GetIcons*> out;
        findAllOfType<GetIcons>(picker, out);
        return out;
    }
    // An empty grid counts as not ready, so a wait cannot pass before the tiles exist. After that,
    // every tile must report ready.
    bool tilesReady() {
        auto t = tiles();
        if (t.empty()) return false;
        for (auto* x : t)
            if (!x->ready()) return false;
        return true;
    }
    // Returns the first tile with that name, or nullptr when none matches.
    GetIcons* tile(const std::string& name) {
        for (auto* t : tiles())
            if (t->name() == name) return t;
        return nullptr;
    }
    TempHome home;
    IconPicker* picker = nullptr;
    int refreshes = 0;
};

TEST_F(IconPickerTest, RealIconThemesAndABrokenOne) {
    for (auto t : {"Papirus", "Numix", "Adwaita"}) linkSystemTheme(t);
    // Only two samples: four missing, "may be corrupt".
    touch(".icons/Broken/apps/scalable/org.gnome.Nautilus.svg");
    touch(".icons/Broken/24x24/apps/gnome-settings.svg");
    touch(".local/share/icons/Local/apps/scalable/org.gnome.Files.svg");

    makePicker();
    // Before it is shown, the page's own opacity state and the widget's opacity are both 0.
    EXPECT_EQ(picker->state().pageOpacity, 0);
    EXPECT_EQ(picker->get_opacity(), 0);
    showPage(picker, 1280, 800);
    // Waits up to 8000 ms for the state opacity to reach 1 and for all tiles to be ready.
    ASSERT_TRUE(waitFor([&] { return picker->state().pageOpacity == 1 && tilesReady(); }, 8000));
    // The name read from the desktop; the page fades in.
    std::string desktop = gsettingsGet("org.gnome.desktop.interface", "icon-theme");
    // gsettings prints a string value in single quotes, e.g. 'Adwaita', so the quotes are stripped
    // before comparing with appliedIcon.
    std::erase(desktop, '\'');
    EXPECT_FALSE(desktop.empty());
    EXPECT_EQ(ThemeDt::appliedIcon, desktop);
    // The widget's opacity follows the state's value through the fade, so it gets its own wait.
    EXPECT_TRUE(waitFor([&] { return picker->get_opacity() == 1; }, 2000));
    EXPECT_TRUE(ThemeDt::iconFolderFound);

    // One tile per folder, "~/.icons" first, then "~/.local/share/icons".
    std::vector<std::string> names;
    for (auto* t : tiles()) names.push_back(t->name());
    // The four ~/.icons folders come first, in name order, then the one from ~/.local/share/icons.
    EXPECT_EQ(names, (std::vector<std::string>{"Adwaita", "Broken", "Numix", "Papirus", "Local"}));

    GetIcons* papirus = tile("Papirus");
    ASSERT_TRUE(papirus);
    EXPECT_FALSE(papirus->corrupt());
    // Sample paths point through the link in the temporary home, not to the resolved folder under
    // /usr/share/icons.
    EXPECT_EQ(papirus->samples()[0], home.at(".icons/Papirus/24x24/apps/org.gnome.files.svg"));
    EXPECT_EQ(papirus->samples()[1], home.at(".icons/Papirus/24x24/apps/gnome-settings.svg"));
    EXPECT_FALSE(findByName(papirus, "iconTileCorrupt"));
    EXPECT_TRUE(findByName(papirus, "iconTileGrid"));
    // Broken has two samples and Local only one. Both are marked corrupt and carry the warning
    // label, while Papirus shows its sample grid instead.
    for (auto name : {"Broken", "Local"}) {
        GetIcons* t = tile(name);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->corrupt()) << name;
        auto* warn = dynamic_cast<Gtk::Label*>(findByName(t, "iconTileCorrupt"));
        ASSERT_TRUE(warn) << name;
        EXPECT_EQ(warn->get_text(), "Icon-pack may be corrupt.");
    }

    auto* undo = findByName(picker, "iconUndo");
    ASSERT_TRUE(undo);
    // accessibleLabelMismatch returns an empty string when the accessible label matches the one
    // given.
    EXPECT_EQ(accessibleLabelMismatch(*undo, "Undo"), "");
    auto* header = dynamic_cast<Gtk::Label*>(findByName(picker, "iconsHeader"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->get_text(), "Icons");
    EXPECT_EQ(accessibleLabelMismatch(*papirus->tile(), "Papirus"), "");
    // Lets drawing settle for 400 ms so the screenshot shows the finished page.
    pump(400);
    screenshot("icons-tab");
}

TEST_F(IconPickerTest, AnIdleTabLetsTheClockRestAndLeavingItFreesIt) {
    for (auto t : {"Papirus", "Adwaita"}) linkSystemTheme(t);
    showPage(makePicker(), 1000, 700);
    ASSERT_TRUE(waitFor([&] { return picker->get_opacity() == 1 && tilesReady(); }, 8000));
    // Nothing moves once the tiles are drawn: no frame runs.
    EXPECT_TRUE(comesToRest(*window));
    std::vector<GetIcons*> shown = tiles();
    ASSERT_FALSE(shown.empty());
    // Watches the page and one tile for finalization. After the window drops its child, both must
    // be freed within 3000 ms, so nothing else keeps them alive.
    Finalized pageGone(*picker), tileGone(*shown.front());
    window->unset_child();
    // Cleared so the fixture never touches the freed page.
    picker = nullptr;
    EXPECT_TRUE(waitFor([&] { return pageGone() && tileGone(); }, 3000));
}

TEST_F(IconPickerTest, ApplyingAndUndoReachTheDesktop) {
    linkSystemTheme("Papirus");
    // One sample in a local Adwaita folder gives a second tile to compare borders with.
    touch(".icons/Adwaita/apps/scalable/org.gnome.Files.svg");
    showPage(makePicker(), 1000, 700);
    ASSERT_TRUE(waitFor([&] { return tilesReady(); }, 8000));

    // A tap sets appliedIcon at once. The desktop setting arrives later and is read back quoted.
    tile("Papirus")->tap();
    EXPECT_EQ(ThemeDt::appliedIcon, "Papirus");
    EXPECT_TRUE(waitFor([&] { return gsettingsGet("org.gnome.desktop.interface", "icon-theme") == "'Papirus'"; }));
    // The refresh rebuilt the page: the new Papirus tile is the marked one.
    ASSERT_TRUE(waitFor([&] { return refreshes == 1 && tilesReady(); }));
    EXPECT_TRUE(tile("Papirus")->tile()->options().border);
    EXPECT_FALSE(tile("Adwaita")->tile()->options().border);

    // Undo: Adwaita on the desktop and in the marks.
    auto* undo = dynamic_cast<Gtk::Button*>(findByName(picker, "iconUndo"));
    ASSERT_TRUE(undo);
    // Emits the button's "clicked" signal directly, as a real click would.
    g_signal_emit_by_name(undo->gobj(), "clicked");
    EXPECT_EQ(ThemeDt::appliedIcon, "Adwaita");
    EXPECT_TRUE(waitFor([&] { return gsettingsGet("org.gnome.desktop.interface", "icon-theme") == "'Adwaita'"; }));
    ASSERT_TRUE(waitFor([&] { return refreshes == 2 && tilesReady(); }));
    EXPECT_FALSE(tile("Papirus")->tile()->options().border);
    EXPECT_TRUE(tile("Adwaita")->tile()->options().border);

    // Coming back to the tab: shown at once, nothing read again.
    window->unset_child();
    pump(20);
    // This folder exists only in the list, not on disk. Its tile can appear only if the reopened
    // page builds from the kept list without scanning again.
    ThemeManager::iconPathList.push_back(home.at(".icons/NotReadAgain"));
    showPage(makePicker(), 1000, 700);
    // Returning to the tab shows the page fully opaque at once, with no fade.
    EXPECT_EQ(picker->state().pageOpacity, 1);
    EXPECT_EQ(picker->get_opacity(), 1);
    pump(100);
    EXPECT_TRUE(tile("NotReadAgain"));
    EXPECT_EQ(ThemeDt::appliedIcon, "Adwaita");
}

TEST_F(IconPickerTest, ColumnsFollowTheWindowWidth) {
    // Fourteen empty pack folders give more tiles than the largest column count. Every case
    // therefore has a tile that starts a second row.
    for (int i = 0; i < 14; ++i) fs::create_directories(home.at(".icons/Pack" + std::to_string(10 + i)));
    struct Case {
        int width;
        int cols;
    };
    // 601 gives 3 columns and 600 gives 4, as in the logic cases (601, wide) and (600, narrow).
    for (Case c :
         {Case{1280, 6}, Case{1000, 5}, Case{800, 4}, Case{601, 3}, Case{600, 4}, Case{450, 3}, Case{300, 2}}) {
        window->unset_child();
        // Cleared so each new page reads the applied name again.
        ThemeDt::appliedIcon.clear();
        showPage(makePicker(), c.width, 700);
        ASSERT_TRUE(waitFor([&] { return tilesReady(); }, 8000)) << c.width;
        pump(50);
        EXPECT_EQ(window->get_width(), c.width);
        EXPECT_EQ(picker->columns(), c.cols) << c.width;
        // Tiles fill a row of cols, the next one starts the second row.
        auto t = tiles();
        ASSERT_GT(t.size(), size_t(c.cols));
        // Takes the first tile, the last tile of the first row, and the first tile of the second
        // row.
        auto first = bounds(*t[0], *window), last = bounds(*t[c.cols - 1], *window), next = bounds(*t[c.cols], *window);
        EXPECT_EQ(first.origin.y, last.origin.y) << c.width;
        EXPECT_GT(last.origin.x, first.origin.x) << c.width;
        EXPECT_EQ(next.origin.x, first.origin.x) << c.width;
        // The next row must start at least 10 px below the first row's bottom, with 0.5 px allowed
        // for rounding.
        EXPECT_GE(next.origin.y, first.origin.y + first.size.height + 10 - 0.5) << c.width;
        // Neighbouring tiles in a row sit 10 px apart, within 0.5 px.
        EXPECT_NEAR(bounds(*t[1], *window).origin.x - (first.origin.x + first.size.width), 10, 0.5) << c.width;
    }
}

TEST_F(IconPickerTest, NoFolderThenNoIconsThenTiles) {
    showPage(makePicker(), 900, 600);
    // Without ~/.icons the page shows the no-folder view, and the message ends with the home path
    // plus "/.icons".
    ASSERT_TRUE(waitFor([&] { return findByName(picker, "noIconFolder") != nullptr; }, 5000));
    EXPECT_FALSE(ThemeDt::iconFolderFound);
    auto* text = dynamic_cast<Gtk::Label*>(findByName(picker, "iconMessage"));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->get_text()),
              "Icon folder not found! Create icon folder and unpack icons into\n" + home.path() + "/.icons");
    auto* create = dynamic_cast<GetButtons*>(findByName(picker, "createIconFolder"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->text(), "Create icon folder");
    EXPECT_EQ(accessibleLabelMismatch(*create, "Create icon folder"), "");
    screenshot("icons-no-folder");

    // A press followed by a release creates the folder, and the page switches to the no-icons
    // view.
    create->pressDown();
    create->tapUp();
    ASSERT_TRUE(waitFor([&] { return findByName(picker, "noIcons") != nullptr; }, 5000));
    EXPECT_TRUE(fs::is_directory(home.at(".icons")));
    EXPECT_TRUE(ThemeDt::iconFolderFound);
    text = dynamic_cast<Gtk::Label*>(findByName(picker, "iconMessage"));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->get_text()), "No icons found! Unpack icons into\n" + home.path() + "/.icons");
    auto* refresh = dynamic_cast<GetButtons*>(findByName(picker, "refreshIcons"));
    ASSERT_TRUE(refresh);
    EXPECT_EQ(accessibleLabelMismatch(*refresh, "Refresh"), "");
    screenshot("icons-no-icons");

    // A theme linked after the page is built appears only once Refresh is pressed.
    linkSystemTheme("Papirus");
    refresh->pressDown();
    refresh->tapUp();
    ASSERT_TRUE(waitFor([&] { return tilesReady(); }, 8000));
    EXPECT_TRUE(tile("Papirus"));
}

} // namespace
