// SPDX-License-Identifier: GPL-3.0-or-later
// The program for the end-to-end road of the store: the real program with
// the code-hosting service's addresses pointed at a loopback server.
//   torvia-e2e-store BASE   (api BASE/api, pages BASE/web, raw files
//                            BASE/raw, clones below BASE/git/)
#include "app/TorviaApplication.hpp"
#include "stores/StoreHosts.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: torvia-e2e-store BASE" << std::endl;
        return 2;
    }
    const std::string base = argv[1];
    torvia::StoreHosts::configured = {base + "/api", base + "/web", base + "/www", base + "/raw", base + "/git/"};
    // Named as the program, so the accessibility bus knows it as "torvia".
    return torvia::runTorvia("torvia");
}
