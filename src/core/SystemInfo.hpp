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
    // 0 plain folder, 1 GTK theme folder, 2 icon theme folder; raises when
    // the folder cannot be listed.
    static Task<int> isTheme(std::string path);
};

} // namespace torvia
