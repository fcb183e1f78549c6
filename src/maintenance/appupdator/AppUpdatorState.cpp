// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/appupdator/AppUpdatorState.hpp"

#include "core/AppData.hpp"
#include "core/InstallFolder.hpp"
#include "platform/ArchiveExtract.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"

#include <algorithm>
#include <stdexcept>

namespace torvia {

namespace {

// An update step that failed; its text is what the page shows.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// Commands raise on a non-zero exit; a plain function, so the argument
// vector is built outside any coroutine frame.
Task<CommandResult> run(std::vector<std::string> argv, std::optional<std::string> workingDir = {}) {
    CommandOptions opts;
    opts.workingDir = std::move(workingDir);
    return CommandRunner(opts).run(std::move(argv));
}

Task<CommandResult> makeDir(const std::string& path) { return run({"mkdir", "-p", "--", path}); }
Task<CommandResult> runInstallScript(const std::string& folder) { return run({"bash", "silentInstall.sh"}, folder); }
// One entry of the old install or the new bundle into the staging folder,
// through the one tree copy: links inside the entry stay links, any other
// link is left out and named.
Task<void> copyInto(DirEntry entry, std::string folder) {
    TreeCopy::printLeftOut("Update", co_await TreeCopy::copy(entry.path, folder + "/" + entry.name));
}

Task<void> relaunchInstalled() { co_await AppData::relaunchApp(); }

// A release archive: one top folder holding every entry, links only inside it.
ExtractRules releaseRules(ExtractCaps caps) {
    ExtractRules r;
    r.format = ExtractRules::Format::Zip;
    r.oneTop = true;
    r.linkDepth = 1;
    r.caps = caps;
    return r;
}

} // namespace

AppUpdatorState::Hooks AppUpdatorState::Hooks::defaults() {
    Hooks h;
    h.relaunch = &relaunchInstalled;
    // A release archive is a few megabytes; anything near this is not one.
    h.download.maxBytes = 512ull << 20;
    return h;
}

AppUpdatorState::AppUpdatorState(std::string home, std::string link, std::string sha256, Hooks hooks)
    : home_(std::move(home)), link_(std::move(link)), sha256_(std::move(sha256)), hooks_(std::move(hooks)) {}

std::string AppUpdatorState::archivePath() const { return home_ + "/torvia.zip"; }
std::string AppUpdatorState::unpackDir() const { return home_ + "/torviaUpdate"; }
std::string AppUpdatorState::installDir() const { return InstallFolder::in(home_); }

void AppUpdatorState::step(double progress) {
    installProgress = progress;
    if (hooks_.redraw) hooks_.redraw();
}

Task<void> AppUpdatorState::downloadFile() {
    auto progress = [this](std::uint64_t received, std::optional<std::uint64_t> total) {
        lengthKnown = total.has_value();
        // The share stays below 1 until the file is complete and closed.
        if (total && *total > 0) downloadProgress = std::min(0.999, double(received) / double(*total));
        if (hooks_.redraw) hooks_.redraw();
    };
    DownloadResult got;
    try {
        got = co_await HttpDownload::toFile(link_, archivePath(), progress, hooks_.download);
    } catch (const HttpError& e) {
        if (e.kind == HttpError::Kind::Cancelled) throw Cancelled("the update's download was stopped");
        throw StepFailed(std::string("The update could not be downloaded: ") + e.what());
    } catch (const std::exception& e) {
        throw StepFailed(std::string("The update could not be downloaded: ") + e.what());
    }
    downloadProgress = 1;
    if (hooks_.redraw) hooks_.redraw();
    if (got.sha256 != sha256_) {
        FileIO::removeFile(archivePath());
        throw StepFailed("The downloaded update does not match its published checksum; nothing was installed.");
    }
}

Task<void> AppUpdatorState::start() {
    try {
        co_await downloadFile();
        co_await install();
    } catch (const Cancelled&) {
        // The page went while the archive was downloading: nothing is
        // installed, nothing failed.
        co_return;
    } catch (const std::exception& e) {
        error = e.what();
        reportFailure("Update", error);
        if (hooks_.redraw) hooks_.redraw();
        co_return;
    }
    step(1.0);
    if (hooks_.relaunch) co_await hooks_.relaunch();
}

Task<void> AppUpdatorState::install() {
    const std::string unpack = unpackDir();
    std::string top;
    try {
        if (FileIO::exists(unpack)) {
            step(0.1);
            co_await CommandRunner().removeTree(unpack);
            step(0.2);
        }
        step(0.3);
        // The one pass that checks the archive writes it, into a folder made
        // for it alone.
        try {
            (void)co_await ArchiveExtract::extract(archivePath(), unpack, releaseRules(hooks_.caps));
        } catch (const ArchiveError& e) {
            throw StepFailed(std::string("The update archive was refused: ") + e.what());
        }
        step(0.4);
        std::vector<DirEntry> entries = FileIO::list(unpack);
        if (entries.size() != 1 || !entries[0].isDir)
            throw StepFailed("The update archive must hold exactly one folder.");
        top = entries[0].path;
        step(0.5);
    } catch (const StepFailed&) {
        throw;
    } catch (const std::exception& e) {
        throw StepFailed(std::string("The update could not be unpacked: ") + e.what());
    }

    if (FileIO::exists(top + "/silentInstall.sh") && !FileIO::isDir(top + "/silentInstall.sh")) {
        // The release's own installer; the download and the unpacked folder
        // stay for it.
        try {
            co_await runInstallScript(top);
        } catch (const std::exception& e) {
            throw StepFailed(std::string("The update's install script failed: ") + e.what());
        }
        co_return;
    }
    if (!FileIO::isDir(top + "/bundle"))
        throw StepFailed("The update archive holds neither an install script nor a program bundle.");
    co_await installBundle(top + "/bundle");
    co_await CommandRunner().removeTree(unpack);
    step(0.9);
    FileIO::removeFile(archivePath());
}

Task<void> AppUpdatorState::installBundle(std::string bundle) {
    // The new program is put together beside the installed one and swapped
    // in by renames: the user's hidden files from the old folder, then the
    // bundle's files.
    const std::string dir = installDir();
    const std::string staging = FileIO::parent(dir) + "/.Torvia-update";
    const std::string retired = FileIO::parent(dir) + "/.Torvia-previous";
    try {
        co_await CommandRunner().removeTree(staging);
        co_await CommandRunner().removeTree(retired);
        co_await makeDir(staging);
        if (FileIO::isDir(dir))
            for (const DirEntry& e : FileIO::list(dir))
                if (hidden(e.name)) co_await copyInto(e, staging);
        step(0.6);
        for (const DirEntry& e : FileIO::list(bundle))
            if (!hidden(e.name)) co_await copyInto(e, staging);
        step(0.7);
        FileIO::removeFile(staging + "/install.sh");
        step(0.8);
        bool hadInstall = FileIO::exists(dir);
        if (hadInstall) FileIO::rename(dir, retired);
        try {
            FileIO::rename(staging, dir);
        } catch (...) {
            if (hadInstall) FileIO::rename(retired, dir);
            throw;
        }
    } catch (const std::exception& e) {
        std::string why = e.what();
        try {
            FileIO::removeTree(staging);
        } catch (const std::exception& e2) {
            reportFailure("Update", e2);
        }
        throw StepFailed("The update could not be installed: " + why);
    }
    co_await CommandRunner().removeTree(retired);
}

} // namespace torvia
