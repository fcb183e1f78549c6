// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ConfigPageState.hpp"

#include "core/AppData.hpp"
#include "core/JsonText.hpp"
#include "core/SettingsKeys.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include <cmath>
#include <iostream>

namespace torvia {

using nlohmann::ordered_json;

// The work folder and the staged archive are both derived from the home folder given here.
ConfigPageState::ConfigPageState(std::function<void()> onDone, std::optional<std::string> autoBackupLoc,
                                 std::string home, Hooks hooks)
    : onDone(std::move(onDone)), autoBackupLoc(std::move(autoBackupLoc)), workDir(ConfigArchive::workDir(home)),
      stagingZip(ConfigArchive::stagedZip(home)), home_(std::move(home)), hooks_(std::move(hooks)) {
    // Hooks left empty fall back to the real background runner and the local clock.
    if (!hooks_.backgroundRun) hooks_.backgroundRun = &BackUpRunner::run;
    if (!hooks_.now) hooks_.now = &BackUpRunner::localNow;
}

// Ending on destruction saves the choices if end was not already called.
ConfigPageState::~ConfigPageState() { end(); }

// Only one page is attached at a time; attaching a new one replaces the old page's rebuild
// callback.
void ConfigPageState::attach(const void* page, std::function<void()> rebuild) {
    page_ = page;
    hooks_.rebuild = std::move(rebuild);
}

void ConfigPageState::detach(const void* page) {
    // A page that was already replaced must not clear the newer page's hook.
    if (page != page_) return;
    page_ = nullptr;
    hooks_.rebuild = nullptr;
}

void ConfigPageState::rebuild() {
    // Without an attached page, changes to the state simply wait for the next page's build.
    if (hooks_.rebuild) hooks_.rebuild();
}

void ConfigPageState::start() {
    auto stored = AppData::DataFile.find(keys::confData);
    // Saved choices are used only outside create mode, and only when they form a non-empty object;
    // otherwise the archive's default selection applies. Create mode always uses the defaults.
    if (!createConfigMode() && stored != AppData::DataFile.end() && stored->is_object() && !stored->empty())
        backupChoices = *stored;
    else backupChoices = ConfigArchive::defaultSelection();
    spawn(checkifActive(), "backup location check");
}

void ConfigPageState::end() {
    // Revoked on every call, so running tasks stop updating this state even when nothing is saved.
    live_.revoke();
    // The choices are saved once, and never in create-config mode.
    if (ended_ || createConfigMode()) return;
    ended_ = true;
    AppData::DataFile[keys::confData] = backupChoices;
    spawn(AppData::writeDataFile(), "writing the settings");
}

bool ConfigPageState::showsProgress() const {
    // True during this state's own backup or while the window's flag says a background backup
    // runs.
    return isBackingUp || (hooks_.bgBackupRunning && hooks_.bgBackupRunning());
}

bool ConfigPageState::partOn(const std::string& key) const {
    // A part missing from the choices counts as on only for "theme".
    if (!backupChoices.contains(key)) return key == "theme";
    return JsonText::isTrue(backupChoices, key);
}

void ConfigPageState::flipPart(const std::string& key) {
    // A missing "theme" is first set to true, matching partOn, so the flip turns it off: missing,
    // shown on, set true, flipped to false.
    if (key == "theme" && !backupChoices.contains(key)) backupChoices[key] = true;
    backupChoices[key] = !JsonText::isTrue(backupChoices, key);
    rebuild();
}

bool ConfigPageState::settingOn(const std::string& key) { return AppData::boolSetting(key); }

void ConfigPageState::flipSetting(const std::string& key) {
    const bool was = settingOn(key);
    // Changes the settings in memory only; they reach disk with the next write of the settings
    // file.
    AppData::DataFile[key] = !was;
    rebuild();
}

void ConfigPageState::toggleExtOptions() {
    showExtOptions = !showExtOptions;
    rebuild();
}

std::string ConfigPageState::locationText() {
    auto it = AppData::DataFile.find(keys::backUPLoc);
    return std::string("Update Location : ") +
           (it != AppData::DataFile.end() && it->is_string() ? it->get<std::string>() : "null");
}

std::string ConfigPageState::lastUpdatedText() {
    return "last updated : " + AppData::textSetting(keys::lastBackUp, "never");
}

namespace {

void stampLastBackUp(const std::function<std::tm()>& now) {
    // The time is formatted by the runner from the hook's clock, and the settings are written at
    // once.
    AppData::DataFile[keys::lastBackUp] = BackUpRunner::backupTime(now());
    spawn(AppData::writeDataFile(), "writing the settings");
}

} // namespace

Task<void> ConfigPageState::checkifActive() {
    // In create-config mode the location check is the whole backup.
    if (createConfigMode()) {
        co_await createConfig();
        co_return;
    }
    auto alive = live_.guard();
    auto loc = AppData::DataFile.find(keys::backUPLoc);
    bool active = false;
    // A missing or empty folder setting leaves the folder unreachable without a report; otherwise
    // the folder counts as reachable once making its directories succeeds.
    if (loc != AppData::DataFile.end() && loc->is_string() && !loc->get<std::string>().empty()) {
        try {
            FileIO::makeDirs(loc->get<std::string>());
            active = true;
        } catch (const std::exception& e) {
            reportFailure("The backup folder is not reachable", e);
        }
    }
    // A state ended during the check is left as it was.
    if (!alive) co_return;
    isLocActive = active;
    rebuild();
}

Task<void> ConfigPageState::createConfig() {
    // Only called in create mode, where autoBackupLoc is set. Every newline is stripped:
    // "/mnt/b\n" becomes "/mnt/b".
    std::string location = *autoBackupLoc;
    for (auto pos = location.find('\n'); pos != std::string::npos; pos = location.find('\n', pos))
        location.erase(pos, 1);
    AppData::DataFile[keys::backUPLoc] = location;
    isLocActive = true;
    isBackingUp = true;
    // The app is marked busy for the run and released after it, even when the backup throws.
    if (hooks_.setAppBusy) hooks_.setAppBusy(true);
    try {
        if (!co_await runBackUp(location))
            std::cout << "The backup folder " << location << " is not reachable" << std::endl;
    } catch (const std::exception& e) {
        reportFailure("The backup failed", e);
    }
    isBackingUp = false;
    if (hooks_.setAppBusy) hooks_.setAppBusy(false);
    if (onDone) onDone();
    // Closing the program ends create-config mode once the backup is over.
    if (hooks_.closeApp) co_await hooks_.closeApp();
}

Task<bool> ConfigPageState::runBackUp(std::string location) {
    auto alive = live_.guard();
    auto now = hooks_.now;
    // Held for the whole run; runBackupPressed refuses a new backup while ConfigBusy reports one
    // running.
    ConfigBusy::Hold busy;
    BackupJob job{.home = home_, .backupLocation = std::move(location), .settings = AppData::DataFile};
    try {
        // A folder that cannot be prepared marks the location unreachable and reports false,
        // before any progress is shown.
        co_await BackUpRunner::prepare(job);
    } catch (const std::exception& e) {
        reportFailure("The backup folder is not reachable", e);
        if (alive) {
            isLocActive = false;
            rebuild();
        }
        co_return false;
    }
    // Ignored once the state ended. A share of 0.375 rounds to 38 and shows "backing up - 38%".
    auto show = [this, alive](double share) {
        if (!alive) return;
        progress = share;
        progressText = "backing up - " + std::to_string(static_cast<int>(std::lround(share * 100))) + "%";
        rebuild();
    };
    // The descriptor saves data.json as it lies on disk: the settings changed
    // on this page go there first.
    spawn(AppData::writeDataFile(), "writing the settings");
    show(0);
    // A copy, so parts flipped during the run do not change this backup.
    const ordered_json selection = backupChoices;
    co_await BackUpRunner::startStaging(job, selection);
    // Named: a capturing lambda made inside a co_await expression is
    // destroyed twice by this compiler.
    BackUpRunner::Progress onPart = [show](std::size_t i, std::size_t n) {
        // No parts to back up shows 0 rather than dividing by zero.
        show(n ? static_cast<double>(i) / static_cast<double>(n) : 0);
    };
    co_await BackUpRunner::backUpParts(job, selection, onPart);
    // Stamped once the archive is in place, never for a failed backup.
    stampLastBackUp(now);
    // An ended state still gets the stamp but no "Done" display.
    if (!alive) co_return true;
    progress = 1;
    progressText = "Done! File saved successfully.";
    rebuild();
    // "Done" stays visible for the hook's hold time, then the progress goes back to 0.
    co_await sleepMs(hooks_.doneHold);
    if (alive) progress = 0;
    co_return true;
}

Task<void> ConfigPageState::runBackupPressed() {
    auto alive = live_.guard();
    // With an unreachable folder the button only checks the folder again.
    if (!isLocActive) {
        co_await checkifActive();
        co_return;
    }
    // Only one backup at a time; the refusal shows as an error message.
    if (ConfigBusy::running()) {
        if (hooks_.message) hooks_.message("Error", ConfigBusy::refusal);
        co_return;
    }
    const std::string location = AppData::textSetting(keys::backUPLoc);
    // Copies: the page may be gone when the backup ends.
    auto hooks = hooks_;
    auto done = onDone;
    // The background run uses the window-level hooks and flag, so it goes on with the page gone.
    // The host is refreshed when it starts and again when it ends.
    if (settingOn("bgUpdateBackup")) {
        if (hooks.bar) hooks.bar("Updating in background. DO NOT CLOSE THE APP!");
        if (hooks.setBgBackupRunning) hooks.setBgBackupRunning(true);
        if (done) done();
        try {
            co_await hooks.backgroundRun(home_, backupChoices, location);
            // Stamped only when the background run succeeds.
            stampLastBackUp(hooks.now);
            if (hooks.hostBar) hooks.hostBar("Backup complete!");
        } catch (const std::exception& e) {
            if (hooks.message) hooks.message("Error", e.what());
        }
        if (hooks.setBgBackupRunning) hooks.setBgBackupRunning(false);
        if (done) done();
    } else {
        // Set before the host refresh, so the rebuilt page already shows the progress column.
        isBackingUp = true;
        if (done) done();
        try {
            (void)co_await runBackUp(location);
        } catch (const std::exception& e) {
            if (hooks.message) hooks.message("Error", e.what());
        }
    }
    // Foreground or background, the busy display ends only on a live state.
    if (alive) {
        isBackingUp = false;
        rebuild();
    }
    if (hooks.setAppBusy) hooks.setAppBusy(false);
    if (done) done();
}

Task<void> ConfigPageState::setLocation(std::string folder) {
    // The new folder shows at once; the settings are written before its reachability is checked
    // again.
    auto alive = live_.guard();
    AppData::DataFile[keys::backUPLoc] = folder;
    rebuild();
    co_await AppData::writeDataFile();
    if (!alive) co_return;
    co_await checkifActive();
}

} // namespace torvia
