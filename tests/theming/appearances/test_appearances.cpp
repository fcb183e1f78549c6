// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/appearances/AppearancesLogic.hpp"

#include "core/ThemeDt.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace torvia;
using Row = ThemeRow;

namespace {

// The theme inventory as the program builds it: the folders of
// "<home>/.themes", then those of "/usr/share/themes", each with the theme
// parts it holds as sub-folders.
struct Inventory {
    // Folder paths in the order they were found: every folder of the first root, then every folder
    // of the next. Tests compare row order against this list.
    std::vector<std::string> list;
    // Keyed by the same folder paths as the list. Each record maps a short part key to whether
    // that sub-folder exists.
    ThemeSupportMap support;
};

// Roots are read in the order given, and a root that is not a folder is skipped. Only folder
// entries are kept, so a plain file such as "a-file" never reaches the list or the map.
Inventory inventoryOf(const std::vector<std::string>& roots) {
    Inventory inv;
    for (const auto& root : roots) {
        if (!FileIO::isDir(root)) continue;
        for (const auto& e : FileIO::list(root)) {
            if (!e.isDir) continue;
            // operator[] creates the record on first use. The five assignments that follow fill it
            // completely.
            auto& rec = inv.support[e.path];
            // Each flag is true only when a folder of that name exists. A regular file of the same
            // name counts as missing.
            rec["gtk3"] = FileIO::isDir(e.path + "/gtk-3.0");
            rec["gtk4"] = FileIO::isDir(e.path + "/gtk-4.0");
            rec["shell"] = FileIO::isDir(e.path + "/gnome-shell");
            rec["xfce"] = FileIO::isDir(e.path + "/xfwm4");
            rec["cin"] = FileIO::isDir(e.path + "/cinnamon");
            inv.list.push_back(e.path);
        }
    }
    return inv;
}

// Reduces choices to their folder paths, order kept, so the tests can search and compare plain
// strings.
std::vector<std::string> folders(const std::vector<ThemeChoice>& choices) {
    std::vector<std::string> out;
    for (const auto& c : choices) out.push_back(c.folder);
    return out;
}

// Linear search, which is enough for inventories of a few dozen themes.
bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The inventory is built once for the whole suite from the themes installed on this machine. The
// expectations below depend on themes such as Arc, Materia, Yaru, Numix and Raleigh being present
// under /usr/share/themes.
class RealThemes : public ::testing::Test {
protected:
    // The ".themes" folder must exist before cp runs. With more than two arguments, cp needs its
    // last argument to be an existing folder.
    static void SetUpTestSuite() {
        home = new torvia::test::TempHome();
        FileIO::makeDirs(home->at(".themes"));
        // Runs the copy without echoing its output into the test log.
        CommandRunner quiet(CommandOptions{.echo = false});
        // Yaru's "gnome-shell" is a relative link; copy what it points to.
        runUntilDone(
            quiet.run({"cp", "-rL", "/usr/share/themes/Yaru", "/usr/share/themes/Numix", home->at(".themes")}));
        // Holds only a gtk-3.0 folder. It should appear in the GTK3 row and nowhere else.
        home->write(".themes/OnlyGtk3/gtk-3.0/gtk.css", "");
        home->write(".themes/a-file", "not a theme");
        // The user's root is listed first, so its Yaru comes before the system Yaru. The ordering
        // check in the global-row test relies on this.
        inv = inventoryOf({home->at(".themes"), "/usr/share/themes"});
    }
    // Deleting home is the only cleanup. The temporary home and everything copied into it go with
    // it.
    static void TearDownTestSuite() { delete home; }
    static torvia::test::TempHome* home;
    static Inventory inv;
};
// Static members need definitions outside the class. home stays null until SetUpTestSuite runs.
torvia::test::TempHome* RealThemes::home = nullptr;
Inventory RealThemes::inv;

// The trailing slash lets sys + name form a full theme path, e.g. "/usr/share/themes/Arc".
const std::string sys = "/usr/share/themes/";

} // namespace

