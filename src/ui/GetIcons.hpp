// SPDX-License-Identifier: GPL-3.0-or-later
// The tile of one icon theme on the Icons tab: six sample icons (or a
// warning for an incomplete pack) and the theme's name; a tap applies it.
#pragma once

#include "core/Color.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Task.hpp"
#include "ui/Bin.hpp"

#include <gdkmm/texture.h>

#include <array>
#include <functional>
#include <string>

namespace torvia {

class GetButtons;

class GetIcons : public ui::Bin {
public:
    using Samples = std::array<std::string, 6>;

    GetIcons(std::string path, std::function<void()> refresh);
    ~GetIcons() override;

    const std::string& name() const { return name_; }
    bool corrupt() const { return corrupt_; }
    bool ready() const { return ready_; }
    const Samples& samples() const { return samples_; }
    double errorIconSize() const { return errorIconSize_; }
    GetButtons* tile() const { return tile_; }

    // The tap: applies, or asks first when the pack looks corrupt.
    void tap();
    // Applies the pack: the desktop's icon theme, the applied name, then
    // the main window's refresh.
    void apply();
    // A tile kept across a rebuild of its page: drawn again in the palette
    // of now, with the applied mark moving to it or away (the samples shown
    // stay, without a second fade).
    void restyle();

    // The six samples of an icon theme folder, looked up one file at a time
    // in order: a file path or "NotFound" for each.
    static Samples lookupSamples(const std::string& path);

    // Whether sample i could not be drawn (shown as a missing one).
    bool undrawable(size_t i) const { return undrawable_[i]; }
    // Whether sample i's picture has been drawn.
    bool drawn(size_t i) const { return bool(pictures_[i]); }

    // The six pictures drawn width pixels wide, each a picture or the
    // reason it cannot be drawn; runs on a worker.
    struct Drawn {
        std::array<Image, 6> images;
        std::array<std::string, 6> failures;
    };
    static Drawn renderSamples(Samples samples, int width);

private:
    Task<void> load();
    // Draws the samples width pixels wide on a worker.
    Task<void> draw(int width);
    void drawSamples(int width);
    void redraw();
    std::string path_, name_;
    std::function<void()> refresh_;
    bool corrupt_ = false, ready_ = false;
    Samples samples_;
    std::array<Glib::RefPtr<Gdk::Texture>, 6> pictures_;
    std::array<bool, 6> undrawable_{};
    // Which samples have been shown: each fades in once, when it is known.
    std::array<bool, 6> shown_{};
    int drawnWidth_ = 0; // the width the pictures were drawn at
    bool drawing_ = false;
    double errorIconSize_ = 50;
    GetButtons* tile_ = nullptr;
    ColorMap palette_; // the palette the tile was made with
    Liveness liveness_;
};

} // namespace torvia
