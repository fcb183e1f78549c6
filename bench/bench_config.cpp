// SPDX-License-Identifier: GPL-3.0-or-later
// The backup of a whole look into config.zip against a plain
// "zip -r -y -q -1" of the same folders, measured in the same run.
//
// The look is made of the machine's own theme and icon folders (copied into
// a temporary home, hard-linked where the file system allows) up to about
// 200 MB, and the GNOME wallpapers as the album. The backup is the runner's
// whole sequence as the Config tab starts it: copies into the staging
// folder, the descriptor, zip, the check of the new archive, and its
// delivery into a backup folder, flushed to disk. The two run in turn
// (A B A B ...), the plain zip once the backup's staging folder, removed in
// the background, is gone; medians, and where the backup's time goes by
// step. What was timed is checked: the archive holds the look's files and
// links under the same names, less what the copy left out and named. A
// missed goal fails the run.
// Runs inside a private desktop session (tests/harness/in-desktop-session.sh).
//   bench-config [--quick]
#include "InTurn.hpp"
#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "platform/ArchiveAudit.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <glib.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

using namespace torvia;
namespace fs = std::filesystem;

namespace {

bool quiet(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gint status = -1;
    const bool ran = g_spawn_sync(cwd.empty() ? nullptr : cwd.c_str(), args.data(), nullptr, G_SPAWN_SEARCH_PATH,
                                  nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

// Bytes of the regular files below a folder, links not followed.
std::uintmax_t treeBytes(const fs::path& dir) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) total += it->file_size(ec);
    return total;
}

// Copies folders of `root` into `target` until about `budget` bytes are in.
std::uintmax_t fill(const std::string& root, const std::string& target, std::uintmax_t budget) {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    std::uintmax_t total = 0;
    FileIO::makeDirs(target);
    for (const auto& f : folders) {
        if (total >= budget) break;
        const std::uintmax_t bytes = treeBytes(f);
        if (bytes == 0 || total + bytes > budget * 5 / 4) continue;
        const std::string to = target + "/" + f.filename().string();
        if (!quiet({"cp", "-al", f.string(), to}) && !quiet({"cp", "-a", f.string(), to})) continue;
        total += bytes;
    }
    return total;
}

// CPU time (user and system) of this process and its finished children.
double cpuMs() {
    double ms = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    }
    return ms;
}

struct Timing {
    double wallMs;
    double cpuMs;
};

Timing timed(const std::function<void()>& fn) {
    const gint64 t0 = g_get_monotonic_time();
    const double c0 = cpuMs();
    fn();
    return {(g_get_monotonic_time() - t0) / 1000.0, cpuMs() - c0};
}

// The medians of the runs' wall and CPU times.
Timing median(const std::vector<Timing>& runs) {
    std::vector<double> wall, cpu;
    for (const auto& r : runs) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
    }
    return {bench::median(wall), bench::median(cpu)};
}

// When each command the backup ran was echoed ("$ argv..."), read from the
// program's own output, which goes nowhere else.
class Echoes : public std::streambuf {
public:
    std::vector<std::pair<double, std::string>> marks;

protected:
    int overflow(int c) override {
        if (c == '\n') {
            if (line_.rfind("$ ", 0) == 0) marks.emplace_back(g_get_monotonic_time() / 1000.0, line_);
            line_.clear();
        } else if (c != traits_type::eof()) {
            line_ += char(c);
        }
        return c;
    }

private:
    std::string line_;
};

// The steps of one backup, in ms, from the echoes of the commands that open
// them: staging (the folder made afresh, the saved folders copied), the
// wallpapers (their reads and copies), the descriptor (the settings' reads),
// zip (with the check of the staging folder beside it) and the delivery
// (the staging folder put aside, the archive flushed and put in place).
constexpr const char* kSteps[] = {"staging", "wallpapers", "descriptor", "zip", "delivery"};
constexpr std::size_t kStepCount = std::size(kSteps);
using Steps = std::array<double, kStepCount>;

