// SPDX-License-Identifier: GPL-3.0-or-later
// The Extensions tab's state object: the installed extensions as
// gnome-extensions reports them, and the actions of the tab's rows (switch,
// uninstall, the details page closing). No widgets: the tab draws from it.
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace torvia {

// One installed extension, from the output of "gnome-extensions info".
struct ExtensionRecord {
    std::string name = "N/A";
    std::string desc = "N/A";
    bool enable = false;
    std::string vers = "N/A";
};

class ExtensionUiState {
public:
    struct Links {
        // The main window's refresh callback.
        std::function<void()> refresh;
        // Sets the main window's busy flag (it dims and ignores input).
        std::function<void(bool)> setBusy;
    };

    explicit ExtensionUiState(Links links);
    ~ExtensionUiState();
    ExtensionUiState(const ExtensionUiState&) = delete;
    ExtensionUiState& operator=(const ExtensionUiState&) = delete;

    // Redraws the tab; set by the page that shows this state.
    std::function<void()> onChange;
    // Redraws one row whose record came or changed (its index in
    // `installed`); the other rows and the list stay as they are. Without
    // it, onChange redraws the whole tab.
    std::function<void(int)> onRowChange;

    // In the order of the listing.
    std::vector<std::pair<std::string, ExtensionRecord>> installed;
    bool loading = true;

    // Rows shown: "maxExts" (10 when absent) while loading, else the
    // number of installed extensions.
    int rowCount() const;
    // The record of a row, or nullptr while it is a placeholder.
    const std::pair<std::string, ExtensionRecord>* row(int i) const;

    // Starts a listing without waiting for it.
    void start();
    // Lists the installed extensions into `installed`.
    Task<void> populate();

    // A row's switch: shows the new position at once and runs enable or
    // disable; when the command fails, the switch goes back and the reason
    // is printed.
    void toggle(const std::string& uuid);
    // Uninstalls the extension and lists again; a failure is printed and
    // the row stays.
    Task<void> uninstall(std::string uuid);
    // The details page of a row was closed: every row becomes a
    // placeholder and a new listing starts.
    void detailsClosed();

    // Parses one "gnome-extensions info" output.
    static ExtensionRecord getMap(const std::string& text);
    // The blocks of "gnome-extensions list --details", one per extension in
    // listing order, each with its UUID: a block starts at the first line
    // or after the empty line that follows a block's "State:" line, so a
    // description running over several lines stays in its block. A block
    // whose first line is no extension UUID is left out (printed).
    static std::vector<std::pair<std::string, std::string>> splitDetails(const std::string& details);

private:
    void changed() const;
    void rowChanged(int i) const;
    Task<void> runToggle(std::string uuid, bool enable, unsigned serial);

    Links links_;
    Liveness life_;
    std::map<std::string, unsigned> toggleSerial_;
};

} // namespace torvia
