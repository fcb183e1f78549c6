// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications through notify-send. The styled-controls layer adds
// the in-window fallback bar on top of this.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <vector>

namespace torvia {

class Notifications {
public:
    // Runs notify-send with "--app-name=Torvia", "--icon=<icon file>", the
    // summary and the body as separate arguments. False when it failed.
    static Task<bool> send(std::string summary, std::string body);
    // The installed program's icon file.
    static std::string iconFile();
    // The argument vector that send runs.
    static std::vector<std::string> command(const std::string& summary, const std::string& body);
};

} // namespace torvia
