// SPDX-License-Identifier: GPL-3.0-or-later
// The easing curves of the animations: each maps progress t (0..1) to eased
// progress, 0 at 0 and 1 at 1.
#pragma once

namespace torvia {

// The y of a cubic Bezier timing curve from (0, 0) to (1, 1) with control
// points (x1, y1) and (x2, y2), at progress t (0..1).
double cubicBezier(double x1, double y1, double x2, double y2, double t);

// Straight progress.
double linear(double t);
// The ease-out cubic curve (0.215, 0.61), (0.355, 1): the standard curve
// (ThemeDt::c) and the animators' default.
double easeOutCubic(double t);
// The gentler ease-out (0.25, 0.1), (0.25, 1) of the introductions.
double easeOut(double t);
// The exponential ease-out 1 - 2^(-10t) (exactly 1 at t = 1).
double exponentialEaseOut(double t);
// A strong ease-in-out: slow start, quick middle, long gentle landing.
double emphasizedInOut(double t);

} // namespace torvia
