// SPDX-License-Identifier: GPL-3.0-or-later
// The backup page's state and actions (the "Config" tab): whether the backup folder is
// reachable, which parts to save, the backup options, a backup in the
// foreground with progress or in the background, and the unattended
// create-config mode that backs everything up and closes the program.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace torvia {

class ConfigPageState {
public:
    struct Hooks {
        std::function<void()> rebuild;
        // Transient bars: on this page, and on the host page.
        std::function<void(std::string text)> bar;
        std::function<void(std::string text)> hostBar;
        // A message dialog.
        std::function<void(std::string title, std::string text)> message;
        // Writes data.json and closes the program.
        std::function<Task<void>()> closeApp;
        // The main window's flags: input blocked, background backup running.
        std::function<void(bool)> setAppBusy;
        std::function<bool()> bgBackupRunning;
        std::function<void(bool)> setBgBackupRunning;
        // The background backup (home, parts, folder).
        std::function<Task<void>(std::string, nlohmann::ordered_json, std::string)> backgroundRun;
        std::function<std::tm()> now;
        // How long "Done! File saved successfully." stays full, ms.
        unsigned doneHold = 1000;
    };

    ConfigPageState(std::function<void()> onDone, std::optional<std::string> autoBackupLoc, std::string home,
                    Hooks hooks);
    ~ConfigPageState();
    ConfigPageState(const ConfigPageState&) = delete;
    ConfigPageState& operator=(const ConfigPageState&) = delete;

    // The host's fields.
    const std::function<void()> onDone;
    const std::optional<std::string> autoBackupLoc; // set in create-config mode
    bool createConfigMode() const { return autoBackupLoc.has_value(); }

    // The page's fields.
    nlohmann::ordered_json backupChoices = nlohmann::ordered_json::object();
    bool isLocActive = true;
    bool showExtOptions = false;
    bool isBackingUp = false;
    std::string progressText;
    double progress = 0.0;
    const std::string workDir;
    const std::string stagingZip;

    // Sets the selection and starts the location check (the whole run in
    // create-config mode) without waiting.
    void start();
    // Stores the selection as "confData" and starts writing data.json
    // (not in create-config mode); once, at the latest when the state goes.
    void end();
    // The page that shows this state now (a tab page is made anew at each
    // refresh of the main window while its state stays).
    void attach(const void* page, std::function<void()> rebuild);
    // The page goes; a page attached since stays.
    void detach(const void* page);

    Task<void> checkifActive();
    // The foreground backup into `location`; false when the folder could not
    // be prepared (it is then marked unreachable). Raises on a failure.
    Task<bool> runBackUp(std::string location);
    // The "Run Backup" / "Refresh Loc." button.
    Task<void> runBackupPressed();
    // A folder chosen in the "Update Location" row.
    Task<void> setLocation(std::string folder);

    // Whether a progress column stands in for the buttons.
    bool showsProgress() const;
    bool partOn(const std::string& key) const;
    void flipPart(const std::string& key);
    static bool settingOn(const std::string& key);
    void flipSetting(const std::string& key);
    void toggleExtOptions();
    // "Update Location : " and the folder, or "null".
    static std::string locationText();
    // "last updated : " and "lastBackUp", or "never".
    static std::string lastUpdatedText();

private:
    void rebuild();
    Task<void> createConfig();

    std::string home_;
    Hooks hooks_;
    Liveness live_;
    bool ended_ = false;
    const void* page_ = nullptr;
};

} // namespace torvia
