// SPDX-License-Identifier: GPL-3.0-or-later
// The timed introduction of the dependency-check page: where each part is
// and how opaque it is at a given time since the page was first shown.
#pragma once

namespace torvia {

struct IntroFrame {
    // Heading: 0 = centred in the page, 1 = at its place above the card.
    double headingRise = 0, headingMove = 0, headingOpacity = 0;
    double taglineRise = 0, taglineOpacity = 0, taglineLeave = 0; // leave: 0..1 up by its height
    double readyOpacity = 0, readyRise = 0;                       // rise: 0 below .. 1 in place
    double cardGrow = 0, cardOpacity = 0;
    double rowIn[6] = {0, 0, 0, 0, 0, 0}; // 0 below and clear .. 1 in place
    double barIn = 0;
    bool done = false;

    static IntroFrame at(double seconds);
    static constexpr double length = 6.0;
};

} // namespace torvia
