// SPDX-License-Identifier: GPL-3.0-or-later
// The program for the end-to-end road of the updater: the real program with
// its remote settings and its update downloads pointed at a loopback server.
//   torvia-e2e REMOTE_SETTINGS_BASE SDK_KEY UPDATE_HTTP_BASE
#include "app/TorviaApplication.hpp"
#include "core/Suggestions.hpp"
#include "maintenance/appupdator/AppUpdate.hpp"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: torvia-e2e REMOTE_SETTINGS_BASE SDK_KEY UPDATE_HTTP_BASE" << std::endl;
        return 2;
    }
    torvia::Suggestions::baseUrl = argv[1];
    torvia::Suggestions::sdkKey = argv[2];
    torvia::AppUpdate::httpBase = argv[3];
    // Named as the program, so the desktop and its accessibility bus know it
    // as "torvia".
    return torvia::runTorvia("torvia");
}
