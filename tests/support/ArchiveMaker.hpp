// SPDX-License-Identifier: GPL-3.0-or-later
// Archives written entry by entry at test time (python's zipfile and
// tarfile), hostile names and kinds included.
#pragma once

#include "platform/CommandRunner.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace torvia::test {

// Writes `out` (".zip" or ".tar") holding the entries of `spec`, a list of
// {"name", "kind": file|dir|link|hardlink|fifo, "data", "target"}.
inline void makeArchive(const std::string& out, const nlohmann::json& spec) {
    CommandRunner quiet(CommandOptions{.echo = false});
    runUntilDone(quiet.run({"/usr/bin/python3", sourceRoot() + "/tests/support/make_archive.py", out, spec.dump()}));
}

} // namespace torvia::test
