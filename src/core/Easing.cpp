// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Easing.hpp"

#include <cmath>

namespace torvia {

namespace {
// One coordinate of the curve at parameter s, with end points 0 and 1. The (0, 0) start term
// vanishes and the end contributes s³.
double coordinate(double s, double p1, double p2) {
    const double u = 1.0 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
} // namespace

double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    // x grows with s for every timing curve, so bisection finds the s of t.
    double lo = 0.0, hi = 1.0, s = t;
    // Sixty halvings narrow the interval to 2^-60, finer than a double resolves near these values.
    for (int k = 0; k < 60; ++k) {
        s = (lo + hi) / 2;
        if (coordinate(s, x1, x2) < t) lo = s;
        else hi = s;
    }
    return coordinate(s, y1, y2);
}

double linear(double t) { return t; }

double easeOutCubic(double t) { return cubicBezier(0.215, 0.61, 0.355, 1.0, t); }

double easeOut(double t) { return cubicBezier(0.25, 0.1, 0.25, 1.0, t); }

// Without the t >= 1 case, t = 1 would give 1 - 2^-10 ≈ 0.999.
double exponentialEaseOut(double t) { return t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t); }

double emphasizedInOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The first sixth of the time covers progress 0 to 0.4 and the rest covers 0.4 to 1. Near t =
    // 0.166666 both pieces give 0.4.
    if (t < 0.166666) return cubicBezier(0.05, 0, 0.133333, 0.06, t / 0.166666) * 0.4;
    return 0.4 + 0.6 * cubicBezier(0.208333, 0.82, 0.25, 1, (t - 0.166666) / 0.833334);
}

} // namespace torvia
