// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a web address with the desktop's default handler (the browser).
#pragma once

#include <string>

namespace torvia {

class UrlLauncher {
public:
    // Raises std::runtime_error "Could not launch <address>" when no handler
    // can be asked.
    static void launch(const std::string& address);
};

} // namespace torvia
