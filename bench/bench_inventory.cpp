// SPDX-License-Identifier: GPL-3.0-or-later
// The theme and icon inventories over 300 theme folders and 100 icon themes
// (copies of the installed ones), against `find` over the same folders in
// the same run, each pair in turn (A B A B ...), several runs, medians.
// Prints the ratio of each pair, a figure without a goal. Every timed run
// checks its counts: the inventory finds every copy, and so does find.
//   bench-inventory [--quick]
// --quick (every test run) copies 30 theme folders and 10 icon themes: it
// builds, runs, checks the counts and reports.
#include "InTurn.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace torvia;
using bench::median;

namespace {

std::string benchHome;
// What the inventory must find: the copies made below.
size_t kThemes = 300, kIcons = 100;

bool sh(const std::vector<std::string>& argv) {
    std::vector<gchar*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<gchar*>(a.c_str()));
    cargv.push_back(nullptr);
    gint status = 0;
    if (!g_spawn_sync(nullptr, cargv.data(), nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, nullptr))
        return false;
    return g_spawn_check_wait_status(status, nullptr);
}

// Copies a real folder: hard links where the file system allows.
void copyFolder(const std::string& from, const std::string& to) {
    if (!sh({"cp", "-al", from, to}) && !sh({"cp", "-r", from, to})) throw std::runtime_error("cannot copy " + from);
}

void makeInventory(const std::string& home) {
    std::vector<std::string> themes;
    for (const auto& e : FileIO::list("/usr/share/themes"))
        if (e.isDir) themes.push_back(e.path);
    if (themes.empty()) throw std::runtime_error("no installed themes to copy");
    FileIO::makeDirs(home + "/.themes");
    for (size_t i = 0; i < kThemes; ++i) {
        const std::string& from = themes[i % themes.size()];
        copyFolder(from, home + "/.themes/" + FileIO::baseName(from) + "-" + std::to_string(i));
    }
    // Small real icon themes, so that a hundred copies stay cheap.
    std::vector<std::string> icons;
    for (const std::string name : {"hicolor", "locolor", "default", "Numix-Light"})
        if (FileIO::isDir("/usr/share/icons/" + name)) icons.push_back("/usr/share/icons/" + name);
    if (icons.empty()) throw std::runtime_error("no installed icon themes to copy");
    FileIO::makeDirs(home + "/.icons");
    FileIO::makeDirs(home + "/.local/share/icons");
    for (size_t i = 0; i < kIcons; ++i) {
        const std::string& from = icons[i % icons.size()];
        const std::string root = i % 2 ? "/.local/share/icons/" : "/.icons/";
        copyFolder(from, home + root + FileIO::baseName(from) + "-" + std::to_string(i));
    }
    FileIO::makeDirs(home + "/system-themes");
}

// The folders find lists, one a line.
size_t lines(const std::string& out) { return size_t(std::count(out.begin(), out.end(), '\n')); }

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (quick) {
        kThemes = 30;
        kIcons = 10;
    }
    const int runs = quick ? 3 : 15;
    gchar* dir = g_dir_make_tmp("torvia-bench-XXXXXX", nullptr);
    benchHome = dir;
    g_free(dir);
    int rc = 0;
    try {
        makeInventory(benchHome);
        SystemInfo::homeDir = benchHome;
        ThemeManager::systemThemesDir = benchHome + "/system-themes";
        const CommandRunner runner(CommandOptions{.echo = false});
        std::string out;
        const auto [themes, findThemes] = bench::inTurn(
            runs, [] { runUntilDone(ThemeManager::populateThemeList()); },
            [&] {
                // The theme folders themselves (depth 1 of ~/.themes).
                out = runUntilDone(runner.text({"find", benchHome + "/.themes", ThemeManager::systemThemesDir,
                                                "-mindepth", "1", "-maxdepth", "1", "-type", "d"}));
            },
            [&] {
                if (ThemeManager::GTKThemeList.size() != kThemes || lines(out) != kThemes) {
                    std::printf("sanity check failed: %zu themes copied, the inventory lists %zu, find %zu\n", kThemes,
                                ThemeManager::GTKThemeList.size(), lines(out));
                    rc = 1;
                }
            });
        const auto [icons, findIcons] = bench::inTurn(
            runs, [] { runUntilDone(ThemeManager::populateIconList()); },
            [&] {
                out = runUntilDone(runner.text({"find", benchHome + "/.icons", benchHome + "/.local/share/icons",
                                                "-mindepth", "1", "-maxdepth", "1", "-type", "d"}));
            },
            [&] {
                if (ThemeManager::iconList.size() != kIcons || lines(out) != kIcons) {
                    std::printf("sanity check failed: %zu icon themes copied, the inventory lists %zu, find %zu\n",
                                kIcons, ThemeManager::iconList.size(), lines(out));
                    rc = 1;
                }
            });
        std::printf("theme inventory of %zu folders %.2f ms, find %.2f ms, ratio %.2f\n", kThemes, median(themes),
                    median(findThemes), median(themes) / median(findThemes));
        std::printf("icon inventory of %zu themes %.2f ms, find %.2f ms, ratio %.2f\n", kIcons, median(icons),
                    median(findIcons), median(icons) / median(findIcons));
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        rc = 1;
    }
    try {
        FileIO::removeTree(benchHome);
    } catch (...) {}
    return rc;
}
