// SPDX-License-Identifier: GPL-3.0-or-later
// The root screen's state: the start-up sequence and the choice of the one
// page the root shows. No GTK here; the root widget (MyApp) draws it.
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <string>

namespace torvia {

class MyAppState {
public:
    // Which home page the root shows.
    enum class Home { Loading, CreateConfig, ApplyConfig, Splash };

    bool loading = true;
    std::string configZipPath;         // archive to apply unattended
    bool applyConfigRequested = false; // "loadconfig.lock" was found
    std::string createConfigArg;       // folder that receives the archive

    // Called whenever the root must be rebuilt.
    std::function<void()> onRebuild;

    // The start-up sequence: home folder, shell version, palette and app
    // theme, settings document, then the lock files.
    Task<void> initiateTheme();

    // Reads and removes the lock files in "<home>/ruo/apps/Torvia" (the read
    // is synchronous; the removal is started without waiting).
    void consumeLockFiles(const std::string& homeDir);

    Home home() const;

    static std::string installDir(const std::string& homeDir); // "<home>/ruo/apps/Torvia"

private:
    void rebuild() const;
};

} // namespace torvia
