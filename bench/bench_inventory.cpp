// SPDX-License-Identifier: GPL-3.0-or-later
// The theme and icon inventories over 300 theme folders and 100 icon themes
// (copies of the installed ones), against `find` over the same folders in
// the same run. Prints the ratio of each pair; the goal is at most 2.
//   bench-inventory [--quick] [benchmark flags]
// --quick (every test run) copies 30 theme folders and 10 icon themes: it
// builds, runs, checks the counts and reports.
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace torvia;

namespace {

std::string benchHome;
// What the inventory must find: the copies made below.
size_t kThemes = 300, kIcons = 100;

bool sh(const std::vector<std::string>& argv) {
    std::vector<gchar*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<gchar*>(a.c_str()));
    cargv.push_back(nullptr);
    gint status = 0;
    if (!g_spawn_sync(nullptr, cargv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, nullptr))
        return false;
    return g_spawn_check_wait_status(status, nullptr);
}

// Copies a real folder: hard links where the file system allows.
void copyFolder(const std::string& from, const std::string& to) {
    if (!sh({"cp", "-al", from, to}) && !sh({"cp", "-r", from, to}))
        throw std::runtime_error("cannot copy " + from);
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

void BM_populateThemeList(benchmark::State& state) {
    for (auto _ : state) {
        bool found = runUntilDone(ThemeManager::populateThemeList());
        benchmark::DoNotOptimize(found);
    }
    if (ThemeManager::GTKThemeList.size() != kThemes) state.SkipWithError("wrong number of themes");
}

void BM_findThemes(benchmark::State& state) {
    const CommandRunner runner(CommandOptions{.echo = false});
    for (auto _ : state) {
        auto out = runUntilDone(runner.text({"find", benchHome + "/.themes", ThemeManager::systemThemesDir,
                                             "-mindepth", "1", "-maxdepth", "2", "-type", "d"}));
        benchmark::DoNotOptimize(out);
    }
}

void BM_populateIconList(benchmark::State& state) {
    for (auto _ : state) {
        bool found = runUntilDone(ThemeManager::populateIconList());
        benchmark::DoNotOptimize(found);
    }
    if (ThemeManager::iconList.size() != kIcons) state.SkipWithError("wrong number of icon themes");
}

void BM_findIcons(benchmark::State& state) {
    const CommandRunner runner(CommandOptions{.echo = false});
    for (auto _ : state) {
        auto out = runUntilDone(runner.text({"find", benchHome + "/.icons", benchHome + "/.local/share/icons",
                                             "-mindepth", "1", "-maxdepth", "1", "-type", "d"}));
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_populateThemeList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_findThemes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_populateIconList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_findIcons)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times; // per iteration, in the run's unit
    std::vector<std::string> errors;     // a wrong count, say
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred) errors.push_back(r.run_name.function_name + ": " + r.error_message);
            else if (r.run_type == Run::RT_Iteration) times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            kThemes = 30;
            kIcons = 10;
        } else {
            args.push_back(argv[i]);
        }
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    gchar* dir = g_dir_make_tmp("torvia-bench-XXXXXX", nullptr);
    benchHome = dir;
    g_free(dir);
    int rc = 0;
    try {
        makeInventory(benchHome);
        SystemInfo::homeDir = benchHome;
        ThemeManager::systemThemesDir = benchHome + "/system-themes";
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        auto ratio = [&](const char* ours, const char* find) {
            if (!reporter.times.count(ours) || !reporter.times.count(find)) return;
            const double r = reporter.times[ours] / reporter.times[find];
            std::printf("%s / %s = %.2f (goal: at most 2)\n", ours, find, r);
        };
        ratio("BM_populateThemeList", "BM_findThemes");
        ratio("BM_populateIconList", "BM_findIcons");
        for (const auto& e : reporter.errors) {
            std::printf("failed: %s\n", e.c_str());
            rc = 1;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        rc = 1;
    }
    try {
        FileIO::removeTree(benchHome);
    } catch (...) {}
    benchmark::Shutdown();
    return rc;
}
