// SPDX-License-Identifier: GPL-3.0-or-later
// The theme and icon inventories over real theme folders from Debian packages.
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace torvia;
using namespace torvia::test;

namespace {

using Record = std::vector<std::pair<std::string, bool>>;

// Copies the record out in its own iteration order, so comparing against flags() checks each value
// and also the part order gtk3, gtk4, shell, xfce, cin.
Record recordOf(const ThemeManager::SupportRecord& r) { return Record(r.begin(), r.end()); }

Record flags(bool gtk3, bool gtk4, bool shell, bool xfce, bool cin) {
    return {{"gtk3", gtk3}, {"gtk4", gtk4}, {"shell", shell}, {"xfce", xfce}, {"cin", cin}};
}

class Inventory : public ::testing::Test {
protected:
    // Both roots point inside the temporary home, and the system-themes folder is not created, so
    // a test sees a missing system root unless it makes one. The lists are seeded with "stale" so
    // that exact-equality checks prove each populate call replaces its lists instead of appending
    // to them.
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = home.at("system-themes");
        ThemeManager::GTKThemeList = {"stale"};
        ThemeManager::themeSupport = {{"stale", {}}};
        ThemeManager::iconList = {"stale"};
        ThemeManager::iconPathList = {"stale"};
    }
    // systemThemesDir is static state that outlives the fixture, so it goes back to the real
    // folder for later tests.
    void TearDown() override { ThemeManager::systemThemesDir = "/usr/share/themes"; }

    TempHome home;
};

TEST_F(Inventory, NoRootsGiveFalseAndEmptyLists) {
    EXPECT_FALSE(runUntilDone(ThemeManager::populateThemeList()));
    EXPECT_TRUE(ThemeManager::GTKThemeList.empty());
    EXPECT_TRUE(ThemeManager::themeSupport.empty());
    EXPECT_FALSE(runUntilDone(ThemeManager::populateIconList()));
    EXPECT_TRUE(ThemeManager::iconList.empty());
    EXPECT_TRUE(ThemeManager::iconPathList.empty());
}

// Needs these packaged themes to be installed. Each expected record follows which subfolders the
// package ships; for example, Numix has only gtk3 and xfce parts and Yaru-hdpi has only xfce.
TEST_F(Inventory, RealThemesCarryTheirParts) {
    const std::pair<std::string, Record> themes[] = {
        {"Arc", flags(true, true, true, true, true)},
        {"Arc-Dark", flags(true, true, true, true, true)},
        {"Arc-Darker", flags(true, true, false, true, false)},
        {"Materia", flags(true, true, true, true, true)},
        {"Materia-dark-compact", flags(true, true, true, true, true)},
        {"Numix", flags(true, false, false, true, false)},
        {"Yaru", flags(true, true, true, true, false)},
        {"Yaru-dark", flags(true, true, true, true, false)},
        {"Yaru-blue", flags(true, true, true, false, false)},
        {"Yaru-hdpi", flags(false, false, false, true, false)},
        {"Adwaita-dark", flags(true, false, false, false, false)},
    };
    // Only the user root is filled and the system root is still missing, so the list should hold
    // exactly these eleven paths.
    for (const auto& [name, record] : themes) copyTree("/usr/share/themes/" + name, home.at(".themes/" + name));
    EXPECT_TRUE(runUntilDone(ThemeManager::populateThemeList()));
    // Equal sizes plus a find for each name rule out extras and duplicates. Both the list entries
    // and the support keys are full paths, not bare names.
    ASSERT_EQ(ThemeManager::GTKThemeList.size(), std::size(themes));
    ASSERT_EQ(ThemeManager::themeSupport.size(), std::size(themes));
    for (const auto& [name, record] : themes) {
        const std::string path = home.at(".themes/" + name);
        EXPECT_NE(std::find(ThemeManager::GTKThemeList.begin(), ThemeManager::GTKThemeList.end(), path),
                  ThemeManager::GTKThemeList.end());
        ASSERT_TRUE(ThemeManager::themeSupport.count(path)) << path;
        EXPECT_EQ(recordOf(ThemeManager::themeSupport.at(path)), record) << name;
    }
}

// Uses the real system folder, so the same name from both roots appears twice and the user's copy
// comes first.
TEST_F(Inventory, TheRealSystemFolderFollowsTheUsersFolder) {
    ThemeManager::systemThemesDir = "/usr/share/themes";
    copyTree("/usr/share/themes/Arc", home.at(".themes/Arc"));
    EXPECT_TRUE(runUntilDone(ThemeManager::populateThemeList()));
    const auto& list = ThemeManager::GTKThemeList;
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front(), home.at(".themes/Arc"));
    EXPECT_NE(std::find(list.begin(), list.end(), "/usr/share/themes/Arc"), list.end());
    // Expects one entry per folder in the system root plus the single user theme.
    size_t system = 0;
    for (const auto& e : FileIO::list("/usr/share/themes"))
        if (e.isDir) ++system;
    EXPECT_EQ(list.size(), system + 1);
    for (const auto& path : list) {
        ASSERT_TRUE(ThemeManager::themeSupport.count(path));
        const auto& r = ThemeManager::themeSupport.at(path);
        // For every listed path, the expected record is read straight from the disk instead of
        // from a table.
        EXPECT_EQ(recordOf(r), flags(FileIO::isDir(path + "/gtk-3.0"), FileIO::isDir(path + "/gtk-4.0"),
                                     FileIO::isDir(path + "/gnome-shell"), FileIO::isDir(path + "/xfwm4"),
                                     FileIO::isDir(path + "/cinnamon")))
            << path;
    }
    // Expects the system folder to hold a Raleigh theme that has none of the five parts.
    EXPECT_EQ(recordOf(ThemeManager::themeSupport.at("/usr/share/themes/Raleigh")),
              flags(false, false, false, false, false));
}

