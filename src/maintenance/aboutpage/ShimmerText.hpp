// SPDX-License-Identifier: GPL-3.0-or-later
// A line of text in a palette colour across which a band of another palette
// colour sweeps once, for a while after a delay.
#pragma once

#include "core/Color.hpp"
#include "maintenance/effects/GradientText.hpp"
#include "ui/Animator.hpp"

namespace torvia {

class ShimmerText : public GradientText {
public:
    ShimmerText(const std::string& text, const TextOptions& style, unsigned delayMs, unsigned durationMs,
                const std::string& band = "bg");

    // Where the band is, 0 to 1 across the text; negative before and after.
    double position() const { return position_; }
    // Whether the band is on its way (or waiting for its delay).
    bool shimmering() const { return sweep_.running(); }
    // A text kept across a rebuild: its colours from the palette of now.
    void repaint();

protected:
    cairo_pattern_t* makePattern(double w, double h) const override;

private:
    std::string baseKey_, bandKey_;
    Color base_, band_;
    double position_ = -1;
    bool swept_ = false;
    ui::Animator sweep_{*this};
};

} // namespace torvia
