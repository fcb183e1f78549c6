// SPDX-License-Identifier: GPL-3.0-or-later
// Easing curves for animations.
#pragma once

namespace torvia {

// The y of a cubic Bezier timing curve from (0, 0) to (1, 1) with control
// points (x1, y1) and (x2, y2), at progress t (0..1).
double cubicBezier(double x1, double y1, double x2, double y2, double t);

// Straight progress, and the ease-out cubic curve (0.215, 0.61), (0.355, 1).
double linear(double t);
double easeOutCubic(double t);

} // namespace torvia
