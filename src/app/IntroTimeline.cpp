// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/IntroTimeline.hpp"

#include "core/Easing.hpp"

#include <algorithm>

namespace torvia {

namespace {
// Progress through the window [from, from+len], clamped to 0..1; span(2.5, 2, 1) is 0.5.
double span(double t, double from, double len) { return std::clamp((t - from) / len, 0.0, 1.0); }
} // namespace

IntroFrame IntroFrame::at(double t) {
    IntroFrame f;
    f.headingRise = easeOut(span(t, 0, 1));
    f.headingOpacity = easeOut(span(t, 0, 1));
    f.headingMove = emphasizedInOut(span(t, 2, 1));
    f.taglineRise = easeOut(span(t, 0.1, 1));
    // Fades in from 0.1 s, then back out over the 0.2 s after 2 s.
    f.taglineOpacity = easeOut(span(t, 0.1, 1)) * (1 - span(t, 2, 0.2));
    f.taglineLeave = easeOut(span(t, 2, 1));
    f.readyOpacity = easeOut(span(t, 3, 1));
    f.readyRise = easeOut(span(t, 3, 1));
    f.cardGrow = easeOut(span(t, 2.2, 1));
    f.cardOpacity = easeOut(span(t, 2.3, 1));
    // Rows start 0.1 s apart: row 0 moves from 4 to 5 s, and row 5 from 4.5 to 5.5 s.
    for (int i = 0; i < 6; ++i) f.rowIn[i] = easeOut(span(t, 4 + 0.1 * i, 1));
    f.barIn = easeOut(span(t, 5, 1));
    f.done = t >= length;
    return f;
}

} // namespace torvia
