// SPDX-License-Identifier: GPL-3.0-or-later
// Facts about the desktop: home folder, GNOME Shell version, folder kinds.
#pragma once

#include "platform/Task.hpp"

#include <string>

namespace torvia {

class SystemInfo {
public:
    static std::string homeDir;          // without a trailing "/"
    static std::string shellVersionFull; // e.g. "45.2"
    static std::string shellVersion;     // e.g. "45"

    static Task<void> getHome();
    static Task<void> getShellVersion();
    // The start-up's version probe: getShellVersion started without waiting
    // for it (GNOME Shell loads all its libraries just to print its version,
    // a few hundred milliseconds that nothing on the first pages needs).
    // What reads shellVersion or shellVersionFull awaits shellVersionKnown()
    // first: it ends at once when no probe runs, else when the probe ends.
    static void probeShellVersion();
    static Task<void> shellVersionKnown();
    static bool shellVersionProbing();
    // 0 plain folder, 1 GTK theme folder, 2 icon theme folder; raises when
    // the folder cannot be listed.
    static Task<int> isTheme(std::string path);
    // The same test, synchronous (for workers that classify many folders).
    static int folderKind(const std::string& path);

    // The pure parts of the probes.
    // The home folder for a documents folder ("" when unset) and the user's
    // home: the documents folder's parent, or the home itself when the
    // documents folder is unset or is the home; every "'" removed.
    static std::string homeFromDocuments(const std::string& documentsDir, const std::string& userHome);
    // "GNOME Shell 45.2" -> "45.2"; "45.2" -> "45".
    static std::string versionFromAnswer(const std::string& answer);
    static std::string majorVersion(const std::string& full);
};

} // namespace torvia
