// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SplashSequence.hpp"

#include "core/AppData.hpp"
#include "core/InstallFolder.hpp"
#include "core/JsonNumber.hpp"
#include "core/SettingsKeys.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/nverspage/NVersPage.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include <glib.h>

#include <iostream>

namespace torvia {

// The folder an installed copy lives in, under the user's home; fetchCode runs the installer when
// nothing exists at this path.
std::string SplashSequence::installedProgramPath() { return InstallFolder::program(SystemInfo::homeDir); }

bool SplashSequence::consumeSkip() {
    auto& doc = AppData::DataFile;
    auto it = doc.find(keys::lastVersSkipped);
    if (it == doc.end() || !it->is_object() || it->empty()) return false;
    auto first = it->begin();
    if (!first->is_number_integer()) return false;
    // A count beyond what an integer holds is over 5 all the same.
    const auto count = JsonNumber::integer<long long>(*first);
    // A count of 5 passes and is stored as 6, so the next call returns false. A missing entry, a
    // non-object, an empty object or a non-integer first value returns false and leaves the
    // document untouched.
    if (!count || *count > 5) return false;
    *first = *count + 1;
    return true;
}

std::optional<std::string> SplashSequence::installerScript(const std::string& programFolder) {
    if (programFolder.empty()) return std::nullopt;
    const std::string script = programFolder + "/install.sh";
    // When the script fails this test, nothing is offered, and startInstallerScript prints the
    // reason and runs nothing.
    if (!FileIO::isPrivateRegularFile(script)) return std::nullopt;
    return script;
}

namespace {

void startInstallerScript() {
    const std::string folder = FileIO::parent(FileIO::ownExecutable());
    if (!SplashSequence::installerScript(folder)) {
        std::cout << "No installer to run: " << folder << "/install.sh is missing, not a regular file of this user's, "
                  << "or writable by others." << std::endl;
        return;
    }
    // Started from the program's own folder, as the release expects.
    CommandRunner runner(CommandOptions{.workingDir = folder});
    // The run goes to spawn instead of being awaited, so the splash carries on while the installer
    // works.
    spawn(runner.run({"bash", "-c", "./install.sh"}), "install.sh");
}

void writeDataFileLater() { spawn(AppData::writeDataFile(), "writing data.json"); }

bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

// Runs the check and turns a raised check into "no answer".
Task<int> answer(std::function<Task<bool>(bool)> check, bool minCheck) {
    try {
        bool upToDate = co_await check(minCheck);
        co_return upToDate ? 1 : 0;
    } catch (const NoVersionDocument&) {
        // No version document: nothing is known to offer.
    } catch (const std::exception& e) {
        reportFailure("update check failed", e);
    }
    // 1 means up to date, 0 outdated and -1 unknown; fetchCode shows no new-version page at -1, so
    // a failed check never offers an update.
    co_return -1;
}

} // namespace

SplashHooks SplashHooks::defaults() {
    SplashHooks h;
    h.fileExists = &exists;
    h.startInstaller = &startInstallerScript;
    h.isLatestUpdate = &AppData::isLatestUpdate;
    h.showNewVersionPage = &NVersPage::open;
    h.writeDataFile = &writeDataFileLater;
    return h;
}

Task<void> SplashSequence::fetchCode(SplashHooks hooks, Liveness::Guard page) {
    if (!hooks.fileExists(installedProgramPath())) {
        hooks.startInstaller();
        if (hooks.showDependencyPage) co_await hooks.showDependencyPage();
        // The splash may be gone after any await; the guard is false then, and the rest is
        // dropped, including the main-window push.
        if (!page) co_return;
    }

    int upToDate = co_await answer(hooks.isLatestUpdate, false);
    if (!page) co_return;
    if (upToDate == 0) {
        // The release is outdated. A remaining skip lets this start through without the offer, and
        // the raised count is saved.
        if (consumeSkip()) {
            hooks.writeDataFile();
        } else {
            // No skip is left, so it asks again with minCheck: 1 makes the page skippable, 0 does
            // not, and -1 shows nothing.
            int skippable = co_await answer(hooks.isLatestUpdate, true);
            if (!page) co_return;
            if (skippable >= 0 && hooks.showNewVersionPage) {
                co_await hooks.showNewVersionPage(skippable == 1);
                if (!page) co_return;
            }
        }
    }
    // Reached when up to date, unknown or skipped, or after the new-version page closes.
    hooks.pushMainWindow();
}

} // namespace torvia
