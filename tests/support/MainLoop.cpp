// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MainLoop.hpp"

#include <glib.h>

namespace torvia::test {

namespace {

gboolean wake(gpointer) { return G_SOURCE_CONTINUE; }

// Runs the main loop until done() or the monotonic clock passes end. A short
// timer wakes the loop, so a condition changed outside it (a file another
// process writes) is seen too; it has the lowest priority, so it never
// keeps the loop's own idle work from running.
bool iterateUntil(const std::function<bool()>& done, gint64 end) {
    GSource* ticker = g_timeout_source_new(2);
    g_source_set_priority(ticker, G_PRIORITY_LOW);
    g_source_set_callback(ticker, &wake, nullptr, nullptr);
    g_source_attach(ticker, g_main_context_default());
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(ticker);
    g_source_unref(ticker);
    return done();
}

} // namespace

bool waitFor(const std::function<bool()>& cond, unsigned deadlineMs) {
    return iterateUntil(cond, g_get_monotonic_time() + gint64(deadlineMs) * 1000);
}

void drainMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

void pump(unsigned ms) {
    iterateUntil([] { return false; }, g_get_monotonic_time() + gint64(ms) * 1000);
    drainMainLoop();
}

} // namespace torvia::test
