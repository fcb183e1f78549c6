// The tile of one icon theme on the Icons tab: six sample icons (or a
// warning for an incomplete pack) and the theme's name; a tap applies it.
#pragma once

#include "platform/Task.hpp"
#include "ui/UiSupport.hpp"

#include <gdkmm/texture.h>

#include <array>
#include <functional>
#include <string>

namespace torvia {

class GetButtons;

// Renders an SVG file into a texture size pixels wide (height by its
// aspect); null when the file cannot be read.
Glib::RefPtr<Gdk::Texture> svgTexture(const std::string& file, int size);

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

    // The six samples of an icon theme folder, looked up one file at a time
    // in order: a file path or "NotFound" for each.
    static Samples lookupSamples(const std::string& path);

private:
    static Task<void> load(GetIcons* self, Liveness::Guard alive, std::string path);
    void redraw();
    std::string path_, name_;
    std::function<void()> refresh_;
    bool corrupt_ = false, ready_ = false;
    Samples samples_;
    double errorIconSize_ = 50;
    GetButtons* tile_ = nullptr;
    ColorMap palette_; // the palette the tile was made with
    Liveness liveness_;
};

} // namespace torvia
