// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Palette.hpp"

#include "core/ThemeDt.hpp"

#include <algorithm>
#include <cmath>

namespace torvia::ui {

// Built once from ThemeDt::startPalette on first use; later calls return the same map.
const ColorMap& fallbackPalette() {
    static const ColorMap m = ThemeDt::startPalette();
    return m;
}

std::optional<Color> paletteColor(const std::string& key) {
    if (auto c = ThemeDt::themeColors.find(key)) return c;
    return fallbackPalette().find(key);
}

ColorMap paletteNow() {
    ColorMap m = fallbackPalette();
    for (const auto& [k, v] : ThemeDt::themeColors.entries()) m.set(k, v);
    return m;
}

// Swaps the global themeColors in and restores the saved copy on destruction, so nested scopes
// unwind in reverse order.
PaletteScope::PaletteScope(const ColorMap& use) : saved_(ThemeDt::themeColors) { ThemeDt::themeColors = use; }
PaletteScope::~PaletteScope() { ThemeDt::themeColors = saved_; }

Color withOpacity(Color c, double opacity) {
    // Alpha is the top byte. For example, alpha 0xFF at opacity 0.5 gives 127.5, which lround
    // rounds to 128 (0x80).
    double a = ((c >> 24) & 0xFF) * std::clamp(opacity, 0.0, 1.0);
    return (Color(std::lround(a)) << 24) | (c & 0x00FFFFFF);
}

// Colours are laid out as ARGB: alpha in bits 24–31, then red, green and blue.
GdkRGBA toGdk(Color c) {
    return GdkRGBA{((c >> 16) & 0xFF) / 255.f, ((c >> 8) & 0xFF) / 255.f, (c & 0xFF) / 255.f,
                   ((c >> 24) & 0xFF) / 255.f};
}

Gdk::RGBA toRGBA(Color c) {
    auto g = toGdk(c);
    return Gdk::RGBA(g.red, g.green, g.blue, g.alpha);
}
Color mix(Color a, Color b, double t) {
    Color out = 0;
    // All four bytes, alpha included, are blended and rounded separately. For example, 0x00 and
    // 0xFF at t = 0.5 give 128.
    for (int s = 0; s < 32; s += 8) {
        double x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
        out |= Color(std::lround(x + (y - x) * t)) << s;
    }
    return out;
}

} // namespace torvia::ui
