// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/adaptivethemingsettings/AdaptiveThemingSettingsLogic.hpp"

#include "core/ImageResizer.hpp"
#include "platform/Worker.hpp"

#include <algorithm>
#include <cmath>

namespace torvia {

namespace {

// Preview colours past the end of cList are changed in the preview only; nothing is written for
// them.
void storeInList(std::vector<Color>& cList, size_t i, const HSLColor& c) {
    if (i < cList.size()) cList[i] = c.toColor();
}

// The shared rule of the "Sat." and "Val." sliders, on one component.
bool scaleComponent(AdaptivePreview& p, std::vector<Color>& cList, double v, double HSLColor::*component,
                    bool floorAtTenth) {
    bool stored = false;
    for (size_t i = 0; i < p.previewColours.size(); ++i) {
        // The product is capped at 1. For example, 0.6 × 2 gives 1.0, and 0.4 × 2 gives 0.8.
        double b = std::min(1.0, p.previewColours[i].*component * v);
        // Only the lightness call sets this: a result of 0 or below becomes 0.1, so a factor of 0
        // never gives a lightness of zero.
        if (floorAtTenth && b <= 0) b = 0.1;
        // The check includes the colour itself and any entries already changed in this loop. With
        // a component of 0.5 and a factor of 1.05, the result 0.525 is within 0.05 of 0.5, so that
        // colour is left as it is.
        const bool close = std::any_of(p.previewColours.begin(), p.previewColours.end(),
                                       [&](const HSLColor& e) { return std::fabs(e.*component - b) < 0.05; });
        if (close) continue;
        p.previewColours[i].*component = b;
        storeInList(cList, i, p.previewColours[i]);
        stored = true;
    }
    // True when at least one colour changed. The callers record the factor only in that case.
    return stored;
}

const HSLColor* first(const AdaptivePreview& p) { return p.previewColours.empty() ? nullptr : &p.previewColours[0]; }
// With a single preview colour, both the background and the text follow it. With none, both return
// null and the sample falls back to the palette.
const HSLColor* second(const AdaptivePreview& p) {
    if (p.previewColours.size() > 1) return &p.previewColours[1];
    return first(p);
}

// Decodes the image to fill a 550×360 box, cropping what spills over.
Image decodeForBox(std::string path) { return ImageCodec::decodeFileToBox(path, 550, 360, ImageFit::Cover); }

Color sampleColour(const AdaptivePreview& p, const ColorMap& palette, const HSLColor* ref, const char* key) {
    // When the palette lacks the key, a fixed opaque colour is used, one for "bg" and another for
    // everything else.
    const Color base = palette.find(key).value_or(std::string(key) == "bg" ? 0xFF353535u : 0xFFFFFFFFu);
    if (!ref) return base;
    // Style 0, or any index outside 1–3, keeps the palette colour and only takes the reference
    // hue.
    if (p.styleIndex == 0 || p.styleIndex < 0 || p.styleIndex > 3)
        return AdaptiveThemingSettingsLogic::withHue(base, ref->hue);
    // Styles 1–3 use the reference colour itself at opacity index/3: alpha 85, 170 and 255.
    return AdaptiveThemingSettingsLogic::withOpacity(ref->toColor(), p.styleIndex / 3.0);
}

} // namespace

Task<Image> AdaptiveThemingSettingsLogic::wallpaperPicture(std::string homeDir) {
    // The picture the colours come from: its copy when that is of the
    // wallpaper as it is now (a copy being made is waited for), else the
    // wallpaper itself, decoded at the box's size.
    const std::string path = co_await ImageResizer::pictureFor(co_await ImageResizer::wallpaperFile(), homeDir);
    // The decode runs through Worker::run, not inline in this coroutine.
    co_return co_await Worker::run(&decodeForBox, path);
}

std::string AdaptiveThemingSettingsLogic::styleName(int index) {
    // Any index other than 1–3, including a negative one, names "tint".
    switch (index) {
    case 3: return "strong";
    case 2: return "medium";
    case 1: return "subtle";
    default: return "tint";
    }
}

// Unlike saturation and lightness, the hue is always recorded and set on every preview colour,
// with no closeness check.
void AdaptiveThemingSettingsLogic::setHue(AdaptivePreview& p, std::vector<Color>& cList, double v) {
    p.adjustments.hueOverride = v;
    for (size_t i = 0; i < p.previewColours.size(); ++i) {
        p.previewColours[i].hue = v;
        storeInList(cList, i, p.previewColours[i]);
    }
}

bool AdaptiveThemingSettingsLogic::setSaturation(AdaptivePreview& p, std::vector<Color>& cList, double v) {
    const bool stored = scaleComponent(p, cList, v, &HSLColor::saturation, false);
    if (stored) p.adjustments.saturationFactor = v;
    return stored;
}

bool AdaptiveThemingSettingsLogic::setLightness(AdaptivePreview& p, std::vector<Color>& cList, double v) {
    const bool stored = scaleComponent(p, cList, v, &HSLColor::lightness, true);
    if (stored) p.adjustments.lightnessFactor = v;
    return stored;
}

Color AdaptiveThemingSettingsLogic::withHue(Color c, double hue) {
    HSLColor h = HSLColor::fromColor(c);
    h.hue = hue;
    return h.toColor();
}

Color AdaptiveThemingSettingsLogic::withOpacity(Color c, double opacity) {
    // The opacity is clamped to 0–1 and scaled to 0–255 with rounding. 0.3 gives lround(76.5) =
    // 77. The low 24 bits are kept and only the top byte is replaced.
    const long a = std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0);
    return (c & 0x00FFFFFFu) | (static_cast<Color>(a) << 24);
}

