// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/iconpicker/IconPickerLogic.hpp"

#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

using namespace torvia;

TEST(IconPickerLogic, ViewFollowsFolderAndIcons) {
    EXPECT_EQ(IconPickerLogic::view(false, {"/h/.icons/Papirus"}), IconPickerLogic::View::NoIconFolder);
    EXPECT_EQ(IconPickerLogic::view(true, {}), IconPickerLogic::View::NoIcons);
    EXPECT_EQ(IconPickerLogic::view(true, {"/h/.icons/Papirus"}), IconPickerLogic::View::Grid);
    EXPECT_EQ(IconPickerLogic::noIconFolderText("/h"),
              "Icon folder not found! Create icon folder and unpack icons into\n/h/.icons");
    EXPECT_EQ(IconPickerLogic::noIconsText("/h"), "No icons found! Unpack icons into\n/h/.icons");
}

// Each case is width, wide flag, expected columns. The wide layout gains a sixth column at 1200,
// while 1199 still gives 5. The narrow layout gives 4 at 600 but 3 at 599. A wide 601 gives 3, and
// tiny or zero widths keep one column.
TEST(IconPickerLogic, ColumnsFromWindowWidth) {
    struct Case {
        double width;
        bool wide;
        int cols;
    };
    for (const Case& c : std::vector<Case>{{1000, true, 5},
                                           {1199, true, 5},
                                           {1200, true, 6},
                                           {600, false, 4},
                                           {599, false, 3},
                                           {601, true, 3},
                                           {100, false, 1},
                                           {0, true, 1}}) {
        EXPECT_EQ(IconPickerLogic::columns(c.width, c.wide), c.cols) << c.width;
    }
}

TEST(IconPickerLogic, AppliedIconRules) {
    // An empty applied name means the desktop's icon setting still has to be read; any other name
    // counts as already known.
    EXPECT_TRUE(IconPickerLogic::needsReading(""));
    EXPECT_FALSE(IconPickerLogic::needsReading("Papirus"));
    // The last path component must equal the applied name exactly, so "Papirus-Dark" does not
    // match "Papirus". A folder under ~/.local/share/icons matches as well as one under ~/.icons.
    EXPECT_TRUE(IconPickerLogic::isApplied("/h/.icons/Papirus", "Papirus"));
    EXPECT_FALSE(IconPickerLogic::isApplied("/h/.icons/Papirus-Dark", "Papirus"));
    EXPECT_FALSE(IconPickerLogic::isApplied("/h/.icons/Papirus", "Adwaita"));
    EXPECT_TRUE(IconPickerLogic::isApplied("/h/.local/share/icons/Adwaita", "Adwaita"));

    // Starting from "Papirus", undo leaves "Adwaita" as the applied name, so the Papirus folder no
    // longer counts as applied.
    ThemeDt::appliedIcon = "Papirus";
    IconPickerLogic::undo();
    EXPECT_EQ(ThemeDt::appliedIcon, "Adwaita");
    EXPECT_FALSE(IconPickerLogic::isApplied("/h/.icons/Papirus", ThemeDt::appliedIcon));

    torvia::test::TempHome home;
    IconPickerLogic::createIconFolder(home.path());
    EXPECT_TRUE(FileIO::isDir(home.at(".icons")));
    // With "Adwaita" applied, needsReading would be false. It is true here, so creating the folder
    // leaves the applied name empty, to be read again.
    EXPECT_TRUE(IconPickerLogic::needsReading(ThemeDt::appliedIcon));
    // A theme placed inside the new folder shows whether a second creation would wipe or recreate
    // it.
    home.write(".icons/Kept/index.theme", "x");
    IconPickerLogic::createIconFolder(home.path()); // an existing folder is kept as it is
    EXPECT_TRUE(home.exists(".icons/Kept/index.theme"));
}
