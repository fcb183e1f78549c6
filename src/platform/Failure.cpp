// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Failure.hpp"

#include <iostream>

namespace torvia {

// std::endl flushes, so each report shows at once even when standard output goes to a file.
void reportFailure(const std::string& label, const std::string& error) {
    std::cout << label << ": " << error << std::endl;
}

void reportFailure(const std::string& label, const std::exception& error) { reportFailure(label, error.what()); }

} // namespace torvia
