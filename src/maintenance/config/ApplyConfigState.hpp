// SPDX-License-Identifier: GPL-3.0-or-later
// The apply-config page's state and actions: stages a config archive in the work folder,
// checks its entries and unpacks it, decodes its descriptor, and restores
// the chosen parts (Replace or Append); in the unattended mode it applies
// everything but the settings document and closes the program.
#pragma once

#include "maintenance/config/ConfigArchive.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvia {

class ApplyConfigState {
public:
    // What the page draws.
    enum class Screen { Loading, Corrupt, Parts };

    struct Hooks {
        std::function<void()> rebuild;
        // Pops the page.
        std::function<void()> closePage;
        // A message with one button "Exit"; onExit runs when it is closed.
        std::function<void(std::string title, std::string text, std::function<void()> onExit)> message;
        // The main window's input block while an unattended apply runs.
        std::function<void(bool)> setAppBusy;
        // Writes data.json and closes the program.
        std::function<Task<void>()> closeApp;
        // Delay before a path that is no ".zip" closes the page, ms.
        unsigned notZipDelay = 1000;
        // What an archive may unpack to.
        ExtractCaps caps;
    };

    ApplyConfigState(std::string configPath, std::function<void()> onDone, std::optional<std::string> mode,
                     std::string home, Hooks hooks);
    ~ApplyConfigState();
    ApplyConfigState(const ApplyConfigState&) = delete;
    ApplyConfigState& operator=(const ApplyConfigState&) = delete;

    // The host's fields.
    const std::string configPath;
    const std::function<void()> onDone;
    const std::optional<std::string> mode; // "aply": unattended
    bool unattended() const { return mode && *mode == "aply"; }

    // The page's fields.
    nlohmann::ordered_json configData = nlohmann::ordered_json::object();
    nlohmann::ordered_json availData = nlohmann::ordered_json::object();
    nlohmann::ordered_json toApply = nlohmann::ordered_json::object();
    std::vector<std::string> extList;
    bool isLoading = true;
    bool failed = false; // staging or the check failed
    std::string failure; // why
    double appliedSteps = 0;
    bool isApplying = false;
    std::string walLight, walDark, appliedGTK3, appliedSHELL, appliedIcon;

    // Starts `ready` without waiting for it.
    void start();
    Task<void> ready();
    Task<void> checkConfigValid();
    // Restores the parts switched on; raises with the failure's text.
    Task<void> apply(bool replace = true);
    // Replace with its result message; true when the apply went through.
    Task<bool> applyingConfig();
    Task<void> append();

    Screen screen() const;
    // The rows of the card: label and key of `toApply`.
    std::vector<std::pair<std::string, std::string>> rows() const;
    void flip(const std::string& key);
    // The progress bar's value, 0 to 1.
    double progress() const;
    // What the apply skipped (unsafe or missing wallpapers, extensions that
    // could not be installed), shown with its result.
    const std::vector<std::string>& skipped() const { return skipped_; }

    static constexpr const char* corruptText = "The config file is corrupt.";

private:
    void rebuild();
    void step();
    Task<void> stage();
    std::string resultText(const std::string& head) const;

    // "<work folder>/apply": made afresh (mode 0700) by each staging; holds
    // the copy of the archive and, in "unpacked", what it unpacked to.
    std::string applyDir() const;
    std::string staging() const; // "<applyDir>/unpacked/bckup"

    std::string home_;
    std::string workDir_;
    std::string archiveCopy_; // the archive the apply reads
    Hooks hooks_;
    Liveness live_;
    std::vector<std::string> skipped_;
};

} // namespace torvia
