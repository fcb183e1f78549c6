// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' timing: how long a step takes, the median of several
// runs, and two sides run in turn (A B A B ...), so that both meet the same
// load of the machine.
#pragma once

#include <glib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace torvia::bench {

// How long fn takes, in ms.
inline double timedMs(const std::function<void()>& fn) {
    const gint64 t0 = g_get_monotonic_time();
    fn();
    return (g_get_monotonic_time() - t0) / 1000.0;
}

// The middle of the values (the upper one of an even count); 0 when there
// are none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The times of a and of b over n rounds, run in turn; `check` (untimed)
// follows each round, to look at what its two runs gave.
struct InTurn {
    std::vector<double> a, b;
};
inline InTurn inTurn(int n, const std::function<void()>& a, const std::function<void()>& b,
                     const std::function<void()>& check = {}) {
    InTurn out;
    for (int i = 0; i < n; ++i) {
        out.a.push_back(timedMs(a));
        out.b.push_back(timedMs(b));
        if (check) check();
    }
    return out;
}

} // namespace torvia::bench
