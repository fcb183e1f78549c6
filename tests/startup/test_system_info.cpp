// SPDX-License-Identifier: GPL-3.0-or-later
// System probing: home folder, shell version (a stand-in gnome-shell first
// on PATH) and folder kinds (real folders, real installed themes).
#include "core/SystemInfo.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace torvia;
using torvia::test::TempHome;

// The home is the documents folder's parent, and a trailing '/' is ignored. A documents folder
// equal to the home, or an empty one, gives the home, and single quotes are removed from the
// result, so o'neil becomes oneil.
TEST(Home, FromDocumentsFolder) {
    struct Case {
        const char* docs;
        const char* home;
        const char* want;
    };
    const Case cases[] = {
        {"/home/ann/Documents", "/home/ann", "/home/ann"},
        {"/home/ann/Documents/", "/home/ann", "/home/ann"},
        {"/home/ann/work/Docs", "/home/ann", "/home/ann/work"},
        {"/home/ann", "/home/ann", "/home/ann"}, // documents folder is the home itself
        {"/home/ann/", "/home/ann", "/home/ann"},
        {"", "/home/ann", "/home/ann"}, // unset
        {"/home/o'neil/Documents", "/home/o'neil", "/home/oneil"},
        {"/home/o'neil", "/home/o'neil", "/home/oneil"},
        {"/data/'x'/Documents", "/home/ann", "/data/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docs);
        EXPECT_EQ(SystemInfo::homeFromDocuments(c.docs, c.home), c.want);
    }
}

namespace {

// A folder with a stand-in gnome-shell put first on PATH.
class ShellStandIn {
public:
    // Writes the script as bin/gnome-shell in a temporary home, makes it executable and puts bin
    // first on PATH; an unset PATH is kept as an empty string.
    explicit ShellStandIn(const std::string& script) {
        home_.write("bin/gnome-shell", "#!/bin/sh\n" + script + "\n");
        g_chmod(home_.at("bin/gnome-shell").c_str(), 0755);
        oldPath_ = g_getenv("PATH") ? g_getenv("PATH") : "";
        g_setenv("PATH", (home_.at("bin") + ":" + oldPath_).c_str(), TRUE);
    }
    // Puts PATH back as it was when this object was made.
    ~ShellStandIn() { g_setenv("PATH", oldPath_.c_str(), TRUE); }
private:
    TempHome home_;
    std::string oldPath_;
};

} // namespace

// The full version is what follows "GNOME Shell " and the major one is the part before its first
// dot, so "3.38.4" gives "3".
TEST(ShellVersion, ParsesTheAnswer) {
    struct Case {
        const char* answer;
        const char* full;
        const char* major;
    };
    const Case cases[] = {
        {"GNOME Shell 45.2", "45.2", "45"},
        {"GNOME Shell 46", "46", "46"},
        {"GNOME Shell 3.38.4", "3.38.4", "3"},
        {"GNOME Shell 47.beta", "47.beta", "47"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ShellStandIn shell(std::string("echo '") + c.answer + "'");
        // Both are set to "old" first, so an answer that was not parsed would show.
        SystemInfo::shellVersionFull = SystemInfo::shellVersion = "old";
        runUntilDone(SystemInfo::getShellVersion());
        EXPECT_EQ(SystemInfo::shellVersionFull, c.full);
        EXPECT_EQ(SystemInfo::shellVersion, c.major);
    }
}

TEST(ShellVersion, FailureKeepsTheOldValues) {
    // A nonzero exit and a death by signal must both leave the earlier values as they were.
    for (const char* script : {"exit 3", "kill -9 $$"}) {
        SCOPED_TRACE(script);
        ShellStandIn shell(script);
        SystemInfo::shellVersionFull = "44.1";
        SystemInfo::shellVersion = "44";
        runUntilDone(SystemInfo::getShellVersion());
        EXPECT_EQ(SystemInfo::shellVersionFull, "44.1");
        EXPECT_EQ(SystemInfo::shellVersion, "44");
    }
    // No gnome-shell at all.
    std::string oldPath = g_getenv("PATH");
    TempHome empty;
    // An empty folder as the whole PATH, so no gnome-shell is found.
    g_setenv("PATH", empty.path().c_str(), TRUE);
    runUntilDone(SystemInfo::getShellVersion());
    g_setenv("PATH", oldPath.c_str(), TRUE);
    EXPECT_EQ(SystemInfo::shellVersionFull, "44.1");
}

// The start-up's probe runs on without anyone waiting for it; what reads
// the version waits until it has ended, and reads the probe's answer.
TEST(ShellVersion, ReadersWaitForTheStartUpProbe) {
    TempHome gate;
    const std::string go = gate.at("go");
    // A Shell slow to answer: it answers once the test lets it.
    ShellStandIn shell("while [ ! -e '" + go + "' ]; do sleep 0.01; done; echo 'GNOME Shell 45.2'");
    SystemInfo::shellVersionFull = SystemInfo::shellVersion = "";
    // Starts the probe without waiting; shellVersionProbing stays true until it ends.
    SystemInfo::probeShellVersion();
    ASSERT_TRUE(SystemInfo::shellVersionProbing());
    std::vector<std::string> seen;
    auto reader = [&]() -> Task<void> {
        co_await SystemInfo::shellVersionKnown();
        seen.push_back(SystemInfo::shellVersionFull);
    };
    // Two readers, each waiting on shellVersionKnown before it records the version.
    spawn(reader());
    spawn(reader());
    // Nobody is let through while the probe runs.
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(SystemInfo::shellVersionProbing());
    // The go file lets the script answer; the loop then blocks until both readers have recorded.
    gate.write("go", "");
    while (seen.size() < 2) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(seen, (std::vector<std::string>{"45.2", "45.2"}));
    EXPECT_EQ(SystemInfo::shellVersion, "45");
    EXPECT_FALSE(SystemInfo::shellVersionProbing());
    // Once it has ended, a reader goes on at once.
    runUntilDone(SystemInfo::shellVersionKnown());
}

namespace {

// Waits for isTheme on the path and returns its number.
int kind(const std::string& path) { return runUntilDone(SystemInfo::isTheme(path)); }

// Makes each sub-folder (and files, given with a trailing "*") under base.
void make(const TempHome& h, const std::string& base, std::initializer_list<const char*> items) {
    FileIO::makeDirs(h.at(base));
    for (std::string it : items) {
        if (!it.empty() && it.back() == '*') h.write(base + "/" + it.substr(0, it.size() - 1), "x");
        else FileIO::makeDirs(h.at(base + "/" + it));
    }
}

} // namespace

// Folders named symbolic, 16x16 or 48x48, or lying under .icons or .config, give 0 even with apps,
// actions and panel. index.theme counts only as a folder, files named like folders do not count
// and quotes are stripped from names.
TEST(FolderKind, Rules) {
    TempHome h;
    struct Case {
        const char* folder;
        std::initializer_list<const char*> items;
        int want;
    };
    const Case cases[] = {
        {"dl/ShellOnly", {"gnome-shell"}, 1},
        {"dl/.themes/ShellOnly", {"gnome-shell"}, 1}, // wherever it lies
        {"dl/ShellFile", {"gnome-shell*"}, 1},
        {"dl/symbolic", {"apps", "actions", "panel"}, 0},
        {"dl/16x16", {"apps", "actions", "panel"}, 0},
        {"dl/48x48", {"apps", "actions", "panel"}, 0},
        {"dl/.icons/Pack", {"apps", "actions", "panel"}, 0},
        {"dl/.config/Pack", {"apps", "actions", "panel"}, 0},
        {"dl/Half", {"gtk-3.0", "gtk-3.0/gtk.css*"}, 0},
        {"dl/Full", {"gtk-3.20", "gtk-3.20/gtk.css*", "gtk-3.20/gtk-dark.css*"}, 1},
        {"dl/TwoNames", {"apps", "actions", "places"}, 0},
        {"dl/ThreeNames", {"apps", "actions", "panel"}, 2},
        {"dl/IndexFolder", {"index.theme"}, 2},
        {"dl/IndexFile", {"index.theme*", "apps"}, 0},
        {"dl/FilesOnly", {"apps*", "actions*", "panel*"}, 0},
        {"dl/Quoted", {"'apps'", "actions", "panel"}, 2},
        {"dl/Empty", {}, 0},
        {"dl/All",
         {"apps", "actions", "categories", "16x16", "22x22", "24x24", "64x64", "128x128", "index.theme", "animation",
          "panel", "symbolic"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        make(h, c.folder, c.items);
        EXPECT_EQ(kind(h.at(c.folder)), c.want);
    }
    // A link to a folder counts as a folder.
    make(h, "dl/Target", {"gtk.css*", "gtk-dark.css*"});
    make(h, "dl/Linked", {});
    ASSERT_EQ(symlink(h.at("dl/Target").c_str(), h.at("dl/Linked/gtk-3.0").c_str()), 0);
    EXPECT_EQ(kind(h.at("dl/Linked")), 1);
    // A path ending in "/" is judged by its folder's own name.
    EXPECT_EQ(kind(h.at("dl/symbolic/")), 0);
    // A path that does not exist throws FileError.
    EXPECT_THROW(kind(h.at("dl/missing")), FileError);
}

// Each installed theme is copied under a dl folder in a temporary home, so its own files are
// judged there; a theme not installed is reported as a failure and the others still run.
TEST(FolderKind, RealInstalledThemes) {
    TempHome h;
    struct Case {
        const char* from;
        const char* name;
        int want;
    };
    const Case cases[] = {
        {"/usr/share/themes/Arc-Dark", "Arc-Dark", 1},
        {"/usr/share/themes/Yaru", "Yaru", 1},
        {"/usr/share/themes/Materia", "Materia", 1},
        {"/usr/share/icons/Adwaita", "Adwaita", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        if (!FileIO::isDir(c.from)) {
            ADD_FAILURE() << "missing test theme " << c.from;
            continue;
        }
        FileIO::makeDirs(h.at("dl"));
        CommandOptions quiet;
        quiet.echo = false;
        // cp -a keeps links and modes, so the copy has the installed theme's layout.
        runUntilDone(CommandRunner(quiet).run({"cp", "-a", c.from, h.at("dl/") + c.name}));
        EXPECT_EQ(kind(h.at("dl/") + c.name), c.want);
    }
}