TEST_F(RealThemes, GlobalRowNeedsGtk3Gtk4AndShellAndEndsWithAdwaita) {
    auto global = AppearancesLogic::rowChoices(Row::Global, inv.list, inv.support);
    auto f = folders(global);
    for (const std::string t : {"Arc", "Arc-Dark", "Materia", "Materia-dark-compact", "Yaru", "Yaru-dark", "Yaru-blue"})
        EXPECT_TRUE(has(f, sys + t)) << t;
    // Missing shell (Arc-Darker), GTK 4 (Adwaita, Numix) or everything (Raleigh).
    for (const std::string t : {"Arc-Darker", "Arc-Lighter", "Adwaita", "Numix", "Raleigh", "Default", "Yaru-hdpi"})
        EXPECT_FALSE(has(f, sys + t)) << t;
    EXPECT_TRUE(has(f, home->at(".themes/Yaru")));
    EXPECT_FALSE(has(f, home->at(".themes/OnlyGtk3")));
    EXPECT_FALSE(has(f, home->at(".themes/a-file")));
    // The user's copy comes before the system one, both named "Yaru".
    auto user = std::find(f.begin(), f.end(), home->at(".themes/Yaru"));
    auto system = std::find(f.begin(), f.end(), sys + "Yaru");
    ASSERT_NE(user, f.end());
    EXPECT_LT(user, system);
    // The last global entry is named "Adwaita", but its folder is the literal "default", not a
    // path.
    EXPECT_EQ(global.back(), (ThemeChoice{"Adwaita", "default"}));
    // "default" must not also be produced from the inventory, so it appears exactly once.
    EXPECT_EQ(std::count(f.begin(), f.end(), "default"), 1);
    // folders() keeps order, so the offset of the user's Yaru in f is also its index in global.
    // Its name is the folder's last segment.
    EXPECT_EQ(global[static_cast<size_t>(user - f.begin())].name, "Yaru");
}

// Each part row filters only on its own flag. For example, Numix has gtk-3.0 but no gtk-4.0, so it
// appears in the GTK3 row but not the GTK4 row.
TEST_F(RealThemes, PartRowsFollowTheirOwnFlag) {
    auto gtk3 = folders(AppearancesLogic::rowChoices(Row::GTK3, inv.list, inv.support));
    auto gtk4 = folders(AppearancesLogic::rowChoices(Row::GTK4, inv.list, inv.support));
    auto shell = folders(AppearancesLogic::rowChoices(Row::Shell, inv.list, inv.support));
    EXPECT_TRUE(has(gtk3, sys + "Numix"));
    EXPECT_TRUE(has(gtk3, sys + "Adwaita"));
    EXPECT_TRUE(has(gtk3, home->at(".themes/OnlyGtk3")));
    EXPECT_FALSE(has(gtk3, sys + "Raleigh"));
    EXPECT_FALSE(has(gtk3, sys + "Yaru-xhdpi"));
    EXPECT_TRUE(has(gtk4, sys + "Arc-Darker"));
    EXPECT_FALSE(has(gtk4, sys + "Numix"));
    EXPECT_FALSE(has(gtk4, home->at(".themes/OnlyGtk3")));
    EXPECT_TRUE(has(shell, sys + "Yaru-bark"));
    EXPECT_TRUE(has(shell, sys + "Materia-light"));
    EXPECT_FALSE(has(shell, sys + "Arc-Lighter"));
    // Only the global row gets "Adwaita".
    for (const auto* v : {&gtk3, &gtk4, &shell}) EXPECT_FALSE(has(*v, "default"));
    // Order of the inventory is kept.
    std::vector<std::string> inOrder;
    // Filtering the inventory by membership gives the expected order. Equality then shows the row
    // neither reorders nor repeats entries.
    for (const auto& p : inv.list)
        if (has(gtk4, p)) inOrder.push_back(p);
    EXPECT_EQ(gtk4, inOrder);
}

TEST_F(RealThemes, CheckGlobalAndTags) {
    // Arc passes and Numix fails. Paths absent from the map and the "default" folder also fail
    // rather than throw.
    EXPECT_TRUE(AppearancesLogic::checkGlobal(inv.support, sys + "Arc"));
    EXPECT_FALSE(AppearancesLogic::checkGlobal(inv.support, sys + "Numix"));
    EXPECT_FALSE(AppearancesLogic::checkGlobal(inv.support, sys + "NoSuchTheme"));
    EXPECT_FALSE(AppearancesLogic::checkGlobal(inv.support, "default"));
    using Tag = AppearancesLogic::Tag;
    // Tags come in a fixed order: GTK-4.0, gnome-shell, xfce, cinnamon. A part the theme lacks
    // gets no tag at all, so Yaru has no cinnamon tag and Numix keeps only xfce.
    EXPECT_EQ(AppearancesLogic::themeTags(inv.support, sys + "Arc"),
              (std::vector<Tag>{{"GTK-4.0", true}, {"gnome-shell", false}, {"xfce", true}, {"cinnamon", true}}));
    EXPECT_EQ(AppearancesLogic::themeTags(inv.support, sys + "Yaru"),
              (std::vector<Tag>{{"GTK-4.0", true}, {"gnome-shell", false}, {"xfce", true}}));
    EXPECT_EQ(AppearancesLogic::themeTags(inv.support, sys + "Numix"), (std::vector<Tag>{{"xfce", true}}));
    EXPECT_TRUE(AppearancesLogic::themeTags(inv.support, sys + "Adwaita").empty());
    EXPECT_TRUE(AppearancesLogic::themeTags(inv.support, "default").empty());
}