// Covers several edge cases. A plain file is skipped. A folder whose gtk-4.0 is a file gets no
// gtk4 flag. A link to a folder is listed and probed through the link. A dangling link is dropped.
// One name in both roots yields two entries.
TEST_F(Inventory, FilesLinksAndDuplicates) {
    home.write(".themes/notes.txt", "a file");
    FileIO::makeDirs(home.at(".themes/OnlyGtk3/gtk-3.0"));
    home.write(".themes/FileNotFolder/gtk-4.0", "a file named like a folder");
    FileIO::makeDirs(home.at(".themes/Twice/gnome-shell"));
    FileIO::makeDirs(ThemeManager::systemThemesDir + "/Twice/gtk-3.0");
    FileIO::makeDirs(home.at("elsewhere/Linked/cinnamon"));
    ASSERT_EQ(run({"ln", "-s", home.at("elsewhere/Linked"), home.at(".themes/Linked")}).status, 0);
    ASSERT_EQ(run({"ln", "-s", home.at("nowhere"), home.at(".themes/Dangling")}).status, 0);

    EXPECT_TRUE(runUntilDone(ThemeManager::populateThemeList()));
    const std::vector<std::string> expected = {
        home.at(".themes/FileNotFolder"),
        home.at(".themes/Linked"),
        home.at(".themes/OnlyGtk3"),
        home.at(".themes/Twice"),
        ThemeManager::systemThemesDir + "/Twice",
    };
    // Exact equality also fixes the order: user-root entries sorted by name (FileNotFolder,
    // Linked, OnlyGtk3, Twice), then the system root's entries.
    EXPECT_EQ(ThemeManager::GTKThemeList, expected);
    auto at = [](const std::string& p) { return recordOf(ThemeManager::themeSupport.at(p)); };
    EXPECT_EQ(at(home.at(".themes/OnlyGtk3")), flags(true, false, false, false, false));
    EXPECT_EQ(at(home.at(".themes/FileNotFolder")), flags(false, false, false, false, false));
    EXPECT_EQ(at(home.at(".themes/Linked")), flags(false, false, false, false, true));
    // The two Twice entries get different records, which shows that support is keyed per path.
    EXPECT_EQ(at(home.at(".themes/Twice")), flags(false, false, true, false, false));
    EXPECT_EQ(at(ThemeManager::systemThemesDir + "/Twice"), flags(true, false, false, false, false));
}

// A missing ~/.themes with an existing system root still succeeds and lists only the system theme.
TEST_F(Inventory, OnlyTheSystemRootExists) {
    FileIO::makeDirs(ThemeManager::systemThemesDir + "/Sys/gtk-4.0");
    EXPECT_TRUE(runUntilDone(ThemeManager::populateThemeList()));
    EXPECT_EQ(ThemeManager::GTKThemeList, std::vector<std::string>{ThemeManager::systemThemesDir + "/Sys"});
}

// Expects ~/.icons entries first, then ~/.local/share/icons, each sorted bytewise (Papirus-Dark
// before hicolor, since uppercase sorts first). An empty folder such as Aardvark is still listed,
// and default.txt is skipped. Names and paths must stay index-aligned.
TEST_F(Inventory, IconThemesStayPaired) {
    copyTree("/usr/share/icons/Papirus-Dark", home.at(".icons/Papirus-Dark"), true);
    copyTree("/usr/share/icons/hicolor", home.at(".icons/hicolor"), true);
    copyTree("/usr/share/icons/Numix-Light", home.at(".local/share/icons/Numix-Light"), true);
    copyTree("/usr/share/icons/Adwaita", home.at(".local/share/icons/Adwaita"), true);
    home.write(".icons/default.txt", "a file");
    FileIO::makeDirs(home.at(".local/share/icons/Aardvark"));

    EXPECT_TRUE(runUntilDone(ThemeManager::populateIconList()));
    EXPECT_EQ(ThemeManager::iconList,
              (std::vector<std::string>{"Papirus-Dark", "hicolor", "Aardvark", "Adwaita", "Numix-Light"}));
    EXPECT_EQ(ThemeManager::iconPathList,
              (std::vector<std::string>{home.at(".icons/Papirus-Dark"), home.at(".icons/hicolor"),
                                        home.at(".local/share/icons/Aardvark"), home.at(".local/share/icons/Adwaita"),
                                        home.at(".local/share/icons/Numix-Light")}));
}

// One missing icon root is enough to fail only when both are missing; here the call returns true.
TEST_F(Inventory, OnlyOneIconRootExists) {
    FileIO::makeDirs(home.at(".local/share/icons/Mine"));
    EXPECT_TRUE(runUntilDone(ThemeManager::populateIconList()));
    EXPECT_EQ(ThemeManager::iconList, std::vector<std::string>{"Mine"});
    EXPECT_EQ(ThemeManager::iconPathList, std::vector<std::string>{home.at(".local/share/icons/Mine")});
}

// A file standing where the root folder should be makes the call throw rather than return false,
// and the stale list is still left empty.
TEST_F(Inventory, AnUnlistableRootFailsTheCall) {
    home.write(".themes", "a file where the folder should be");
    EXPECT_THROW(runUntilDone(ThemeManager::populateThemeList()), std::exception);
    EXPECT_TRUE(ThemeManager::GTKThemeList.empty());
}

} // namespace
