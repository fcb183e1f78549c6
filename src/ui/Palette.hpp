// SPDX-License-Identifier: GPL-3.0-or-later
// The palette the styled controls draw with (looked up by key, with a fixed
// fallback), colour conversions, and the two style flags of the settings
// document.
#pragma once

#include "core/AppData.hpp"
#include "core/Color.hpp"
#include "core/SettingsKeys.hpp"

#include <gdk/gdk.h>
#include <gdkmm/rgba.h>

#include <optional>
#include <string>

namespace torvia::ui {

// The palette colour of key: ThemeDt::themeColors first, then the fixed
// fallback palette; nothing for a key that neither holds.
std::optional<Color> paletteColor(const std::string& key);
// The palette as it is now (app palette over the fallback), for controls
// that change their look later with the colours they were made with.
ColorMap paletteNow();
// The fallback palette used while the app palette lacks a key.
const ColorMap& fallbackPalette();

// Draws with a given palette for as long as it lives (a control that
// redraws itself later keeps the palette it was made with).
class PaletteScope {
public:
    explicit PaletteScope(const ColorMap& use);
    ~PaletteScope();
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;
private:
    ColorMap saved_;
};

// The "GNOMEUI" and "MAXSIZE" settings.
inline bool plainStyle() { return AppData::boolSetting(keys::GNOMEUI); }
inline bool maxSize() { return AppData::boolSetting(keys::MAXSIZE); }

// Colour with its alpha multiplied by opacity.
Color withOpacity(Color c, double opacity);
Gdk::RGBA toRGBA(Color c);
GdkRGBA toGdk(Color c);
// Component-wise mix of two colours (t = 0 gives a, 1 gives b).
Color mix(Color a, Color b, double t);

} // namespace torvia::ui