TEST(AppearancesLogic, SelectorsApplyTargetsAndLoading) {
    std::optional<std::string> none;
    // The global row shows the last path segment. The part rows show their own optional value, or
    // "Not Applied" when it is empty.
    EXPECT_EQ(AppearancesLogic::selectorText(Row::Global, "/usr/share/themes/Arc", none, none, none), "Arc");
    EXPECT_EQ(AppearancesLogic::selectorText(Row::Global, "default", none, none, none), "default");
    EXPECT_EQ(AppearancesLogic::selectorText(Row::GTK3, "", "Yaru", none, none), "Yaru");
    EXPECT_EQ(AppearancesLogic::selectorText(Row::GTK4, "", none, none, none), "Not Applied");
    EXPECT_EQ(AppearancesLogic::selectorText(Row::GTK4, "", none, "Not Set", none), "Not Set");
    EXPECT_EQ(AppearancesLogic::selectorText(Row::Shell, "", none, none, "Default"), "Default");

    // "default" maps to itself. A path keeps its full folder and takes its last segment as the
    // name.
    auto t = AppearancesLogic::applyTargets("default");
    EXPECT_EQ(t.name, "default");
    EXPECT_EQ(t.folder, "default");
    t = AppearancesLogic::applyTargets("/home/u/.themes/Arc-Dark");
    EXPECT_EQ(t.name, "Arc-Dark");
    EXPECT_EQ(t.folder, "/home/u/.themes/Arc-Dark");
    // Only two cases are checked: different folders show the button, and "default" against itself
    // does not.
    EXPECT_TRUE(AppearancesLogic::showApplyButton("/usr/share/themes/Arc", "/usr/share/themes/Yaru"));
    EXPECT_FALSE(AppearancesLogic::showApplyButton("default", "default"));

    // An empty shell value is loaded as "Default", and a given one is kept.
    auto l = AppearancesLogic::loadedValues("/usr/share/themes/Yaru-dark", "");
    EXPECT_EQ(l.appliedThemePath, "/usr/share/themes/Yaru-dark");
    EXPECT_EQ(l.appliedThemeName, "Yaru-dark");
    EXPECT_EQ(l.appliedSHELL, "Default");
    l = AppearancesLogic::loadedValues("default", "Yaru");
    EXPECT_EQ(l.appliedThemeName, "default");
    EXPECT_EQ(l.appliedSHELL, "Yaru");
}

TEST(AppearancesLogic, ViewsAndMessages) {
    using V = AppearancesLogic::View;
    // A missing theme folder takes precedence even when themes are listed.
    EXPECT_EQ(AppearancesLogic::view(false, {"/x"}), V::NoThemeFolder);
    EXPECT_EQ(AppearancesLogic::view(true, {}), V::NoThemes);
    EXPECT_EQ(AppearancesLogic::view(true, {"/x"}), V::Rows);
    EXPECT_EQ(AppearancesLogic::noThemeFolderText("/h"),
              "Theme folder not found! Create theme folder and unpack themes into\n/h/.themes");
    EXPECT_EQ(AppearancesLogic::noThemesText("/h"), "No theme(s) installed yet! Unpack themes into\n/h/.themes");
    EXPECT_EQ(AppearancesLogic::modifyRefusal("/usr/share/themes/Arc"), AppearancesLogic::modifyRefusalMessage);
    EXPECT_EQ(AppearancesLogic::modifyRefusal("/home/u/.themes/Arc"), std::nullopt);

    torvia::test::TempHome home;
    // appliedIcon is set first so the test can see createThemeFolder clear it.
    ThemeDt::appliedIcon = "Papirus";
    AppearancesLogic::createThemeFolder(home.path());
    EXPECT_TRUE(FileIO::isDir(home.at(".themes")));
    EXPECT_EQ(ThemeDt::appliedIcon, "");
}

