// SPDX-License-Identifier: GPL-3.0-or-later
// Colours: 32-bit ARGB values (alpha in the top byte) and HSL colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvia {

using Color = std::uint32_t;

struct HSLColor {
    double alpha = 1.0;      // 0..1
    double hue = 0.0;        // degrees, 0 up to 360
    double saturation = 0.0; // 0..1
    double lightness = 0.0;  // 0..1

    static HSLColor fromColor(Color c);
    Color toColor() const;
};

// A map from colour key to colour that keeps its insertion order (some pages
// read the palette by position).
class ColorMap {
public:
    using Entry = std::pair<std::string, Color>;
    bool contains(const std::string& key) const;
    // The colour of key; throws std::out_of_range when absent.
    Color at(const std::string& key) const;
    std::optional<Color> find(const std::string& key) const;
    // Sets key: replaces its value in place, or appends it.
    void set(const std::string& key, Color c);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    bool operator==(const ColorMap& o) const { return entries_ == o.entries_; }
private:
    std::vector<Entry> entries_;
};

} // namespace torvia
