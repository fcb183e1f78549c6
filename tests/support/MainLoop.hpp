// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting on the default GLib main context, for tests.
#pragma once

#include <functional>

namespace torvia::test {

// Pumps the main loop until cond holds and says whether it does. The
// deadline is a safety net for a test that would otherwise hang, never the
// pace of a test: the wait ends as soon as cond holds.
bool waitFor(const std::function<bool()>& cond, unsigned deadlineMs = 60000);

// Handles every event already pending, without waiting for more.
void drainMainLoop();

// Pumps the main loop for ms: only for a step that must let an animation or
// a timer of a known length run (a condition to wait for is better).
void pump(unsigned ms);

} // namespace torvia::test
