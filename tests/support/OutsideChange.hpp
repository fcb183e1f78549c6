// SPDX-License-Identifier: GPL-3.0-or-later
// Waits for a condition that another process changes (a file it writes):
// such changes wake no main loop, so a light tick keeps the loop checking.
#pragma once

#include "support/LoopbackServer.hpp"

#include <glib.h>

#include <functional>

namespace torvia::test {

inline bool waitForOutsideChange(const std::function<bool()>& done, unsigned timeoutMs = 10000) {
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = waitFor(done, timeoutMs);
    g_source_remove(tick);
    return ok;
}

} // namespace torvia::test
