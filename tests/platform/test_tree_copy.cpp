// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TreeCopy.hpp"

#include "support/LinkTable.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace torvia;
using torvia::test::TempHome;

namespace fs = std::filesystem;

namespace {

bool named(const TreeCopyResult& r, const std::string& path) {
    return std::any_of(r.leftOut.begin(), r.leftOut.end(),
                       [&](const std::string& line) { return line.rfind(path + ":", 0) == 0; });
}

std::string leftOutText(const TreeCopyResult& r) {
    std::string out;
    for (const auto& l : r.leftOut) out += l + "\n";
    return out;
}

} // namespace

TEST(TreeCopy, LinkTable) {
    TempHome home;
    const auto table = torvia::test::makeLinkTable(home);
    int n = 0;
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const auto before = torvia::test::treeDigest(c.folder);
        const std::string dest = home.at("copies/" + std::to_string(n++));
        TreeCopyResult r = runUntilDone(TreeCopy::copy(c.folder, dest));
        std::error_code ec;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(dest, ec))) << "the copy is a folder, not a link";
        for (const auto& f : c.files) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest + "/" + f, ec))) << f;
        for (const auto& l : c.links) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dest + "/" + l, ec))) << l;
            EXPECT_NE(fs::read_symlink(dest + "/" + l, ec).string().front(), '/') << l;
        }
        for (const auto& l : c.leftOut) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dest + "/" + l, ec))) << l;
            EXPECT_TRUE(named(r, c.folder + "/" + l)) << l << " not named in\n" << leftOutText(r);
        }
        EXPECT_EQ(r.leftOut.size(), c.leftOut.size()) << leftOutText(r);
        EXPECT_EQ(torvia::test::badLinks(dest), std::vector<std::string>{});
        EXPECT_EQ(torvia::test::treeDigest(c.folder), before) << "the original changed";
    }
    // Nothing but the copies was made: no half copies beside them.
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(home.at("copies"))) made.push_back(e.path().filename().string());
    EXPECT_EQ(made.size(), table.size());
}

// Where the system folders are is a parameter: a Yaru variant laid out as
// the system lays it out, below the test's home, keeps its Shell part.
TEST(TreeCopy, AllowedRootsAreAParameter) {
    TempHome home;
    torvia::test::copyWithLinks("/usr/share/themes/Yaru-blue", home.at("share/themes/Yaru-blue"));
    torvia::test::copyWithLinks("/usr/share/gnome-shell/theme/Yaru-blue", home.at("share/gnome-shell/theme/Yaru-blue"));
    TreeCopyOptions strict;
    strict.allowedRoots = {};
    TreeCopyResult r = runUntilDone(TreeCopy::copy(home.at("share/themes/Yaru-blue"), home.at("a"), strict));
    EXPECT_FALSE(fs::exists(home.at("a/gnome-shell")));
    EXPECT_TRUE(named(r, home.at("share/themes/Yaru-blue/gnome-shell")));

    TreeCopyOptions here;
    here.allowedRoots = {home.at("share/themes"), home.at("share/gnome-shell")};
    r = runUntilDone(TreeCopy::copy(home.at("share/themes/Yaru-blue"), home.at("b"), here));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home.at("b/gnome-shell/gnome-shell.css"))));
    EXPECT_TRUE(r.leftOut.empty()) << leftOutText(r);
}

// Past the cap the copy stops, says why, and leaves nothing behind.
TEST(TreeCopy, StopsPastTheCapAndRemovesWhatItMade) {
    TempHome home;
    torvia::test::yaruParts(home.at("Big"));
    TreeCopyOptions small;
    small.maxBytes = 64 * 1024;
    try {
        (void)runUntilDone(TreeCopy::copy(home.at("Big"), home.at("out/Big"), small));
        ADD_FAILURE() << "no failure";
    } catch (const TreeCopyError& e) {
        EXPECT_NE(std::string(e.what()).find("more than"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(home.at("out")));
}

// A destination that exists is refused unless the copy merges; a merge
// replaces a link in its way instead of writing through it, and keeps the
// destination's other files.
TEST(TreeCopy, MergeNeverWritesThroughALink) {
    TempHome home;
    home.write("src/Theme/gtk-3.0/gtk.css", "new");
    home.write("src/Theme/index.theme", "new index");
    home.write("elsewhere/gtk.css", "keep me");
    home.write("dest/Theme/mine.txt", "mine");
    fs::create_directory_symlink(home.at("elsewhere"), home.at("dest/Theme/gtk-3.0"));
    EXPECT_THROW((void)runUntilDone(TreeCopy::copy(home.at("src/Theme"), home.at("dest/Theme"))), TreeCopyError);
    TreeCopyOptions merge;
    merge.merge = true;
    (void)runUntilDone(TreeCopy::copy(home.at("src/Theme"), home.at("dest/Theme"), merge));
    EXPECT_EQ(home.read("elsewhere/gtk.css"), "keep me");
    EXPECT_FALSE(fs::is_symlink(home.at("dest/Theme/gtk-3.0")));
    EXPECT_EQ(home.read("dest/Theme/gtk-3.0/gtk.css"), "new");
    EXPECT_EQ(home.read("dest/Theme/mine.txt"), "mine");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.at("dest"))) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Theme"});
}