TEST(AppearancesLogic, EditTargetsStayInsideTheUsersThemeFolder) {
    std::optional<std::string> g3 = "Arc", g4 = "Yaru", sh = "Materia";
    // The last argument picks gtk-dark.css over gtk.css for the GTK rows. The shell path is
    // gnome-shell.css either way.
    auto e = AppearancesLogic::editTarget(Row::GTK3, "/h", g3, g4, sh, true);
    EXPECT_EQ(e.cssPath, "/h/.themes/Arc/gtk-3.0/gtk-dark.css");
    EXPECT_TRUE(e.updateAppColours);
    EXPECT_TRUE(e.refreshOnClose);
    e = AppearancesLogic::editTarget(Row::GTK3, "/h", g3, g4, sh, false);
    EXPECT_EQ(e.cssPath, "/h/.themes/Arc/gtk-3.0/gtk.css");
    e = AppearancesLogic::editTarget(Row::GTK4, "/h", g3, g4, sh, true);
    EXPECT_EQ(e.cssPath, "/h/.themes/Yaru/gtk-4.0/gtk-dark.css");
    EXPECT_FALSE(e.refreshOnClose);
    e = AppearancesLogic::editTarget(Row::Shell, "/h", g3, g4, sh, false);
    EXPECT_EQ(e.cssPath, "/h/.themes/Materia/gnome-shell/gnome-shell.css");
    EXPECT_FALSE(e.updateAppColours);

    // Parent references, nested paths, ".", "" and an absent name are all rejected for both the
    // GTK3 and Shell name slots, so no path can leave ~/.themes.
    for (const std::optional<std::string>& bad :
         {std::optional<std::string>("../../etc"), std::optional<std::string>("a/b"), std::optional<std::string>(".."),
          std::optional<std::string>("."), std::optional<std::string>(""), std::optional<std::string>()}) {
        EXPECT_THROW(AppearancesLogic::editTarget(Row::GTK3, "/h", bad, g4, sh, true), ThemeNameError);
        EXPECT_THROW(AppearancesLogic::editTarget(Row::Shell, "/h", g3, g4, bad, true), ThemeNameError);
    }

    // The user's copy the desktop draws: GTK takes ~/.local/share/themes
    // before ~/.themes, the Shell's user themes ~/.themes first.
    torvia::test::TempHome home;
    // "Both" exists under both user roots. The search order of each row decides which copy is
    // edited.
    for (const char* root : {".themes/", ".local/share/themes/"}) {
        home.write(std::string(root) + "Both/gtk-3.0/gtk.css", "");
        home.write(std::string(root) + "Both/gtk-4.0/gtk-dark.css", "");
        home.write(std::string(root) + "Both/gnome-shell/gnome-shell.css", "");
    }
    // "Local" exists only under ~/.local/share/themes, and it has no gtk-3.0/gtk.css.
    home.write(".local/share/themes/Local/gtk-3.0/gtk-dark.css", "");
    home.write(".local/share/themes/Local/gnome-shell/gnome-shell.css", "");
    // Each row names what to edit and the expected path relative to the home folder. When the file
    // exists in neither root, the expected path falls back to ~/.themes.
    const struct {
        Row row;
        std::string name;
        bool dark;
        std::string expected;
    } found[] = {
        {Row::GTK3, "Both", false, ".local/share/themes/Both/gtk-3.0/gtk.css"},
        {Row::GTK4, "Both", true, ".local/share/themes/Both/gtk-4.0/gtk-dark.css"},
        {Row::Shell, "Both", true, ".themes/Both/gnome-shell/gnome-shell.css"},
        {Row::GTK3, "Local", true, ".local/share/themes/Local/gtk-3.0/gtk-dark.css"},
        {Row::Shell, "Local", true, ".local/share/themes/Local/gnome-shell/gnome-shell.css"},
        // Not in the user's folders: the ~/.themes path, reported missing.
        {Row::GTK3, "Local", false, ".themes/Local/gtk-3.0/gtk.css"},
        {Row::GTK4, "Nowhere", true, ".themes/Nowhere/gtk-4.0/gtk-dark.css"},
    };
    for (const auto& c : found) {
        // The same name fills all three slots, so whichever slot the row reads supplies it.
        const std::optional<std::string> name = c.name;
        EXPECT_EQ(AppearancesLogic::editTarget(c.row, home.path(), name, name, name, c.dark).cssPath,
                  home.at(c.expected))
            << c.expected;
    }
    // Blanks, dots and quotes are allowed as long as there is no slash. "..." is a single segment,
    // unlike "..".
    EXPECT_TRUE(AppearancesLogic::isSingleSegment("Arc-Dark 2.0 'x'"));
    EXPECT_TRUE(AppearancesLogic::isSingleSegment("...")); // an odd name, still one folder
}
