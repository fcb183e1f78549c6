// SPDX-License-Identifier: GPL-3.0-or-later
// StallMeter: for its lifetime, the longest time the main loop went without
// running a 2 ms timer, i.e. the longest the window could not react. The
// time this thread spent waiting for a processor meanwhile (read from
// /proc/thread-self/schedstat) is left out: a loaded machine's delay is not
// the program's stall.
#pragma once

#include <glib.h>

#include <algorithm>
#include <fstream>

namespace torvia::test {

class StallMeter {
public:
    StallMeter() : last_(g_get_monotonic_time()), lastQueuedNs_(queuedNs()) {
        id_ = g_timeout_add(2, &StallMeter::tick, this);
    }
    ~StallMeter() { g_source_remove(id_); }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;
    // Up to now, the gap since the last tick included.
    long long longestMs() {
        tick(this);
        return longest_ / 1000;
    }

private:
    // Nanoseconds this thread has waited to run; 0 where it cannot be read.
    static long long queuedNs() {
        std::ifstream in("/proc/thread-self/schedstat");
        long long onCpu = 0, queued = 0;
        in >> onCpu >> queued;
        return queued;
    }
    static gboolean tick(gpointer self) {
        auto* m = static_cast<StallMeter*>(self);
        const gint64 now = g_get_monotonic_time();
        const long long queued = queuedNs();
        m->longest_ = std::max<long long>(m->longest_, (now - m->last_) - (queued - m->lastQueuedNs_) / 1000);
        m->last_ = now;
        m->lastQueuedNs_ = queued;
        return G_SOURCE_CONTINUE;
    }
    gint64 last_;
    long long lastQueuedNs_;
    long long longest_ = 0;
    guint id_ = 0;
};

} // namespace torvia::test
