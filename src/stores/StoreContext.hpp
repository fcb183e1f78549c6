// SPDX-License-Identifier: GPL-3.0-or-later
// Where the store's pages work: the code-hosting service's addresses, the
// home folder, the working folder (suggestion cache) and the folder that
// private clones are made in. Pages are made with it; production() gives
// the program's own values, tests their loopback server and folders.
#pragma once

#include "stores/StoreHosts.hpp"

#include <string>

namespace torvia {

struct StoreContext {
    StoreHosts hosts;
    std::string home;     // SystemInfo::homeDir
    std::string workDir;  // the program's working folder
    std::string tempRoot; // the system's temporary folder

    static StoreContext production();
};

} // namespace torvia
