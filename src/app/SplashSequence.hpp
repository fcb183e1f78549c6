// SPDX-License-Identifier: GPL-3.0-or-later
// What the splash does while it shows the icon: the install test, the
// dependency-check page, the update check with the skipped-release count,
// then the main window. Kept apart from the page so it runs without a display.
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <optional>
#include <string>

namespace torvia {

struct SplashHooks {
    std::function<bool(const std::string& path)> fileExists;
    // Starts the installer that came with the program (installerScript
    // beside the program's own executable) without waiting.
    std::function<void()> startInstaller;
    // Shows the dependency-check page; completes when it is closed.
    std::function<Task<void>()> showDependencyPage;
    std::function<Task<bool>(bool minCheck)> isLatestUpdate;
    // Shows the new-version page; completes when it is closed. Empty: skipped.
    std::function<Task<void>(bool skippable)> showNewVersionPage;
    // Writes the settings document (not awaited by the splash).
    std::function<void()> writeDataFile;
    std::function<void()> pushMainWindow;

    // The production hooks, except the page pushes, which the page sets.
    static SplashHooks defaults();
};

class SplashSequence {
public:
    // "<home>/ruo/apps/Torvia/torviadesk"
    static std::string installedProgramPath();
    // The skipped-release rule: true when the count of the first entry of
    // "lastVersSkipped" allows one more start without the offer; that count
    // is then raised by one in the settings document.
    static bool consumeSkip();
    // The installer of this copy of the program: "install.sh" in the folder
    // of the program's own executable (the unpacked release), when it is a
    // regular file owned by the user and writable by nobody else; nothing
    // otherwise. A script in some other working folder is never run.
    static std::optional<std::string> installerScript(const std::string& programFolder);
    // Stops quietly once the splash (the holder of page) is gone.
    static Task<void> fetchCode(SplashHooks hooks, Liveness::Guard page);
};

} // namespace torvia
