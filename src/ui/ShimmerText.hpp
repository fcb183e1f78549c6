// SPDX-License-Identifier: GPL-3.0-or-later
// A line of text in a palette colour across which bands of other colours
// sweep, one after another, after a delay; then the plain text. Each band
// travels from before the first letter to beyond the last. The sweeps play
// once, the first time the text is shown: a text kept across a rebuild does
// not play them again.
#pragma once

#include "core/Color.hpp"
#include "ui/Animator.hpp"
#include "ui/GradientText.hpp"

#include <string>
#include <vector>

namespace torvia {

class ShimmerText : public GradientText {
public:
    struct Sweep {
        // The band's palette colour at this opacity; white when empty.
        std::string key;
        double opacity = 1;
        unsigned durationMs = 0;
    };
    // The band's half-width, and how far before the first letter it starts
    // and beyond the last it ends, both as shares of the text's width.
    struct Band {
        double halfWidth;
        double margin;
    };
    ShimmerText(const std::string& text, const TextOptions& style, unsigned delayMs, std::vector<Sweep> sweeps,
                Band band = {0.15, 0.3});

    // Where the band of the sweep shown is, 0 to 1 of its way; negative
    // before the first sweep and after the last.
    double position() const { return position_; }
    // Whether the sweeps are on their way (or waiting for their delay).
    bool shimmering() const { return sweep_.running(); }
    // A text kept across a rebuild: its colours from the palette of now.
    void repaint();

protected:
    cairo_pattern_t* makePattern(double w, double h) const override;

private:
    void seek(double ms);
    std::string baseKey_;
    std::vector<Sweep> sweeps_;
    Band bandShape_;
    Color base_ = 0xFFFFFFFF;
    std::vector<Color> bands_;
    int shown_ = -1;
    double position_ = -1;
    bool swept_ = false;
    ui::Animator sweep_{*this};
};

} // namespace torvia
