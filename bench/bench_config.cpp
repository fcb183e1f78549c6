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
// (A B A B ...); medians; a missed goal fails the run.
// Runs inside a private desktop session (tests/harness/in-desktop-session.sh).
//   bench-config [--quick]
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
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
    bool ok = true;
    auto backUp = [&] {
        try {
            BackupJob job{.home = home, .backupLocation = backups};
            runUntilDone(BackUpRunner::prepare(job));
            runUntilDone(BackUpRunner::startStaging(job, parts));
            runUntilDone(BackUpRunner::backUpParts(job, parts));
        } catch (const std::exception& e) {
            std::printf("backup failed: %s\n", e.what());
            ok = false;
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
        plainRuns.push_back(timed(zipAsTheyLie));
    }
    const Timing backup = median(backupRuns), plain = median(plainRuns);

    // Sanity: the archive holds every file of the look.
    std::size_t files = 0, plainFiles = 0;
    try {
        for (const auto& e : ArchiveAudit::listSync(backups + "/config.zip"))
            files += e.kind == ArchiveEntry::Kind::File;
        for (const auto& e : ArchiveAudit::listSync(home + "/plain.zip"))
            plainFiles += e.kind == ArchiveEntry::Kind::File;
    } catch (const std::exception& e) {
        std::printf("cannot list the archives: %s\n", e.what());
        ok = false;
    }
    // config.torvia, and the light wallpaper counted in "wal0" once more.
    const bool same = files >= plainFiles + 1;

    std::printf("look: %.0f MB, %zu files\n", bytes / 1048576.0, plainFiles);
    std::printf("                          wall ms    CPU ms\n");
    std::printf("backup into config.zip   %8.0f  %8.0f\n", backup.wallMs, backup.cpuMs);
    std::printf("zip -r of the same tree  %8.0f  %8.0f\n", plain.wallMs, plain.cpuMs);
    const double ratio = backup.wallMs / plain.wallMs;
    std::printf("ratio backup / zip -r    %8.2f  %8.2f (goal: wall time at most 1.10)\n", ratio,
                backup.cpuMs / plain.cpuMs);
    quiet({"rm", "-rf", home});
    if (!ok || !same) {
        std::printf("sanity check failed: %zu files in config.zip, %zu in the plain archive\n", files, plainFiles);
        return 1;
    }
    if (!quick && ratio > 1.10) {
        std::printf("goal missed\n");
        return 1;
    }
    return 0;
}