Color AdaptiveThemingSettingsLogic::sampleBackground(const AdaptivePreview& p, const ColorMap& palette) {
    return sampleColour(p, palette, first(p), "bg");
}

Color AdaptiveThemingSettingsLogic::sampleText(const AdaptivePreview& p, const ColorMap& palette) {
    return sampleColour(p, palette, second(p), "fg");
}

std::vector<Color> AdaptiveThemingSettingsLogic::styleSquares(int styleIndex, const AdaptivePreview& p,
                                                              const std::vector<Color>& cList,
                                                              const ColorMap& palette) {
    std::vector<Color> out;
    // Style 0 gives one square per position that exists in both the preview and the palette: the
    // palette colour with that preview's hue.
    if (styleIndex == 0) {
        const auto& entries = palette.entries();
        for (size_t i = 0; i < p.previewColours.size() && i < entries.size(); ++i)
            out.push_back(withHue(entries[i].second, p.previewColours[i].hue));
        return out;
    }
    // These opacities (0.3, 0.7 and 1.0) are not the index/3 opacities the sample window uses for
    // the same styles.
    const double opacity = styleIndex == 1 ? 0.3 : styleIndex == 2 ? 0.7 : 1.0;
    for (Color c : cList) out.push_back(withOpacity(c, opacity));
    return out;
}

// A colour built from the slider's value with the other components held constant.
Color AdaptiveThemingSettingsLogic::hueTrack(double v) { return HSLColor{1.0, v, 0.5, 0.5}.toColor(); }

Color AdaptiveThemingSettingsLogic::previewTrack(const AdaptivePreview& p, const ColorMap& palette) {
    // The preview slider track follows the same reference colour as the sample text, falling back
    // to the palette's "fg".
    if (const HSLColor* ref = second(p)) return ref->toColor();
    return palette.find("fg").value_or(0xFFFFFFFFu);
}

std::vector<std::string> AdaptiveThemingSettingsLogic::storedPaths(const nlohmann::ordered_json& settings) {
    std::vector<std::string> out;
    auto it = settings.find("customPaths");
    // A missing or non-array "customPaths" gives an empty list; non-string entries are skipped.
    if (it == settings.end() || !it->is_array()) return out;
    for (const auto& e : *it)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

void AdaptiveThemingSettingsLogic::addPath(std::vector<std::string>& paths, nlohmann::ordered_json& settings,
                                           const std::string& path) {
    // Duplicates are not checked. The whole array is written back from paths, so settings always
    // match the list.
    paths.push_back(path);
    settings["customPaths"] = paths;
}

void AdaptiveThemingSettingsLogic::removePath(std::vector<std::string>& paths, nlohmann::ordered_json& settings,
                                              size_t index) {
    // An out-of-range index removes nothing, but the array is still written back.
    if (index < paths.size()) paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(index));
    settings["customPaths"] = paths;
}

} // namespace torvia
