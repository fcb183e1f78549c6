// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "theming/packs/PackLook.hpp"

#include <algorithm>

namespace torvia {

// Each of the six digits shifts the value left by four bits, so "1a2B3c" builds 0x1a2b3c. The
// alpha byte ff is then set above it, giving 0xff1a2b3c. A non-string value, any other length or a
// non-hex digit gives nullopt.
std::optional<Color> PackLook::parseColor(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 6) return std::nullopt;
    Color rgb = 0;
    for (char c : s) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return std::nullopt;
        rgb = (rgb << 4) | static_cast<Color>(v);
    }
    return 0xff000000u | rgb;
}

// Only the parity of the index matters, so index 4 takes the same colour as index 0. When the
// palette lookup finds nothing, the fixed value is used instead.
Color PackLook::fallbackColor(std::size_t index, const ColorMap& palette) {
    if (index % 2 == 0) return palette.find("sltbg").value_or(0xff3584e4u);
    return palette.find("altbg").value_or(0xff303030u);
}

namespace {

// Gives nullopt when the descriptor is not an object, "color" is missing or not an array, the
// index is past its end, or the entry does not parse. Callers then fall back to fallbackColor.
std::optional<Color> colorAt(const nlohmann::json& descriptor, std::size_t index) {
    if (!descriptor.is_object()) return std::nullopt;
    auto it = descriptor.find("color");
    if (it == descriptor.end() || !it->is_array() || index >= it->size()) return std::nullopt;
    return PackLook::parseColor((*it)[index]);
}

} // namespace

// With no usable colours, the gradient runs from the palette's "altbg" at the top left to its
// "sltbg" at the bottom right.
PackLook::Gradient PackLook::cardGradient(const nlohmann::json& descriptor, const ColorMap& palette) {
    return Gradient{colorAt(descriptor, 1).value_or(fallbackColor(1, palette)),
                    colorAt(descriptor, 0).value_or(fallbackColor(0, palette))};
}

std::vector<Color> PackLook::previewColors(const nlohmann::json& descriptor, const ColorMap& palette) {
    std::size_t count = 0;
    if (descriptor.is_object()) {
        auto it = descriptor.find("color");
        if (it != descriptor.end() && it->is_array()) count = it->size();
    }
    std::vector<Color> out;
    // "color": ["ff0000", "zz"] gives two bars: 0xffff0000 and the "altbg" fallback. An empty or
    // absent array still gives two bars, "sltbg" then "altbg".
    std::size_t bars = count > 0 ? count : 2;
    for (std::size_t i = 0; i < bars; ++i) out.push_back(colorAt(descriptor, i).value_or(fallbackColor(i, palette)));
    return out;
}

double PackLook::lightness(Color color) {
    double r = ((color >> 16) & 0xff) / 255.0;
    double g = ((color >> 8) & 0xff) / 255.0;
    double b = (color & 0xff) / 255.0;
    return (std::max({r, g, b}) + std::min({r, g, b})) / 2.0;
}

Color PackLook::barFrame(Color color) { return lightness(color) >= 0.5 ? 0x33000000u : 0x99ffffffu; }

std::string PackLook::text(const nlohmann::json& descriptor, const std::string& key) {
    if (!descriptor.is_object()) return {};
    auto it = descriptor.find(key);
    if (it == descriptor.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::string PackLook::versionText(const nlohmann::json& descriptor) {
    if (!descriptor.is_object()) return "null";
    auto it = descriptor.find("version");
    // A "version" that is present but JSON null reaches dump and also reads "null". A number 2
    // reads "2".
    if (it == descriptor.end()) return "null";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::vector<std::string> PackLook::tags(const nlohmann::json& descriptor) {
    std::vector<std::string> out;
    if (!descriptor.is_object()) return out;
    auto it = descriptor.find("tags");
    if (it == descriptor.end() || !it->is_array()) return out;
    for (const auto& t : *it)
        if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
}

std::optional<std::string> PackLook::previewPicture(const nlohmann::json& descriptor, const std::string& home) {
    std::string p = text(descriptor, "preview");
    if (p.empty() || p == "N/A") return std::nullopt;
    std::string out;
    // With home "/home/u", "~/p.png" becomes "/home/u/p.png". A "preview" that is present but
    // empty also gives nullopt.
    for (char c : p) {
        if (c == '~') out += home;
        else out += c;
    }
    return out;
}

} // namespace torvia
