// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk under the home folder (a small tmpfs mounted as the home; the
// test runs in a mount namespace of its own, see in_mount_namespace.sh)
// while the program backs up, copies a theme in, bakes the Adaptive Theming
// copy and writes a colour edit: each fails with a clear error, the old
// files stay byte for byte, and no partial folder is left in ~/.themes.
#include "FullHome.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "platform/FileIO.hpp"
#include "stores/PackageCopy.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/editor/ChangeColorsState.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace torvia;
using namespace torvia::test;

namespace {

// Every file below a folder with its bytes, links as their targets.
std::map<std::string, std::string> digest(const std::string& dir) {
    // Keys are paths relative to dir, so they start with "/". Files map to their bytes, links to
    // "-> target" without being followed, and folders to "/". Comparing two digests therefore
    // compares names, kinds and contents.
    std::map<std::string, std::string> out;
    for (const DirEntry& e : FileIO::listTree(dir)) {
        const std::string rel = e.path.substr(dir.size());
        if (e.isLink) out[rel] = "-> " + FileIO::linkTarget(e.path);
        else if (!e.isDir) out[rel] = FileIO::readTextSync(e.path, FileIO::pictureCap);
        else out[rel] = "/";
    }
    return out;
}

} // namespace

// The first backup runs on a roomy disk, creating the archive in Backups and the staged one in
// .RuoData/Torvia that the failing run must not touch. An empty failureText means success.
TEST(FullDisk, BackupKeepsBothOldArchives) {
    FullHome h;
    REQUIRE_MOUNT(h);
    copyTree(kTheme, h.at(".themes/Materia"));
    FileIO::makeDirs(h.at(".RuoData/Torvia"));
    FileIO::writeTextSync(h.at(".RuoData/Torvia/data.json"), "{\"ANIMATE\":true}");
    AppData::DataFile = nlohmann::ordered_json::parse(FileIO::readTextSync(h.at(".RuoData/Torvia/data.json")));
    nlohmann::ordered_json selection = {{"theme", true}};
    ASSERT_EQ(failureText(BackUpRunner::run(h.path(), selection, h.at("Backups"))), "");
    const auto oldBackup = FileIO::readTextSync(h.at("Backups/config.zip"), FileIO::pictureCap);
    const auto oldStaged = FileIO::readTextSync(h.at(".RuoData/Torvia/config.zip"), FileIO::pictureCap);

    // With a second theme copy, the new archive needs more than the 300 KiB left after filling.
    copyTree(kTheme, h.at(".themes/Materia-copy")); // more to save than the disk holds
    h.fillLeaving(300 * 1024);
    const std::string failure = failureText(BackUpRunner::run(h.path(), selection, h.at("Backups")));
    expectClearFullDiskError(failure);
    EXPECT_EQ(FileIO::readTextSync(h.at("Backups/config.zip"), FileIO::pictureCap), oldBackup);
    EXPECT_EQ(FileIO::readTextSync(h.at(".RuoData/Torvia/config.zip"), FileIO::pictureCap), oldStaged);
    // Besides byte-identical archives, no extra file may appear in Backups, no config-partial.zip
    // may remain, and the settings file must be unchanged.
    EXPECT_EQ(names(h.at("Backups")), std::vector<std::string>{"config.zip"});
    EXPECT_FALSE(FileIO::exists(h.at(".RuoData/Torvia/config-partial.zip")));
    EXPECT_EQ(FileIO::readTextSync(h.at(".RuoData/Torvia/data.json")), "{\"ANIMATE\":true}");
}

// The download lives outside the small file system, so only the copy into ~/.themes runs into the
// full disk. The single Old folder holds only a gtk-2.0 part.
TEST(FullDisk, ThemeCopyLeavesNoHalfTheme) {
    FullHome h;
    REQUIRE_MOUNT(h);
    copyTree(kTheme + "/gtk-2.0", h.at(".themes/Old/gtk-2.0"));
    const auto old = digest(h.at(".themes"));
    const std::string download = h.downloadedTheme();
    h.fillLeaving(kRoomForLessThanATheme);
    const std::string failure = failureText(PackageCopy::copy(download, h.at(".themes")));
    expectClearFullDiskError(failure);
    // Only Old remains, with no partial Materia folder, and every byte of Old is unchanged.
    EXPECT_EQ(names(h.at(".themes")), std::vector<std::string>{"Old"});
    EXPECT_EQ(digest(h.at(".themes")), old);
}

TEST(FullDisk, NewThemeLeavesNoHalfTheme) {
    FullHome h;
    REQUIRE_MOUNT(h);
    copyTree(kTheme, h.at(".themes/Materia"));
    const auto old = digest(h.at(".themes"));
    h.fillLeaving(kRoomForLessThanATheme);
    NewThemeLogic::Choices choices;
    choices.name = "Materia-MOD";
    choices.modOf = h.at(".themes/Materia");
    // The modified copy named Materia-MOD must fail cleanly and must not appear in ~/.themes.
    expectClearFullDiskError(failureText(NewThemeLogic::generateTheme(h.path(), choices)));
    EXPECT_EQ(names(h.at(".themes")), std::vector<std::string>{"Materia"});
    EXPECT_EQ(digest(h.at(".themes")), old);
}

TEST(FullDisk, AdaptiveBakeKeepsTheOldCopy) {
    FullHome h;
    REQUIRE_MOUNT(h);
    h.themeWithOldAdaptiveCopy();
    const auto oldCopy = digest(h.at(".themes/Materia-Adaptive"));
    h.fillLeaving(kRoomForLessThanATheme);
    const std::string failure = failureText(AdaptiveTheming::bakeTheme());
    expectClearFullDiskError(failure);
    EXPECT_EQ(names(h.at(".themes")), (std::vector<std::string>{"Materia", "Materia-Adaptive"}));
    // Both the old Adaptive copy and the current theme path must survive the failed bake, so the
    // desktop is not switched to a partial copy.
    EXPECT_EQ(digest(h.at(".themes/Materia-Adaptive")), oldCopy);
    EXPECT_EQ(ThemeDt::gtkThemePath, h.at(".themes/Materia"));
}

TEST(FullDisk, ColourEditKeepsTheWorkingCopy) {
    FullHome h;
    REQUIRE_MOUNT(h);
    copyTree(kTheme + "/gtk-3.0", h.at(".themes/Materia/gtk-3.0"));
    const std::string css = h.at(".themes/Materia/gtk-3.0/gtk.css");
    ChangeColorsState state(css, false, true);
    // Loading happens before the disk is filled, and the digest is taken after loading, so
    // anything load writes is part of the baseline.
    state.load();
    const auto before = digest(h.at(".themes/Materia/gtk-3.0"));
    // Only 40 KiB are left, less than the edited stylesheet needs.
    h.fillLeaving(40 * 1024);
    ASSERT_FALSE(state.colours.empty());
    state.selectedIndex = 0;
    const std::string failure = failureText(state.changeColor(0xff123457u));
    expectClearFullDiskError(failure);
    // The whole gtk-3.0 folder, not just gtk.css, must match the baseline, so no working copy or
    // temporary file may be left behind.
    EXPECT_EQ(digest(h.at(".themes/Materia/gtk-3.0")), before);
}
