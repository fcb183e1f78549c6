// SPDX-License-Identifier: GPL-3.0-or-later
// What the Adaptive Theming settings page computes, apart from its widgets:
// the style names, the preview colours under the sliders, the sample
// window's and the style buttons' colours, and the list of extra CSS files.
#pragma once

#include "core/Color.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Task.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace torvia {

// The page's tunable values: the wallpaper colours as the sliders changed
// them, the chosen style and the slider values a run is given.
struct AdaptivePreview {
    std::vector<HSLColor> previewColours;
    int styleIndex = 0; // 0 tint, 1 subtle, 2 medium, 3 strong
    AdaptiveAdjustments adjustments;
};

class AdaptiveThemingSettingsLogic {
public:
    static constexpr const char* styles[4] = {"tint", "subtle", "medium", "strong"};
    // 3 "strong", 2 "medium", 1 "subtle", anything else "tint".
    static std::string styleName(int index);

    // The sliders. Each changes the preview colours and their ARGB forms in
    // cList (by position), and stores its value when an entry took it. The
    // "Sat." and "Val." sliders leave an entry alone when its new value lies
    // within 0.05 of any entry's own; they return whether the value was
    // stored.
    static void setHue(AdaptivePreview& p, std::vector<Color>& cList, double v);
    static bool setSaturation(AdaptivePreview& p, std::vector<Color>& cList, double v);
    static bool setLightness(AdaptivePreview& p, std::vector<Color>& cList, double v);

    // The sample window: its background and its text colour. "tint": the
    // palette's "bg" (text: "fg") with the hue of the first (text: second)
    // preview colour; other styles: the first (second) preview colour at
    // styleIndex / 3 opacity. With one preview colour it serves both; with
    // none the palette's colours show.
    static Color sampleBackground(const AdaptivePreview& p, const ColorMap& palette);
    static Color sampleText(const AdaptivePreview& p, const ColorMap& palette);

    // The squares of a style button: "tint": palette entry i (by position)
    // with the hue of preview colour i; "subtle", "medium", "strong": cList
    // at 30 %, 70 % and full opacity.
    static std::vector<Color> styleSquares(int styleIndex, const AdaptivePreview& p, const std::vector<Color>& cList,
                                           const ColorMap& palette);

    // The active tracks: "Hue." the colour of hue v (saturation and
    // lightness 0.5); "Sat." and "Val." the second preview colour (the first
    // with one; "fg" with none).
    static Color hueTrack(double v);
    static Color previewTrack(const AdaptivePreview& p, const ColorMap& palette);

    // The style buttons sit in a row from 800 pixels of window width.
    static bool stylesInRow(int windowWidth) { return windowWidth >= 800; }

    // The column of the page and the wallpaper box at its top: 640 wide
    // (the box 640 by 360, the picture covering 550 of its width) where the
    // page leaves that much room inside its margins, else as wide as the
    // room, the box and the picture keeping their shapes.
    struct ColumnLayout {
        int width, boxHeight, pictureWidth;
        bool operator==(const ColumnLayout&) const = default;
    };
    static constexpr int fullColumn = 640;
    static constexpr int columnMargin = 12;
    static constexpr ColumnLayout columnFor(int pageWidth) {
        int w = pageWidth - 2 * columnMargin;
        w = w < 0 ? 0 : w < fullColumn ? w : fullColumn;
        return {w, (w * 360 + fullColumn / 2) / fullColumn, (w * 550 + fullColumn / 2) / fullColumn};
    }

    // The extra CSS files: an entry appended or removed (by position), and
    // the list stored under "customPaths" in the settings document.
    static void addPath(std::vector<std::string>& paths, nlohmann::ordered_json& settings, const std::string& path);
    static void removePath(std::vector<std::string>& paths, nlohmann::ordered_json& settings, size_t index);
    // "customPaths", or an empty list when absent.
    static std::vector<std::string> storedPaths(const nlohmann::ordered_json& settings);

    // The picture under the sample window: the downscaled wallpaper copy, or
    // the wallpaper itself while there is none, decoded on a worker at the
    // size it is shown (a box of 550 x 360, covered). Raises when there is
    // no picture to show.
    static Task<Image> wallpaperPicture(std::string homeDir);

    // A colour with another hue / another opacity (alpha = round(255 * o)).
    static Color withHue(Color c, double hue);
    static Color withOpacity(Color c, double opacity);
};

} // namespace torvia
