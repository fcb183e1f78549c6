// SPDX-License-Identifier: GPL-3.0-or-later
// StallMeter: for its lifetime, the longest time the main loop went without
// running a 2 ms timer, i.e. the longest the window could not react.
#pragma once

#include <glib.h>

#include <algorithm>

namespace torvia::test {

class StallMeter {
public:
    StallMeter() : last_(g_get_monotonic_time()) { id_ = g_timeout_add(2, &StallMeter::tick, this); }
    ~StallMeter() { g_source_remove(id_); }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;
    long long longestMs() const { return longest_ / 1000; }

private:
    static gboolean tick(gpointer self) {
        auto* m = static_cast<StallMeter*>(self);
        const gint64 now = g_get_monotonic_time();
        m->longest_ = std::max(m->longest_, now - m->last_);
        m->last_ = now;
        return G_SOURCE_CONTINUE;
    }
    gint64 last_, longest_ = 0;
    guint id_ = 0;
};

} // namespace torvia::test
