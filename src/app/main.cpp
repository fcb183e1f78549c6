// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TorviaApplication.hpp"

int main(int argc, char** argv) {
    // The program takes no command-line options of its own.
    (void)argc;
    return torvia::runTorvia(argv[0]);
}
