// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's state and actions, apart from its widgets: the process-wide window
// flags, the layout computed from the window's size and the flags, the start
// steps (settings fixes, remote settings, start-up backup, first-run terms)
// and the refresh callback.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <string>

namespace torvia {

// Where everything of the main window goes for a given size and flags.
struct MainLayout {
    bool isWide = false;
    bool isVeryWide = false;
    int pageX = 0, pageWidth = 0; // the page area, anchored to the right
    bool menuButton = false;      // narrow layout only
    bool dimLayer = false;        // narrow layout with the side column out
    int sideX = 0;                // left edge of the side column
    bool sideLine = false;        // the vertical line beside the tabs
    bool updateButton = false;    // "Update Available"
    bool storeButton = false;
    bool archiveButton = false;
    double opacity = 1.0; // 0.7 while busy
    bool acceptsInput = true;

    static constexpr int sideWidth = 165;   // what the page area leaves for the tabs
    static constexpr int sideHidden = -190; // the column's place out of sight

    static MainLayout compute(int width, int height);
};

class WidgetGTKState {
public:
    // ---- process-wide window flags ----
    static int selectedTab; // 0 Theme, 1 Icons, 2 Config, 3 Extensions, 4 Settings, 5 About
    static bool appBusy;
    static bool bgBackupRunning;
    static bool isWide;
    static bool isVeryWide;
    static bool sideBarOpen;

    struct Hooks {
        std::function<void()> rebuild;   // redraws the window
        std::function<void()> showTerms; // the first "Info" dialog
        std::function<Task<void>()> suggestionsFetch;
        std::function<Task<void>(std::string home, nlohmann::ordered_json selection, std::string folder)> backupRun;
        // Empty: the message is printed.
        std::function<void(std::string head, std::string message)> notify;
        std::function<void(std::string message)> showError;
        std::function<void()> writeDataFile;
        std::function<std::tm()> now;
        // Delays in milliseconds.
        unsigned backupDelay = 500, termsDelay = 100, previewDelay = 100, previewHold = 1500, wallpaperHold = 1000;
        static Hooks defaults();
    };

    explicit WidgetGTKState(Hooks hooks);
    ~WidgetGTKState();
    WidgetGTKState(const WidgetGTKState&) = delete;
    WidgetGTKState& operator=(const WidgetGTKState&) = delete;

    // The start steps, nothing awaited.
    void start();

    // The refresh callback handed to the tab pages.
    Task<void> state();
    // A callable form of state() that starts it without waiting.
    std::function<void()> refresher();

    Task<void> showMessage();
    Task<void> setLaunch();
    Task<void> fetchImage();

    // "Okay" of the second terms dialog.
    void termsAccepted();

    // The backup parts in their stored order: "confData", or every part.
    static nlohmann::ordered_json backupSelection();

    std::string lastWallpaperSeen;

private:
    void rebuild();
    void notify(std::string head, std::string message);
    Hooks hooks_;
    Liveness live_;
};

} // namespace torvia