// Hidden entries at the top, excluded folders, and FIFOs stay out; a
// source that is one file is copied as that file.
TEST(TreeCopy, WhatStaysOut) {
    TempHome home;
    home.write("src/.git/config", "x");
    home.write("src/keep/a.css", "a");
    home.write("src/backups/config.zip", "old archive");
    // What an interrupted write left, and a user's own file of a like name.
    home.write("src/keep/gtk.css.q7Rk2Z", "half written");
    home.write("src/keep/gtk.css.backup", "mine");
    ASSERT_EQ(::mkfifo(home.at("src/keep/pipe").c_str(), 0600), 0);
    TreeCopyOptions o;
    o.skipHiddenTop = true;
    o.skipAtomicTemps = true;
    o.exclude = {home.at("src/backups")};
    TreeCopyResult r = runUntilDone(TreeCopy::copy(home.at("src"), home.at("out"), o));
    EXPECT_FALSE(fs::exists(home.at("out/.git")));
    EXPECT_FALSE(fs::exists(home.at("out/backups")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.at("out/keep/pipe"))));
    EXPECT_EQ(home.read("out/keep/a.css"), "a");
    EXPECT_FALSE(fs::exists(home.at("out/keep/gtk.css.q7Rk2Z")));
    EXPECT_EQ(home.read("out/keep/gtk.css.backup"), "mine");
    EXPECT_TRUE(named(r, home.at("src/keep/gtk.css.q7Rk2Z")));
    EXPECT_TRUE(named(r, home.at("src/backups")));
    EXPECT_TRUE(named(r, home.at("src/keep/pipe")));

    (void)runUntilDone(TreeCopy::copy(home.at("src/keep/a.css"), home.at("one/a.css")));
    EXPECT_EQ(home.read("one/a.css"), "a");
}

// A theme in a saved folder that is a link to a download is copied as a tree
// of its own when its folder is allowed, its own links kept; a link to a
// folder holding the source never is.
TEST(TreeCopy, TopLinksAsTreesOfTheirOwn) {
    TempHome home;
    home.write("Downloads/Theme/gtk-3.0/gtk.css", "a");
    fs::create_symlink("gtk-3.0/gtk.css", home.at("Downloads/Theme/gtk-4.0-css"));
    home.write(".themes/Mine/index.theme", "x");
    fs::create_directory_symlink(home.at("Downloads/Theme"), home.at(".themes/Theme"));
    fs::create_directory_symlink(home.path(), home.at(".themes/Home"));
    TreeCopyOptions o;
    o.topLinkRoots = {home.path()};
    TreeCopyResult r = runUntilDone(TreeCopy::copy(home.at(".themes"), home.at("saved"), o));
    EXPECT_EQ(home.read("saved/Theme/gtk-3.0/gtk.css"), "a");
    EXPECT_EQ(fs::read_symlink(home.at("saved/Theme/gtk-4.0-css")).string(), "gtk-3.0/gtk.css");
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.at("saved/Home"))));
    EXPECT_TRUE(named(r, home.at(".themes/Home")));
    EXPECT_EQ(torvia::test::badLinks(home.at("saved")), std::vector<std::string>{});
}

