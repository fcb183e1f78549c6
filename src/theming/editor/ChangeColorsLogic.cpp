// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/editor/ChangeColorsLogic.hpp"

#include "core/CacheFolder.hpp"
#include "core/Text.hpp"
#include "platform/FileIO.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace torvia {

const std::string ChangeColorsLogic::factorError = "The value must be a floating number and between 0.0 - 1.0";

bool ChangeColorsLogic::isShowable(Color colour, const ColourFilter& filter) {
    // Checks saturation, hue and lightness each against its threshold; a missing threshold sets no
    // bound. Inverting keeps the colours outside instead.
    const HSLColor hsl = HSLColor::fromColor(colour);
    double saturation = hsl.saturation;
    // Colours with lightness 0 and hue 0 count as saturation 0.1, so a saturation threshold below
    // 0.1 leaves them out.
    if (hsl.lightness == 0.0 && hsl.hue == 0.0) saturation = 0.1;
    const bool inside = saturation <= filter.saturationThreshold.value_or(1.0) &&
                        hsl.hue <= filter.hueThreshold.value_or(360.0) &&
                        hsl.lightness <= filter.valueThreshold.value_or(1.0);
    return filter.invertFilter ? !inside : inside;
}

std::vector<int> ChangeColorsLogic::filterEditedIndex(const std::vector<Color>& colours, const ColourFilter& filter) {
    std::vector<int> out;
    for (size_t i = 0; i < colours.size(); ++i)
        if (isShowable(colours[i], filter)) out.push_back(int(i));
    return out;
}

std::vector<int> ChangeColorsLogic::searchHexcode(const std::vector<Color>& colours, const std::string& text) {
    // The search text is lowercased with every '#' dropped, then compared with each colour's six
    // lowercase hex digits, alpha ignored: "#FF00aa" matches 0x80FF00AA. Three-digit forms never
    // match, and every matching index is returned.
    std::string wanted;
    for (char c : text)
        if (c != '#') wanted += char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<int> out;
    char buf[8];
    for (size_t i = 0; i < colours.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%06x", unsigned(colours[i] & 0xFFFFFFu));
        if (wanted == buf) out.push_back(int(i));
    }
    return out;
}

void ChangeColorsLogic::giveHue(std::vector<Color>& colours, const std::vector<int>& group, Color picked) {
    const double hue = HSLColor::fromColor(picked).hue;
    for (int k : group) {
        // Out-of-range indices are skipped; only the hue changes, keeping saturation and
        // lightness.
        if (k < 0 || size_t(k) >= colours.size()) continue;
        HSLColor hsl = HSLColor::fromColor(colours[size_t(k)]);
        hsl.hue = hue;
        colours[size_t(k)] = hsl.toColor();
    }
}

std::optional<double> ChangeColorsLogic::parseFactor(const std::string& raw) {
    std::string t = text::trim(raw);
    // std::from_chars rejects a leading '+', so one is removed first.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    double f = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), f, std::chars_format::general);
    // Trailing text, infinity and NaN are rejected.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(f)) return std::nullopt;
    // The open range (0, 2): "1.5" gives 1.5, while "0" and "2" give nothing.
    if (!(f > 0.0 && f < 2.0)) return std::nullopt;
    return f;
}

void ChangeColorsLogic::applyFactor(std::vector<Color>& colours, const std::vector<int>& targets, Factor factor,
                                    double f) {
    // Saturation and lightness: 0 counts as 0.01; a product of 1 or more
    // ends at 0.95 (from above one half) or 0.5.
    auto scaled = [f](double before) {
        const double v = (before == 0.0 ? 0.01 : before) * f;
        // A product of 1 or more is capped: saturation 0.6 times 1.8 gives 1.08, which becomes
        // 0.95.
        return v >= 1.0 ? (before > 0.5 ? 0.95 : 0.5) : v;
    };
    for (int k : targets) {
        if (k < 0 || size_t(k) >= colours.size()) continue;
        HSLColor hsl = HSLColor::fromColor(colours[size_t(k)]);
        switch (factor) {
        case Factor::Hue: {
            // Hue 0 counts as 2 so pure red still scales; a product of 360 or more becomes 2: hue
            // 200 times 1.9 gives 380, then 2.
            double h = hsl.hue == 0.0 ? 2.0 : hsl.hue;
            h *= f;
            hsl.hue = h >= 360.0 ? 2.0 : h;
            break;
        }
        case Factor::Saturation: hsl.saturation = scaled(hsl.saturation); break;
        case Factor::Value: hsl.lightness = scaled(hsl.lightness); break;
        }
        colours[size_t(k)] = hsl.toColor();
    }
}

