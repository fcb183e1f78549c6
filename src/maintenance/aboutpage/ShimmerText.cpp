// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/aboutpage/ShimmerText.hpp"
#include "core/Easing.hpp"
#include "ui/Palette.hpp"

#include <algorithm>

namespace torvia {

ShimmerText::ShimmerText(const std::string& text, const TextOptions& style, unsigned delayMs, unsigned durationMs,
                         const std::string& band)
    : Glib::ObjectBase("TorviaShimmerText"), GradientText(text, style, {}, 1), baseKey_(style.color), bandKey_(band) {
    repaint();
    // Once: a text kept across a rebuild is shown again without a second sweep.
    signal_map().connect([this, delayMs, durationMs] {
        if (swept_) return;
        swept_ = true;
        sweep_.start(
            durationMs, [this](double t) { position_ = t <= 0 || t >= 1 ? -1 : t; queue_draw(); },
            &linear, delayMs);
    });
}

void ShimmerText::repaint() {
    base_ = ui::paletteColor(baseKey_).value_or(0xFFFFFFFF);
    band_ = ui::paletteColor(bandKey_).value_or(0xFF000000);
    queue_draw();
}

cairo_pattern_t* ShimmerText::makePattern(double w, double) const {
    if (position_ < 0) return cairo_pattern_create_rgba(((base_ >> 16) & 0xFF) / 255.0, ((base_ >> 8) & 0xFF) / 255.0,
                                                        (base_ & 0xFF) / 255.0, ((base_ >> 24) & 0xFF) / 255.0);
    // A band a third of the text wide, travelling from before the first
    // letter to beyond the last.
    double centre = -0.3 + position_ * 1.6;
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, w, 0);
    addStop(pat, 0, base_);
    addStop(pat, std::clamp(centre - 0.15, 0.0, 1.0), base_);
    addStop(pat, std::clamp(centre, 0.0, 1.0), band_);
    addStop(pat, std::clamp(centre + 0.15, 0.0, 1.0), base_);
    addStop(pat, 1, base_);
    return pat;
}

} // namespace torvia