Steps steps(const std::vector<std::pair<double, std::string>>& marks, double t0, double t1) {
    auto first = [&](const char* start) {
        for (const auto& [t, line] : marks)
            if (line.rfind(start, 0) == 0) return t;
        return t1;
    };
    double last = t1;
    for (const auto& [t, line] : marks)
        if (line.rfind("$ rm ", 0) == 0) last = t;
    const double at[] = {t0,
                         first("$ gsettings get org.gnome.desktop.background picture-uri"),
                         first("$ gsettings get org.gnome.desktop.interface gtk-theme"),
                         first("$ zip "),
                         last,
                         t1};
    Steps out{};
    for (std::size_t i = 0; i < kStepCount; ++i) out[i] = at[i + 1] - at[i];
    return out;
}

// The names of an archive's files and links (not its folders).
std::set<std::string> memberNames(const std::string& archive) {
    std::set<std::string> names;
    for (const auto& e : ArchiveAudit::listSync(archive))
        if (e.kind != ArchiveEntry::Kind::Dir) names.insert(e.path);
    return names;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::uintmax_t budget = (quick ? 20u : 200u) << 20;
    const int rounds = quick ? 1 : 5;

    gchar* dir = g_dir_make_tmp("torvia-bench-config-XXXXXX", nullptr);
    const std::string home = dir;
    g_free(dir);
    SystemInfo::homeDir = home;

    std::uintmax_t bytes = fill("/usr/share/themes", home + "/.themes", budget / 2);
    bytes += fill("/usr/share/icons", home + "/.icons", budget - bytes);
    const std::string walls = home + "/Pictures/Walls";
    FileIO::makeDirs(walls);
    std::string light;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/share/backgrounds/gnome", ec)) {
        if (!e.is_regular_file(ec) || !ConfigArchive::isPictureName(e.path().filename().string())) continue;
        fs::copy_file(e.path(), walls + "/" + e.path().filename().string(), ec);
        if (light.empty()) light = walls + "/" + e.path().filename().string();
        bytes += e.file_size(ec);
    }
    if (light.empty()) {
        light = walls + "/plain.svg";
        FileIO::writeTextSync(light, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    }
    FileIO::makeDirs(home + "/.RuoData/Torvia");
    FileIO::writeTextSync(home + "/.RuoData/Torvia/data.json", "{}");
    quiet(GnomeCmd::setPictureUri(light));
    quiet(GnomeCmd::setPictureUriDark(light));

    // Extensions need GNOME Shell, which this session has not.
    nlohmann::ordered_json parts = {{"theme", true}, {"icon", true}, {"kx+", true}, {"wal", true}};
    const std::string backups = home + "/Backups";
    const std::string work = home + "/.RuoData/Torvia";
    bool ok = true;
    Echoes echoes;
    std::streambuf* const shown = std::cout.rdbuf(&echoes);
    std::vector<Steps> stepRuns;
    std::vector<std::string> leftOut;
    auto backUp = [&] {
        echoes.marks.clear();
        const double t0 = g_get_monotonic_time() / 1000.0;
        try {
            BackupJob job{.home = home, .backupLocation = backups};
            runUntilDone(BackUpRunner::prepare(job));
            runUntilDone(BackUpRunner::startStaging(job, parts));
            runUntilDone(BackUpRunner::backUpParts(job, parts));
            leftOut = job.leftOut;
        } catch (const std::exception& e) {
            std::printf("backup failed: %s\n", e.what());
            ok = false;
        }
        stepRuns.push_back(steps(echoes.marks, t0, g_get_monotonic_time() / 1000.0));
    };
    // The staging folder, put aside, is removed in the background after the
    // backup; the other side waits for that, untimed, so it does not share
    // the machine with it.
    auto removed = [&] {
        for (;;) {
            bool aside = false;
            for (const auto& e : fs::directory_iterator(work, ec))
                aside = aside || e.path().filename().string().rfind(".bckup-", 0) == 0;
            if (!aside) return;
            while (g_main_context_iteration(nullptr, FALSE)) {}
            g_usleep(10000);
        }
    };
    // The same folders, zipped as they lie.
    auto zipAsTheyLie = [&] {
        fs::remove(home + "/plain.zip", ec);
        ok = quiet({"zip", "-r", "-y", "-q", "-1", "plain.zip", ".themes", ".icons", "Pictures/Walls"}, home) && ok;
    };
    // In turn, so both sides meet the same load of the machine.
    std::vector<Timing> backupRuns, plainRuns;
    for (int i = 0; i < rounds; ++i) {
        backupRuns.push_back(timed(backUp));
        removed();
        plainRuns.push_back(timed(zipAsTheyLie));
    }
    std::cout.rdbuf(shown);
    const Timing backup = median(backupRuns), plain = median(plainRuns);

    // What was timed: the archive holds every file and link of the look
    // under the same names (below "bckup", the album in "wal0"), less what
    // the copy left out and named, and the descriptor.
    std::set<std::string> made, expected;
    try {
        made = memberNames(backups + "/config.zip");
        for (const std::string& name : memberNames(home + "/plain.zip")) {
            const std::string walls = "Pictures/Walls/";
            expected.insert("bckup/" + (name.rfind(walls, 0) == 0 ? "wal0/" + name.substr(walls.size()) : name));
        }
    } catch (const std::exception& e) {
        std::printf("cannot list the archives: %s\n", e.what());
        ok = false;
    }
    const std::size_t plainNames = expected.size();
    for (const std::string& line : leftOut) {
        const std::string path = line.substr(0, line.find(": "));
        if (path.rfind(home + "/", 0) == 0) expected.erase("bckup/" + path.substr(home.size() + 1));
    }
    expected.insert("bckup/" + std::string(ConfigArchive::descriptorName));
    const bool same = ok && made == expected;

    std::printf("look: %.0f MB, %zu files and links, %zu left out of the backup and named\n", bytes / 1048576.0,
                plainNames, leftOut.size());
    const std::string load = FileIO::readTextSync("/proc/loadavg");
    std::printf("machine: load average %s (1, 5, 15 min)\n",
                load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1)).c_str());
    std::printf("                          wall ms    CPU ms   (medians of %d runs in turn)\n", rounds);
    std::printf("backup into config.zip   %8.0f  %8.0f\n", backup.wallMs, backup.cpuMs);
    std::printf("zip -r of the same tree  %8.0f  %8.0f\n", plain.wallMs, plain.cpuMs);
    const double ratio = backup.wallMs / plain.wallMs;
    std::printf("ratio backup / zip -r    %8.2f  %8.2f (goal: wall time at most 1.10)\n", ratio,
                backup.cpuMs / plain.cpuMs);
    std::printf("  where the backup's time goes (median ms):");
    for (std::size_t i = 0; i < kStepCount; ++i) {
        std::vector<double> v;
        for (const Steps& s : stepRuns) v.push_back(s[i]);
        std::printf(" %s %.0f%s", kSteps[i], bench::median(v), i + 1 < kStepCount ? "," : "\n");
    }
    quiet({"rm", "-rf", home});
    if (!same) {
        std::size_t missing = 0, extra = 0;
        for (const auto& n : expected) missing += made.count(n) == 0;
        for (const auto& n : made) extra += expected.count(n) == 0;
        std::printf("sanity check failed: config.zip lacks %zu of the look's names and holds %zu others\n", missing,
                    extra);
        for (const auto& n : expected)
            if (!made.count(n)) {
                std::printf("  first missing: %s\n", n.c_str());
                break;
            }
        for (const auto& n : made)
            if (!expected.count(n)) {
                std::printf("  first other: %s\n", n.c_str());
                break;
            }
        return 1;
    }
    if (!quick && ratio > 1.10) {
        std::printf("goal missed\n");
        return 1;
    }
    return 0;
}
