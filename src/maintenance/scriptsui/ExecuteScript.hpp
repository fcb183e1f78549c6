// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the user's enabled scripts after a global theme change.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <vector>

namespace torvia {

class ExecuteScript {
public:
    // For each enabled entry whose file exists, in list order: makes the file
    // executable (awaited), then starts it from its own folder without
    // waiting. Returns once the last one has been started; never raises.
    static Task<void> execute();

    // The command that runs one script: bash changes into the folder given as
    // its first argument and runs the file given as its second, so neither
    // value is ever part of the command text.
    static std::vector<std::string> runCommand(const std::string& absoluteLocation);
};

} // namespace torvia
