// SPDX-License-Identifier: GPL-3.0-or-later
// The programs this test process has started and that still run, read from
// /proc: tests see whether a page that closed has ended its commands.
#pragma once

#include <string>
#include <vector>

namespace torvia::test {

// The command lines (arguments joined by blanks) of the running children of
// this process whose program (first argument, last path segment) is that
// name. Children that have ended but were not reaped yet are left out.
std::vector<std::string> runningChildren(const std::string& program);

} // namespace torvia::test