int ChangeColorsLogic::gridColumns(int windowWidth, bool showCodes, bool veryWide) {
    const int tile = showCodes ? (veryWide ? 300 : 200) : (veryWide ? 150 : 80);
    // At least one column: a 50-pixel width gives 50 / 80 = 0, then 1.
    return std::max(1, windowWidth / tile);
}

std::string ChangeColorsLogic::hexCode(Color colour) {
    char buf[8];
    // Eight bytes fit "#", six hex digits and the terminator.
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(colour & 0xFFFFFFu));
    return buf;
}

std::string ChangeColorsLogic::tileName(Color colour) {
    const unsigned alpha = colour >> 24;
    if (alpha == 0xFF) return hexCode(colour);
    // The opacity is rounded to a percent: alpha 128 gives (12800 + 127) / 255 = 50.
    return hexCode(colour) + " at " + std::to_string((alpha * 100 + 127) / 255) + "% opacity";
}

ChangeColorsLogic::Reapply ChangeColorsLogic::reapplyTarget(const std::string& cssPath) {
    Reapply r;
    // For <theme>/gtk-4.0/gtk.css the folder is two levels up and the name is its last part; the
    // kind follows the first of gtk-4.0, gtk-3.0 and gnome-shell found in the path, else keeps its
    // default.
    r.themeFolder = FileIO::parent(FileIO::parent(cssPath));
    r.themeName = FileIO::baseName(r.themeFolder);
    if (cssPath.find("/gtk-4.0/") != std::string::npos) r.kind = Reapply::Kind::GTK4;
    else if (cssPath.find("/gtk-3.0/") != std::string::npos) r.kind = Reapply::Kind::GTK3;
    else if (cssPath.find("/gnome-shell/") != std::string::npos) r.kind = Reapply::Kind::Shell;
    return r;
}

ChangeColorsLogic::WorkingCopy ChangeColorsLogic::workingCopy(const std::string& cssPath, const std::string& home) {
    const std::string real = FileIO::canonical(cssPath);
    const std::string realHome = home.empty() ? std::string() : FileIO::canonical(home);
    // Both paths are made canonical, and the prefix must end at a '/', so a home of /home/al does
    // not contain /home/alice/x.
    const bool inHome = !realHome.empty() && real.size() > realHome.size() &&
                        real.compare(0, realHome.size(), realHome) == 0 &&
                        (realHome.back() == '/' || real[realHome.size()] == '/');
    if (inHome) return {cssPath + "-new", true};
    if (home.empty()) return {};
    // A file outside the home mirrors its full path under the cache folder's "editor" folder, with
    // a '/' added when the path is not absolute.
    return {CacheFolder::in(home) + "/editor" + (real.empty() || real[0] != '/' ? "/" : "") + real + "-new", false};
}

bool ChangeColorsLogic::moveWorkingCopy(const WorkingCopy& copy, const std::string& cssPath) {
    // Only a copy inside the home that exists is renamed over the stylesheet; otherwise nothing
    // moves and false is returned.
    if (!copy.inHome || !FileIO::exists(copy.path)) return false;
    FileIO::rename(copy.path, cssPath);
    return true;
}

std::string ChangeColorsLogic::outsideHomeText(const WorkingCopy& copy) {
    return "This file lies outside your home folder, so it was not changed: the app changes files in your home "
           "folder only. The edited colours are kept in\n" +
           copy.path;
}

} // namespace torvia
