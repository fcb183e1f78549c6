// SPDX-License-Identifier: GPL-3.0-or-later
// The dependency checks behind the "Welcome to Torvia!" page: one row per
// outside program or extension that parts of the program need, tested one
// after another.
#pragma once

#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Task.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace torvia {

struct DependencyRow {
    const char* title;
    const char* description;
};

// The rows in display order.
extern const std::array<DependencyRow, 6> dependencyRows;

class TorviaNotInstalledState {
public:
    struct Hooks {
        CommandRunner runner;
        std::function<Task<bool>(std::string uuid)> extensionInstalled;
        std::function<Task<std::string>(std::string uuid)> installExtension;
        std::function<Task<bool>(bool minCheck)> isLatestUpdate;
        // The production hooks.
        static Hooks defaults();
    };

    explicit TorviaNotInstalledState(Hooks hooks = Hooks::defaults());
    ~TorviaNotInstalledState();

    bool allGood = false;
    std::array<std::optional<bool>, 6> rowStatus{};
    bool downloadHover = false;

    // Called after each change that the page shows.
    std::function<void()> onRebuild;
    // Closes the page.
    std::function<void()> onClose;

    // Runs the tests from the first row; closes the page when rows 1 to 5
    // are met.
    Task<void> check();
    // Installs the User Themes extension, then tests again.
    Task<void> download();
    // "Refresh": all rows pending, then the tests again (not awaited).
    void refresh();
    // The pointer entered or left the "Shell Themes" row.
    void setHover(bool inside);
    // True when the download button takes the place of row 5's tile.
    bool showDownload() const;

    bool rowsMet() const;

private:
    void rebuild();
    // The page is still there and no newer run of the tests has started.
    static bool current(const Liveness::Guard& page, const TorviaNotInstalledState* self, unsigned run);
    Hooks hooks_;
    Liveness live_;
    unsigned serial_ = 0; // a newer run of the tests ends the older one
};

} // namespace torvia
