// SPDX-License-Identifier: GPL-3.0-or-later
// Where the installed program lives: "<home>/ruo/apps/Torvia", holding the
// program "torviadesk", its lock files and the notification icon.
#pragma once

#include <string>

namespace torvia {

struct InstallFolder {
    static std::string in(const std::string& homeDir) { return homeDir + "/ruo/apps/Torvia"; }
    static std::string program(const std::string& homeDir) { return in(homeDir) + "/torviadesk"; }
    static std::string iconFile(const std::string& homeDir) { return in(homeDir) + "/iconfile.png"; }
};

} // namespace torvia
