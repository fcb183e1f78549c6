// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShimmerText.hpp"

#include "core/Easing.hpp"
#include "ui/Palette.hpp"

namespace torvia {

ShimmerText::ShimmerText(const std::string& text, const TextOptions& style, unsigned delayMs, std::vector<Sweep> sweeps,
                         Band band)
    : Glib::ObjectBase("TorviaShimmerText"), GradientText(text, style, {}, 1), baseKey_(style.color),
      sweeps_(std::move(sweeps)), bandShape_(band) {
    repaint();
    // The total runtime is the sum of every sweep's duration.
    unsigned total = 0;
    for (const Sweep& s : sweeps_) total += s.durationMs;
    // Once: a text kept across a rebuild is shown again without a second sweep.
    signal_map().connect([this, delayMs, total] {
        if (swept_) return;
        swept_ = true;
        // Progress from 0 to 1 becomes milliseconds along all the sweeps, which seek then
        // resolves.
        sweep_.start(
            total, [this, total](double t) { seek(t * total); }, &linear, delayMs);
    });
}

// Finds the sweep that ms falls in. With sweeps of 400 and 600 ms, ms = 700 skips the first
// (leaving 300) and gives shown_ = 1 at position 0.5. Zero, negative or past-total times leave −1,
// meaning plain text.
void ShimmerText::seek(double ms) {
    shown_ = -1;
    position_ = -1;
    if (ms > 0) {
        for (size_t i = 0; i < sweeps_.size(); ++i) {
            const double d = sweeps_[i].durationMs;
            if (ms < d) {
                shown_ = int(i);
                position_ = ms / d;
                break;
            }
            ms -= d;
        }
    }
    queue_draw();
}

void ShimmerText::repaint() {
    base_ = ui::paletteColor(baseKey_).value_or(0xFFFFFFFF);
    bands_.clear();
    for (const Sweep& s : sweeps_) {
        // An empty key gives an opaque white band with no opacity applied. A key missing from the
        // palette gives black, faded by the sweep's opacity.
        const Color band = s.key.empty() ? 0xFFFFFFFF : ui::paletteColor(s.key).value_or(0xFF000000);
        bands_.push_back(s.key.empty() ? band : ui::withOpacity(band, s.opacity));
    }
    queue_draw();
}

cairo_pattern_t* ShimmerText::makePattern(double w, double) const {
    // With no sweep shown, the text is filled with the solid base colour.
    if (position_ < 0 || shown_ < 0 || w <= 0)
        return cairo_pattern_create_rgba(((base_ >> 16) & 0xFF) / 255.0, ((base_ >> 8) & 0xFF) / 255.0,
                                         (base_ & 0xFF) / 255.0, ((base_ >> 24) & 0xFF) / 255.0);
    const double half = bandShape_.halfWidth * w, margin = bandShape_.margin * w;
    // The centre travels from −margin to w + margin, so the band enters and leaves fully. For
    // example, with w = 200, margin 20 px and position 0.5, the centre is −20 + 0.5 × 240 = 100.
    const double centre = -margin + position_ * (w + 2 * margin);
    cairo_pattern_t* pat = cairo_pattern_create_linear(centre - half, 0, centre + half, 0);
    addStop(pat, 0, base_);
    addStop(pat, 0.5, bands_[size_t(shown_)]);
    addStop(pat, 1, base_);
    return pat;
}

} // namespace torvia
