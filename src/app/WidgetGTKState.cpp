// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WidgetGTKState.hpp"

#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/Suggestions.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "ui/WindowWidth.hpp"

#include <iostream>

namespace torvia {

// These flags are static, so every window and every caller in the process shares one copy,
// starting on the Theme tab, not busy and narrow.
int WidgetGTKState::selectedTab = 0;
bool WidgetGTKState::appBusy = false;
bool WidgetGTKState::bgBackupRunning = false;
bool WidgetGTKState::isWide = false;
bool WidgetGTKState::isVeryWide = false;
bool WidgetGTKState::sideBarOpen = false;

// The height is ignored. For a wide window 1000 pixels across, the page is 835 wide at x 165, and
// the column sits at x 0. For a narrow window 600 pixels across, the page is 600 wide at x 0, and
// the column sits at -190 unless sideBarOpen is set. std::max keeps the page width at zero or
// more.
MainLayout MainLayout::compute(int width, int) {
    MainLayout l;
    l.isWide = WindowWidth::isWide(width);
    l.isVeryWide = WindowWidth::isVeryWide(width);
    l.pageWidth = l.isWide ? std::max(0, width - sideWidth) : width;
    l.pageX = width - l.pageWidth;
    l.menuButton = !l.isWide;
    l.dimLayer = !l.isWide && WidgetGTKState::sideBarOpen;
    l.sideX = (l.isWide || WidgetGTKState::sideBarOpen) ? 0 : sideHidden;
    l.sideLine = l.isWide;
    l.updateButton = !AppData::isUpToDate;
    int tab = WidgetGTKState::selectedTab;
    // The store button shows on Theme, Icons and Extensions, and the archive button only on Theme
    // and Icons.
    l.storeButton = tab == 0 || tab == 1 || tab == 3;
    l.archiveButton = tab == 0 || tab == 1;
    l.opacity = WidgetGTKState::appBusy ? 0.7 : 1.0;
    l.acceptsInput = !WidgetGTKState::appBusy;
    return l;
}

namespace {

// The write is started without waiting for it; AppData queues writes so that each one waits its
// turn.
void writeLater() { spawn(AppData::writeDataFile(), "writing data.json"); }

void printError(std::string message) { reportFailure("Error", message); }

// The worker's run, with its failure turned into text.
Task<std::string> backupOutcome(std::function<Task<void>(std::string, nlohmann::ordered_json, std::string)> run,
                                std::string home, nlohmann::ordered_json selection, std::string folder) {
    try {
        co_await run(std::move(home), std::move(selection), std::move(folder));
        co_return std::string();
    } catch (const std::exception& e) {
        // An exception with empty text is given a fixed message, so an empty result always means
        // the backup succeeded.
        co_return std::string(e.what()).empty() ? std::string("The backup failed.") : std::string(e.what());
    }
}

} // namespace

// rebuild and showTerms are also left empty here; WidgetGTK fills them in when it is built.
WidgetGTKState::Hooks WidgetGTKState::Hooks::defaults() {
    Hooks h;
    h.suggestionsFetch = &Suggestions::fetch;
    h.backupRun = &BackUpRunner::run;
    // notify and showError stay empty: the window fills them with its own
    // notification and "Error" dialog.
    h.writeDataFile = &writeLater;
    h.now = &BackUpRunner::localNow;
    return h;
}

WidgetGTKState::WidgetGTKState(Hooks hooks) : hooks_(std::move(hooks)) {}
// Revoking here makes the guards held by running tasks read false, and those tasks check their
// guard after each wait.
WidgetGTKState::~WidgetGTKState() { live_.revoke(); }

void WidgetGTKState::rebuild() {
    if (hooks_.rebuild) hooks_.rebuild();
}

void WidgetGTKState::notify(std::string head, std::string message) {
    if (hooks_.notify) hooks_.notify(std::move(head), std::move(message));
    else std::cout << head << ": " << message << std::endl;
}

void WidgetGTKState::start() {
    auto& doc = AppData::DataFile;
    // autoUpdateBackup gets a default only when it is missing, but GNOMEUI is set to false at
    // every start.
    if (!doc.contains(keys::autoUpdateBackup)) doc[keys::autoUpdateBackup] = false;
    doc[keys::GNOMEUI] = false;
    spawn(fetchImage(), "wallpaper preview");
    if (hooks_.suggestionsFetch) spawn(hooks_.suggestionsFetch(), "remote settings");
    spawn(setLaunch(), "start-up backup");
    // The terms dialog is shown only when the DONE key is missing, whatever its stored value;
    // termsAccepted() writes that key.
    if (!doc.contains(keys::DONE)) spawn(showMessage(), "terms dialog");
}

std::function<void()> WidgetGTKState::refresher() {
    // Deferred, so a control may call it from its own click handler before
    // the rebuild replaces it.
    auto alive = live_.guard();
    return [this, alive] {
        invokeOnMainLoop([this, alive] {
            // The guard is checked when the queued call runs, so a refresh queued just before this
            // state goes away does nothing.
            if (alive) spawn(state(), "refresh");
        });
    };
}

Task<void> WidgetGTKState::state() {
    auto alive = live_.guard();
    const auto& wall = ThemeDt::currentWallpaper;
    std::string current = wall.value_or(std::string());
    // With no wallpaper set, current is empty and matches the initial lastWallpaperSeen, which
    // gives a plain rebuild.
    if (lastWallpaperSeen == current) {
        rebuild();
        co_return;
    }
    // A new wallpaper with adaptive colours on rebuilds twice: once with the preview held, and
    // again after wallpaperHold (1000 ms by default) once it is released. The release happens even
    // when the window has gone.
    if (AppData::boolSetting(keys::AUTOTHEMECOLOR)) {
        AppData::holdAdaptivePreview(true);
        rebuild();
        lastWallpaperSeen = current;
        co_await sleepMs(hooks_.wallpaperHold);
        AppData::holdAdaptivePreview(false);
        if (!alive) co_return;
        rebuild();
        co_return;
    }
    // When adaptive colours are off, lastWallpaperSeen is not updated, so the next refresh sees
    // the wallpaper as new again.
    rebuild();
}

Task<void> WidgetGTKState::showMessage() {
    auto alive = live_.guard();
    co_await sleepMs(hooks_.termsDelay);
    if (!alive) co_return;
    if (hooks_.showTerms) hooks_.showTerms();
}

void WidgetGTKState::termsAccepted() {
    AppData::DataFile[keys::DONE] = "TRUE";
    if (hooks_.writeDataFile) hooks_.writeDataFile();
}

nlohmann::ordered_json WidgetGTKState::backupSelection() {
    auto it = AppData::DataFile.find(keys::confData);
    // The stored selection is used only when it is a JSON object; any other value falls back to
    // the default selection.
    if (it != AppData::DataFile.end() && it->is_object()) return *it;
    return ConfigArchive::defaultSelection();
}

Task<void> WidgetGTKState::setLaunch() {
    auto alive = live_.guard();
    co_await sleepMs(hooks_.backupDelay);
    if (!alive) co_return;
    auto& doc = AppData::DataFile;
    auto loc = doc.find(keys::backUPLoc);
    // The backup runs only when autoUpdateBackup is on and backUPLoc is a non-empty string, after
    // a wait of backupDelay (500 ms by default).
    bool wanted = AppData::boolSetting(keys::autoUpdateBackup) && loc != doc.end() && loc->is_string() &&
                  !loc->get<std::string>().empty();
    if (wanted && hooks_.backupRun) {
        std::string folder = loc->get<std::string>();
        bgBackupRunning = true;
        notify("Info", "Updating config.zip in background. DO NOT CLOSE THE APP!");
        std::string failure = co_await backupOutcome(hooks_.backupRun, SystemInfo::homeDir, backupSelection(), folder);
        // bgBackupRunning is reset even when the window has gone, so the flag never stays set
        // after the backup ends.
        if (!alive) {
            bgBackupRunning = false;
            co_return;
        }
        if (failure.empty()) {
            notify("Info", "Config updated successfully!");
            // Only a successful backup stamps lastBackUp and writes the file; a failure goes to
            // showError, or is printed when that hook is empty.
            AppData::DataFile[keys::lastBackUp] = BackUpRunner::backupTime(hooks_.now());
            hooks_.writeDataFile();
        } else if (hooks_.showError) {
            hooks_.showError(failure);
        } else {
            printError(failure);
        }
        bgBackupRunning = false;
        // state() rebuilds the window after a backup; the rebuild below then runs as well, and it
        // is also the only rebuild when no backup ran.
        co_await state();
        if (!alive) co_return;
    }
    rebuild();
}

Task<void> WidgetGTKState::fetchImage() {
    auto alive = live_.guard();
    // The preview is held only when adaptive colours are on, for previewDelay plus previewHold,
    // 1600 ms by default. It is released even when the window has gone, but the rebuild runs only
    // while the window lives.
    if (!AppData::boolSetting(keys::AUTOTHEMECOLOR)) co_return;
    AppData::holdAdaptivePreview(true);
    co_await sleepMs(hooks_.previewDelay);
    co_await sleepMs(hooks_.previewHold);
    AppData::holdAdaptivePreview(false);
    if (!alive) co_return;
    rebuild();
}

} // namespace torvia
