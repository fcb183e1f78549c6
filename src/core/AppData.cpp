// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppData.hpp"

#include "core/SettingsKeys.hpp"
#include "core/SystemInfo.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include "torvia-resources.h"
#include "torvia_config.h"

#include <gio/gio.h>

#include <coroutine>
#include <deque>
#include <iostream>

namespace torvia {

bool AppData::adaptivePreviewHeld = false;
sigc::signal<void()> AppData::adaptivePreviewReleased;
const std::string AppData::appVersion = TORVIA_VERSION;
const int AppData::buildNumber = TORVIA_BUILD_NUMBER;
const std::string AppData::releaseChannel = TORVIA_RELEASE_CHANNEL;

namespace {

// ---- One file operation at a time ----
// Writes (and the creation and deletion of the file) take turns: each waits
// until the one before it has finished.
bool fileBusy = false;
std::deque<std::coroutine_handle<>> fileWaiters;

struct FileTurn {
    bool await_ready() const noexcept {
        if (!fileBusy) {
            fileBusy = true;
            return true;
        }
        return false;
    }
    void await_suspend(std::coroutine_handle<> h) { fileWaiters.push_back(h); }
    void await_resume() const noexcept {}
};

gboolean resumeNext(gpointer) {
    auto h = fileWaiters.front();
    fileWaiters.pop_front();
    h.resume();
    return G_SOURCE_REMOVE;
}

void releaseTurn() {
    if (fileWaiters.empty()) {
        fileBusy = false;
        return;
    }
    // The turn passes to the next waiter; it resumes from the main loop.
    g_idle_add_full(G_PRIORITY_DEFAULT, &resumeNext, nullptr, nullptr);
}

struct TurnHeld {
    ~TurnHeld() { releaseTurn(); }
};

// "data.json.broken", or "data.json.broken.1", ".2", ... when earlier
// broken files are kept there already.
std::string brokenPath() {
    const std::string first = AppData::dataFilePath() + ".broken";
    std::string path = first;
    for (int n = 1; FileIO::exists(path); ++n) path = first + "." + std::to_string(n);
    return path;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Creates the file empty, after any file operation already queued.
Task<void> createInTurn(std::string path) {
    co_await FileTurn{};
    TurnHeld held;
    try {
        co_await FileIO::createEmpty(path);
    } catch (const std::exception& e) {
        reportFailure("Cannot create " + path, e);
    }
}

// Started after the delay by relaunchApp; a plain function so no capture
// lives in the coroutine.
Task<void> closeLater() { co_await appWindow::close(); }

std::function<void()>& closerSlot() {
    static std::function<void()> closer;
    return closer;
}

std::function<void(std::string)>& closeErrorSlot() {
    static std::function<void(std::string)> show;
    return show;
}

} // namespace

std::string AppData::dataFilePath() { return SystemInfo::homeDir + "/.RuoData/Torvia/data.json"; }

Task<void> AppData::fetchDataFile() {
    const std::string path = dataFilePath();
    if (!FileIO::exists(path)) {
        spawn(createInTurn(path), "creating the settings file");
        co_return;
    }
    bool readOk = false;
    bool blankText = false;
    try {
        std::string text = co_await FileIO::readText(path);
        readOk = true;
        blankText = blank(text);
        if (auto doc = readDataFile(text)) {
            DataFile = std::move(*doc);
            co_return;
        }
    } catch (const std::exception&) {
        // Unreadable: handled below like any other bad content.
    }

    // An empty file (as created on the first start) holds nothing to keep;
    // any other content is moved aside for the user instead of thrown away.
    if (!readOk || !blankText) {
        try {
            const std::string aside = brokenPath();
            FileIO::rename(path, aside);
            std::cout << "The settings file " << path << " does not hold a settings document; moved it to " << aside
                      << " and starting with defaults." << std::endl;
        } catch (const std::exception& e) {
            reportFailure("The settings file " + path + " does not hold a settings document and cannot be moved aside",
                          e);
        }
    }
    spawn(createInTurn(path), "creating the settings file");
}

namespace {

// One write of the whole document in its turn; the failure's text, printed
// here, or empty when it was written (or there is no file to write).
Task<std::string> writeInTurn() {
    co_await FileTurn{};
    TurnHeld held;
    const std::string path = AppData::dataFilePath();
    if (!FileIO::exists(path)) co_return std::string();
    // The document as it is now, when this write starts.
    std::string text = AppData::DataFile.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string failure;
    try {
        co_await FileIO::writeText(path, std::move(text));
    } catch (const std::exception& e) {
        reportFailure("Cannot write the settings file " + path, e);
        failure = "Cannot write the settings file " + path + ": " + e.what();
    }
    co_return failure;
}

} // namespace

Task<void> AppData::writeDataFile() { co_await writeInTurn(); }

Task<void> AppData::deleteData() {
    co_await FileTurn{};
    TurnHeld held;
    co_await FileIO::remove(dataFilePath());
}

Task<void> AppData::settled() {
    co_await FileTurn{};
    TurnHeld held;
}

std::string AppData::getReleaseNotes() {
    GError* err = nullptr;
    GBytes* bytes = g_resource_lookup_data(torvia_get_resource(), "/io/github/torvia/Torvia/assets/release_notes.txt",
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, &err);
    if (!bytes) {
        reportFailure("Cannot read the release notes", (err ? err->message : "not found"));
        g_clear_error(&err);
        return {};
    }
    gsize n = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
    std::string out(data ? data : "", n);
    g_bytes_unref(bytes);
    return out;
}

Task<void> AppData::relaunchApp() {
    CommandOptions opts;
    opts.raiseOnFailure = false;
    spawn(CommandRunner(opts).run({"bash", "-c", "~/ruo/apps/Torvia/torviadesk"}), "starting the installed program");
    co_await sleepMs(2000);
    spawn(closeLater(), "closing");
}

void AppData::holdAdaptivePreview(bool held) {
    const bool released = adaptivePreviewHeld && !held;
    adaptivePreviewHeld = held;
    if (released) adaptivePreviewReleased.emit();
}

bool AppData::adaptiveColoursShown() { return boolSetting(keys::AUTOTHEMECOLOR) && !adaptivePreviewHeld; }

void appWindow::setCloser(std::function<void()> closer, std::function<void(std::string)> showError) {
    closerSlot() = std::move(closer);
    closeErrorSlot() = std::move(showError);
}

Task<void> appWindow::close() {
    const std::string failure = co_await writeInTurn();
    if (!failure.empty()) {
        const std::string text = failure + "\n\nTorvia stays open so that your settings are not lost.";
        if (auto& show = closeErrorSlot()) show(text);
        else std::cout << text << std::endl;
        co_return;
    }
    if (auto& closer = closerSlot()) closer();
}

} // namespace torvia
