// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Easing.hpp"

namespace torvia {

namespace {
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
    for (int k = 0; k < 60; ++k) {
        s = (lo + hi) / 2;
        if (coordinate(s, x1, x2) < t) lo = s;
        else hi = s;
    }
    return coordinate(s, y1, y2);
}

double linear(double t) { return t; }

double easeOutCubic(double t) { return cubicBezier(0.215, 0.61, 0.355, 1.0, t); }

} // namespace torvia
