// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "core/Color.hpp"

#include <algorithm>
#include <stdexcept>

namespace torvia {

// A linear scan in insertion order. set keeps keys unique, so at most one entry matches.
bool ColorMap::contains(const std::string& key) const { return find(key).has_value(); }

std::optional<Color> ColorMap::find(const std::string& key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return std::nullopt;
}

Color ColorMap::at(const std::string& key) const {
    if (auto c = find(key)) return *c;
    throw std::out_of_range("no colour \"" + key + "\"");
}

// Replacing in place keeps the key's position, so pages that read the palette by position still
// find it where it was.
void ColorMap::set(const std::string& key, Color c) {
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = c;
            return;
        }
    entries_.emplace_back(key, c);
}

} // namespace torvia

#include <cmath>

namespace torvia {

// Each channel is its byte divided by 255. For 0xFFFF0000: r = 1, g = b = 0, delta = 1, lightness
// = 0.5, denom = 1, giving saturation 1 and hue 0.
HSLColor HSLColor::fromColor(Color c) {
    const double a = ((c >> 24) & 0xFF) / 255.0;
    const double r = ((c >> 16) & 0xFF) / 255.0;
    const double g = ((c >> 8) & 0xFF) / 255.0;
    const double b = (c & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    const double lightness = (mx + mn) / 2.0;

    double saturation;
    // For white, denom would be 0, so saturation is set directly instead of divided.
    if (lightness == 1.0) {
        saturation = 0.0; // white
    } else {
        const double denom = 1.0 - std::fabs(2.0 * lightness - 1.0);
        // Other greys have delta 0 with denom above 0, giving saturation 0. The clamp keeps
        // rounding from pushing the quotient past 1.
        if (delta == 0.0 && denom == 0.0) saturation = 1.0; // black: 0 / 0
        else saturation = std::clamp(delta / denom, 0.0, 1.0);
    }

    double hue = 0.0;
    if (mx != 0.0 && delta != 0.0) {
        if (mx == r) {
            // fmod keeps the sign of g - b. Magenta 0xFFFF00FF gives -1, which wraps to 5, so the
            // hue is 300.
            double m = std::fmod((g - b) / delta, 6.0);
            if (m < 0) m += 6.0;
            hue = 60.0 * m;
        } else if (mx == g) {
            hue = 60.0 * ((b - r) / delta + 2.0);
        } else {
            hue = 60.0 * ((r - g) / delta + 4.0);
        }
    }
    return HSLColor{a, hue, saturation, lightness};
}

namespace {
unsigned channel(double v) {
    // Rounded to the nearest integer, halves away from zero; kept in a byte.
    double x = std::round(v * 255.0);
    // Written as !(x >= 0.0) so that NaN also becomes 0.
    if (!(x >= 0.0)) x = 0.0;
    if (x > 255.0) x = 255.0;
    return static_cast<unsigned>(x);
}
} // namespace

// For (alpha 1, hue 0, saturation 1, lightness 0.5): chroma = 1, secondary = 0 and match = 0,
// which takes the first branch and gives 0xFFFF0000. A hue of 360 or more takes the last branch; a
// negative hue takes the first.
Color HSLColor::toColor() const {
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    double hm = std::fmod(hue / 60.0, 2.0);
    if (hm < 0) hm += 2.0;
    const double secondary = chroma * (1.0 - std::fabs(hm - 1.0));
    const double match = lightness - chroma / 2.0;
    double r, g, b;
    if (hue < 60.0) {
        r = chroma;
        g = secondary;
        b = 0;
    } else if (hue < 120.0) {
        r = secondary;
        g = chroma;
        b = 0;
    } else if (hue < 180.0) {
        r = 0;
        g = chroma;
        b = secondary;
    } else if (hue < 240.0) {
        r = 0;
        g = secondary;
        b = chroma;
    } else if (hue < 300.0) {
        r = secondary;
        g = 0;
        b = chroma;
    } else {
        r = chroma;
        g = 0;
        b = secondary;
    }
    return (Color(channel(alpha)) << 24) | (Color(channel(r + match)) << 16) | (Color(channel(g + match)) << 8) |
           Color(channel(b + match));
}

} // namespace torvia