// An icon theme whose sizes lead to a sibling's ("../../Papirus/16x16/x"),
// copied while the rest of the system renames files, as a busy desktop
// does: the kernel refuses a lookup through ".." beneath a folder whenever
// a rename happened meanwhile, and not one link may be lost to that.
TEST(TreeCopy, RenamesElsewhereLoseNoLink) {
    TempHome home;
    const std::string icons = home.at(".icons");
    constexpr int kLinks = 400;
    for (int i = 0; i < kLinks; ++i) {
        const std::string n = std::to_string(i);
        home.write(".icons/Papirus/16x16/apps/a" + n + ".svg", "<svg/>");
        fs::create_directories(icons + "/ePapirus/16x16/apps");
        fs::create_symlink("../../../Papirus/16x16/apps/a" + n + ".svg", icons + "/ePapirus/16x16/apps/a" + n + ".svg");
    }
    home.write("busy/file", "x");
    std::atomic<bool> stop{false};
    std::thread renamer([&] {
        const std::string a = home.at("busy/file"), b = home.at("busy/file2");
        while (!stop) {
            fs::rename(a, b);
            fs::rename(b, a);
        }
    });
    TreeCopyResult r;
    for (int round = 0; round < 5 && r.leftOut.empty(); ++round) {
        const std::string dest = home.at("copy" + std::to_string(round));
        r = TreeCopy::copySync(icons, dest, TreeCopyOptions{});
        int links = 0;
        for (const auto& e : fs::recursive_directory_iterator(dest))
            if (e.is_symlink()) ++links;
        EXPECT_EQ(links, kLinks) << "round " << round;
    }
    stop = true;
    renamer.join();
    EXPECT_EQ(r.leftOut.size(), 0u) << "the first: " << (r.leftOut.empty() ? "" : r.leftOut.front());
}

// A link that leads to a folder holding the destination, where links out
// are followed: the copy never copies itself into itself.
TEST(TreeCopy, ALinkAboveTheDestinationIsALoop) {
    TempHome home;
    home.write("src/Theme/index.theme", "x");
    fs::create_directory_symlink(home.path(), home.at("src/Theme/all"));
    TreeCopyOptions o;
    o.allowedRoots = {home.path()};
    TreeCopyResult r = runUntilDone(TreeCopy::copy(home.at("src/Theme"), home.at("out/Theme"), o));
    EXPECT_EQ(home.read("out/Theme/index.theme"), "x");
    // The folder the link leads to, without the source (a loop) and
    // without the copy being made.
    EXPECT_TRUE(fs::is_directory(home.at("out/Theme/all/src")));
    EXPECT_FALSE(fs::exists(home.at("out/Theme/all/src/Theme")));
    EXPECT_FALSE(fs::exists(home.at("out/Theme/all/out/Theme")));
    EXPECT_TRUE(std::any_of(r.leftOut.begin(), r.leftOut.end(), [](const std::string& l) {
        return l.find("it leads into the copy being made (a loop)") != std::string::npos;
    })) << leftOutText(r);
    EXPECT_EQ(torvia::test::badLinks(home.at("out/Theme")), std::vector<std::string>{});
}

// A tree deeper than the copy keeps folders open for: its deepest folders
// are copied by the same rules, links inside kept relative, a link out
// left out and named, a link to a folder above it kept as a link.
TEST(TreeCopy, DeepTreesByTheSameRules) {
    TempHome home;
    std::string deep = "src";
    for (int level = 0; level < 150; ++level) deep += "/d" + std::to_string(level % 10);
    home.write(deep + "/theme.css", "deep");
    home.write(deep + "/../up.css", "one up");
    fs::create_symlink("theme.css", home.at(deep + "/inside.css"));
    fs::create_symlink("../up.css", home.at(deep + "/above.css"));
    fs::create_symlink(home.at("elsewhere"), home.at(deep + "/out"));
    fs::create_directory_symlink("../../..", home.at(deep + "/loop"));
    home.write("elsewhere", "not saved");
    TreeCopyResult r = runUntilDone(TreeCopy::copy(home.at("src"), home.at("copy")));
    const std::string copied = "copy" + deep.substr(3);
    EXPECT_EQ(home.read(copied + "/theme.css"), "deep");
    EXPECT_EQ(home.read(copied + "/../up.css"), "one up");
    EXPECT_EQ(fs::read_symlink(home.at(copied + "/inside.css")).string(), "theme.css");
    EXPECT_EQ(fs::read_symlink(home.at(copied + "/above.css")).string(), "../up.css");
    EXPECT_EQ(home.read(copied + "/above.css"), "one up");
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.at(copied + "/out"))));
    EXPECT_TRUE(named(r, home.at(deep + "/out"))) << leftOutText(r);
    EXPECT_EQ(fs::read_symlink(home.at(copied + "/loop")).string(), "../../..");
    EXPECT_EQ(r.files, 2u);
    EXPECT_EQ(r.leftOut.size(), 1u) << leftOutText(r);
    EXPECT_EQ(torvia::test::badLinks(home.at("copy")), std::vector<std::string>{});
}
