// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/BackUpRunner.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/JsonText.hpp"
#include "core/Text.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "platform/ArchiveAudit.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/ExternalJson.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "platform/Worker.hpp"

#include <glib.h>

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

namespace torvia {

using nlohmann::ordered_json;

bool ConfigBusy::held_ = false;

ConfigBusy::Hold::Hold() {
    if (held_) throw Refused();
    held_ = true;
}

ConfigBusy::Hold::~Hold() { held_ = false; }

std::string BackupJob::workDir() const { return ConfigArchive::workDir(home); }

namespace {

// The zip program writes here first; the staged archive and the backup
// folder's "config.zip" are only ever replaced by a complete archive.
constexpr const char* kPartialZip = "config-partial.zip";

// Saved folders may be big: the apply takes archives of up to 4 GiB.
constexpr std::uint64_t kMostSaved = std::uint64_t{4} << 30;

// How a saved folder is staged. The staging copy is only read by zip and
// then removed, so its files are hard links to the originals where the file
// system allows (nothing ever writes into them). Links between the saved
// folder's own entries stay links; a link out of it is saved as the file or
// folder it points to when that lies in the system's or the user's theme
// and icon folders, and is otherwise left out and listed. The backup folder,
// the archives being written and the work folder that stages them are never
// saved.
TreeCopyOptions stagingOptions(const std::string& home, const std::string& backupLocation, const std::string& workDir) {
    TreeCopyOptions o;
    o.hardLinks = true;
    o.skipAtomicTemps = true;
    o.maxBytes = kMostSaved;
    for (const char* mine : {"/.themes", "/.icons", "/.local/share/themes", "/.local/share/icons"})
        o.allowedRoots.push_back(home + mine);
    o.topLinkRoots = {home};
    o.exclude = {workDir, workDir + "/" + kPartialZip, workDir + "/config.zip"};
    if (!backupLocation.empty()) {
        o.exclude.push_back(backupLocation + "/config.zip");
        o.exclude.push_back(backupLocation);
    }
    return o;
}

Task<void> saveFolders(std::string dir, std::vector<std::string> sources, TreeCopyOptions options,
                       std::vector<std::string>* leftOut) {
    const std::string staging = dir + "/bckup";
    for (const std::string& source : sources) {
        if (!FileIO::isDir(source)) continue;
        // The backup folder itself when it is the saved folder: only its
        // archives stay out.
        TreeCopyOptions forThis = options;
        forThis.exclude.erase(std::remove_if(forThis.exclude.begin(), forThis.exclude.end(),
                                             [&](const std::string& e) {
                                                 return FileIO::isDir(e) &&
                                                        FileIO::canonical(e) == FileIO::canonical(source);
                                             }),
                              forThis.exclude.end());
        const std::string copy = staging + "/" + FileIO::baseName(source);
        TreeCopyResult r = co_await TreeCopy::copy(source, copy, forThis);
        TreeCopy::printLeftOut("Backup", r);
        if (leftOut) leftOut->insert(leftOut->end(), r.leftOut.begin(), r.leftOut.end());
    }
}

Task<void> saveFolders(std::string dir, std::vector<std::string> sources, std::string home) {
    co_await saveFolders(dir, std::move(sources), stagingOptions(home, {}, dir), nullptr);
}

Task<void> saveFolders(BackupJob& job, std::vector<std::string> sources) {
    co_await saveFolders(job.workDir(), std::move(sources), stagingOptions(job.home, job.backupLocation, job.workDir()),
                         &job.leftOut);
}

// What the apply's check would refuse in the staging folder, as zip will
// store it. A walked folder cannot hold absolute paths, "..", a name twice
// or entries below a link, and the tree copy that staged it made every link
// a relative one that stays inside its own saved folder (it checked each
// one), so only names holding a backslash are left to refuse (zip leaves
// special files out).
std::optional<std::string> stagingProblem(std::string workDir) {
    std::vector<ArchiveEntry> entries = {{"bckup", ArchiveEntry::Kind::Dir, 0, {}}};
    const std::string staging = workDir + "/bckup";
    FileIO::walkTree(staging, [&](const std::string& path, FileIO::TreeKind kind) {
        if (path.find('\\') == std::string::npos) return;
        if (kind == FileIO::TreeKind::Link)
            entries.push_back(
                {"bckup/" + path, ArchiveEntry::Kind::Symlink, 0, FileIO::linkTarget(staging + "/" + path)});
        else
            entries.push_back({"bckup/" + path,
                               kind == FileIO::TreeKind::Dir ? ArchiveEntry::Kind::Dir : ArchiveEntry::Kind::File,
                               0,
                               {}});
    });
    return ArchiveAudit::findProblem(entries, ConfigArchive::entryRules());
}

// The check of the staging folder, run on a worker while zip runs.
struct PendingCheck {
    bool done = false;
    std::optional<std::string> problem;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    struct Wait {
        std::shared_ptr<PendingCheck> p;
        bool await_ready() const noexcept { return p->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { p->waiter = h; }
        void await_resume() const noexcept {}
    };
};

Task<void> checkStaging(std::shared_ptr<PendingCheck> pending, std::string workDir) {
    try {
        pending->problem = co_await Worker::run(&stagingProblem, std::move(workDir));
    } catch (...) {
        pending->error = std::current_exception();
    }
    pending->done = true;
    if (auto waiter = std::exchange(pending->waiter, {})) waiter.resume();
}

// Moves a finished staging folder aside and removes it without waiting: the
// next backup or apply finds no "bckup" left.
void dropStaging(const std::string& workDir) {
    const std::string staging = workDir + "/bckup";
    const std::string aside = workDir + "/.bckup-" + std::to_string(g_get_real_time());
    try {
        FileIO::rename(staging, aside);
    } catch (const FileError& e) {
        std::cout << e.what() << std::endl;
        spawn(CommandRunner().removeTree(staging), "removing the staging folder");
        return;
    }
    spawn(CommandRunner().removeTree(aside), "removing the staging folder");
}

std::vector<std::string> themeSources(const std::string& home) {
    return {home + "/.themes", home + "/.local/share/themes"};
}
std::vector<std::string> iconSources(const std::string& home) {
    return {home + "/.icons", home + "/.local/share/icons"};
}
std::vector<std::string> packSources(const std::string& home) { return {home + "/KX"}; }

Task<std::string> answer(GnomeCmd::Argv argv) {
    CommandResult r = co_await GnomeCmd::runner().run(std::move(argv));
    co_return GnomeCmd::readName(r.out);
}

// A file cp may read: a regular file or a link to one (a FIFO would block
// the copy for ever).
bool copyable(const std::string& path) {
    try {
        FileIO::requireRegularFile(path, std::numeric_limits<std::size_t>::max());
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// The text after "State:" up to the line's end, trimmed.
std::string stateOf(const std::string& info) {
    auto pos = info.find("State");
    if (pos == std::string::npos) return {};
    auto colon = info.find("State:", pos);
    if (colon == std::string::npos) return {};
    colon += 6;
    auto end = info.find('\n', colon);
    return text::trim(info.substr(colon, end == std::string::npos ? std::string::npos : end - colon));
}

} // namespace

Task<void> BackUpRunner::prepare(BackupJob& job) {
    job.conf = ordered_json::object();
    FileIO::removeFile(job.workDir() + "/" + kPartialZip);
    if (job.backupLocation.empty()) throw FileError("No backup folder is set");
    FileIO::makeDirs(job.backupLocation);
    co_return;
}

Task<void> BackUpRunner::startStaging(BackupJob& job, const ordered_json& selection) {
    job.conf["avail"] = selection;
    const std::string staging = job.workDir() + "/bckup";
    co_await CommandRunner().removeTree(staging);
    FileIO::makeDirs(staging);
}

Task<void> BackUpRunner::backUpParts(BackupJob& job, const ordered_json& selection, Progress progress) {
    const std::string dir = job.workDir();
    std::size_t i = 0;
    const std::size_t n = selection.size();
    for (const auto& [key, value] : selection.items()) {
        if (progress) progress(i, n);
        ++i;
        const bool on = JsonText::isTrue(value);
        if (key == "wal") {
            co_await backupWal(job, on);
            continue;
        }
        if (!on) continue;
        if (key == "theme") co_await saveFolders(job, themeSources(job.home));
        else if (key == "icon") co_await saveFolders(job, iconSources(job.home));
        else if (key == "kx+") co_await saveFolders(job, packSources(job.home));
        else if (key == "exts") co_await extBackup(job);
    }
    co_await miscBackUP(job);
}

Task<void> BackUpRunner::backupTheme(std::string dir, std::string home) {
    co_await saveFolders(dir, themeSources(home), home);
}

Task<void> BackUpRunner::backupIco(std::string dir, std::string home) {
    co_await saveFolders(dir, iconSources(home), home);
}

Task<void> BackUpRunner::backupAt(std::string dir, std::string home) {
    co_await saveFolders(dir, packSources(home), home);
}

Task<void> BackUpRunner::extBackup(BackupJob& job) {
    std::vector<std::string> uuids = co_await GnomeCmd::runner().lines(GnomeCmd::listExtensions());
    if (uuids.empty()) uuids.emplace_back();
    job.conf["extsRUN"] = ordered_json::array();
    ordered_json kept = ordered_json::array();
    const bool enabledOnly = JsonText::isTrue(job.settings, "instEnabledExts");
    for (const std::string& uuid : uuids) {
        if (enabledOnly) {
            CommandResult info = co_await GnomeCmd::runner().run(GnomeCmd::extensionInfo(uuid));
            std::string all;
            for (const auto& line : info.lines()) all += line + "\n";
            const std::string state = stateOf(all);
            if (state != "ENABLED" && state != "ACTIVE") continue;
        }
        kept.push_back(uuid);
    }
    job.conf["exts"] = std::move(kept);
}

Task<void> BackUpRunner::backupWal(BackupJob& job, bool album) {
    const std::string light = GnomeCmd::readPath(co_await GnomeCmd::runner().text(GnomeCmd::getPictureUri()));
    const std::string dark = GnomeCmd::readPath(co_await GnomeCmd::runner().text(GnomeCmd::getPictureUriDark()));
    const std::string staging = job.workDir() + "/bckup";
    const std::string lightDir = FileIO::parent(light), darkDir = FileIO::parent(dark);
    FileIO::makeDirs(staging + "/wal0");
    if (lightDir != darkDir) FileIO::makeDirs(staging + "/wal1");

    if (album) {
        const std::string folders[2] = {lightDir, darkDir};
        for (int index = 0; index < 2; ++index) {
            if (index == 1 && lightDir == darkDir) break;
            if (!FileIO::isDir(folders[index])) continue;
            for (const DirEntry& e : FileIO::list(folders[index])) {
                if (!ConfigArchive::isPictureName(e.name) || !copyable(e.path)) continue;
                std::vector<std::string> argv = {"cp", "--", e.path, staging + "/wal" + std::to_string(index)};
                co_await CommandRunner().run(std::move(argv));
            }
        }
    } else {
        // A wallpaper file that is gone is left out rather than failing the
        // whole backup.
        const std::pair<std::string, std::string> copies[2] = {{light, staging + "/wal0"}, {dark, staging + "/wal1"}};
        for (const auto& [file, target] : copies) {
            std::vector<std::string> argv = {"cp", "--", file, target};
            if (copyable(file)) co_await CommandRunner().run(std::move(argv));
            else std::cout << "Not saving the wallpaper \"" << file << "\": no such file" << std::endl;
        }
    }
    job.conf["walLight"] = ConfigArchive::homeToTilde(light, job.home);
    job.conf["walDark"] = ConfigArchive::homeToTilde(dark, job.home);
}

Task<void> BackUpRunner::miscBackUP(BackupJob& job) {
    const std::string dir = job.workDir();
    const std::string staging = dir + "/bckup";
    std::vector<std::string> gtk4 = {job.home + "/.config/gtk-4.0"};
    co_await saveFolders(job, std::move(gtk4));

    // The settings document as it lies on disk once pending writes are done.
    co_await AppData::settled();
    const std::string dataFile = job.home + "/.RuoData/Torvia/data.json";
    const std::string settingsText = co_await FileIO::readText(dataFile);
    job.conf["appdata"] = ExternalJson::parseObject<ordered_json>(settingsText, "The settings file " + dataFile);
    job.conf["appliedGTK3"] = co_await answer(GnomeCmd::getGtkTheme());
    job.conf["appliedIcon"] = co_await answer(GnomeCmd::getIconTheme());
    job.conf["appliedSHELL"] = co_await answer(GnomeCmd::readShellTheme());

    co_await FileIO::writeText(staging + "/" + ConfigArchive::descriptorName,
                               ConfigArchive::encodeDescriptor(job.conf));

    const std::string partial = dir + "/" + kPartialZip;
    FileIO::removeFile(partial);
    const bool smaller = JsonText::isTrue(job.settings, "smallerConfig");
    CommandRunner inWorkDir(CommandOptions{.workingDir = dir});
    // The staging folder is checked while zip runs: a backup never delivers
    // an archive that the apply would refuse.
    auto pending = std::make_shared<PendingCheck>();
    spawn(checkStaging(pending, dir), "checking the staging folder");
    std::exception_ptr zipFailure;
    try {
        std::vector<std::string> argv = {"zip", "-r", "-y", "-q", smaller ? "-9" : "-1", kPartialZip, "bckup"};
        co_await inWorkDir.run(std::move(argv));
    } catch (...) {
        zipFailure = std::current_exception();
    }
    // Named: this compiler destroys a braced temporary inside a co_await twice.
    PendingCheck::Wait checked{pending};
    co_await checked;
    if (zipFailure || pending->error || pending->problem) {
        FileIO::removeFile(partial);
        if (zipFailure) std::rethrow_exception(zipFailure);
        if (pending->error) std::rethrow_exception(pending->error);
        throw std::runtime_error("The new config.zip could not be applied again, so it was not saved: " +
                                 *pending->problem);
    }
    // The staged archive stays in the work folder; the backup folder gets
    // its own copy unless it is the work folder. The staging folder goes
    // once the archive is on disk (or its delivery failed): the removal's
    // own writes would join the archive's flush.
    const std::string staged = ConfigArchive::stagedZip(job.home);
    const bool here = FileIO::canonical(job.backupLocation) == FileIO::canonical(dir);
    std::exception_ptr deliveryFailure;
    try {
        if (!here) co_await FileIO::copyReplacing(partial, job.backupLocation + "/config.zip");
        co_await FileIO::commitRename(partial, staged);
    } catch (...) {
        deliveryFailure = std::current_exception();
    }
    dropStaging(dir);
    if (deliveryFailure) std::rethrow_exception(deliveryFailure);
}

Task<void> BackUpRunner::run(std::string home, ordered_json selection, std::string folder) {
    ConfigBusy::Hold busy;
    BackupJob job{.home = std::move(home), .backupLocation = std::move(folder), .settings = ordered_json::object()};
    if (!selection.is_object() || selection.empty()) selection = ConfigArchive::defaultSelection();
    co_await prepare(job);
    co_await startStaging(job, selection);
    co_await backUpParts(job, selection);
}

std::string BackUpRunner::backupTime(const std::tm& t) {
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d:%02d", t.tm_hour, t.tm_min);
    return std::to_string(t.tm_mday) + "-" + std::to_string(t.tm_mon + 1) + "-" + std::to_string(t.tm_year + 1900) +
           " at " + hm;
}

std::tm BackUpRunner::localNow() {
    std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

} // namespace torvia
