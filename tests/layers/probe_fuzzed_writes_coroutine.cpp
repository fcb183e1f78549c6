// SPDX-License-Identifier: GPL-3.0-or-later
// Built as a file the fuzz build compiles alone: its header may declare the
// coroutine half of its class, but a coroutine written here needs the task
// machinery (check-alone.py must name this file).
#include "platform/FileIO.hpp"

namespace torvia {

Task<void> probeCoroutine() { co_return; }

} // namespace torvia
