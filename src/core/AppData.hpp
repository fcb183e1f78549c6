// SPDX-License-Identifier: GPL-3.0-or-later
// The settings document (data.json) and the program-level operations beside it.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace torvia {

// Raised by the update check while no version document is known (remote
// settings off or not read yet): no newer release is known, which is no
// failure and is not reported.
class NoVersionDocument : public std::runtime_error {
public:
    NoVersionDocument() : std::runtime_error("No version document is known") {}
};

class AppData {
public:
    // The settings document; insertion order is kept.
    static nlohmann::ordered_json DataFile;
    // The remote version document ("latestappvers") and the outcome of the
    // last completed update check (true until one completed).
    static nlohmann::ordered_json latestVers;
    static bool isUpToDate;

    // The update check (UpdateCheck.cpp). A remote release number at most
    // currentRelease counts as up to date.
    static constexpr int currentRelease = 163;
    // Release number of a version text ("1.6.3" -> 163, "1.7" -> 170).
    static int releaseNumber(const std::string& versionText);
    static int versionNumFetch(bool minCheck);
    static Task<bool> isLatestUpdate(bool minCheck = false);

    // Fixed when the program is built.
    static const std::string appVersion;
    static const int buildNumber;
    static const std::string releaseChannel;

    // "<home>/.RuoData/Torvia/data.json"
    static std::string dataFilePath();

    // The settings document that data.json's text holds: the text parsed
    // when it is a JSON object, else nothing (the file is then set aside).
    static std::optional<nlohmann::ordered_json> readDataFile(const std::string& text);
    static Task<void> fetchDataFile();
    static Task<void> writeDataFile();
    static Task<void> deleteData();
    // Waits until every file operation started before it (writes, and the
    // creation started by fetchDataFile) has finished.
    static Task<void> settled();
    static std::string getReleaseNotes();
    static Task<void> relaunchApp();

    // Typed reads that apply the key table's defaults: a missing key, or a
    // value of the wrong type, gives the default.
    static bool boolSetting(const std::string& key);

    // The main window holds the Adaptive Theming preview back for a moment
    // so that the pages drop it and show it afresh; only the in-memory flag
    // changes, never the stored "AUTOTHEMECOLOR".
    static bool adaptivePreviewHeld;
    // Sets adaptivePreviewHeld; when a hold ends, adaptivePreviewReleased
    // tells the pages that show the preview to load it afresh.
    static void holdAdaptivePreview(bool held);
    static sigc::signal<void()> adaptivePreviewReleased;
    // "AUTOTHEMECOLOR" as the pages show it: on, and not held back.
    static bool adaptiveColoursShown();
    static std::string textSetting(const std::string& key, const std::string& fallback = {});
    static long long intSetting(const std::string& key);
};

// The host window's close request, registered by the window.
class appWindow {
public:
    // closer asks the host window to close; showError shows a message titled
    // "Error" with the text given.
    static void setCloser(std::function<void()> closer, std::function<void(std::string)> showError = {});
    // Waits for the settings write, then asks the host window to close. A
    // write that fails keeps the window open (the change would be lost with
    // it) and shows the failure through showError, or prints it.
    static Task<void> close();
};

} // namespace torvia
