// SPDX-License-Identifier: GPL-3.0-or-later
// The one way a failure the program carries on after is printed:
// "<label>: <error>" on a line of its own on standard output.
#pragma once

#include <exception>
#include <string>

namespace torvia {

void reportFailure(const std::string& label, const std::string& error);
void reportFailure(const std::string& label, const std::exception& error);

} // namespace torvia
