#include "core/Color.hpp"

#include <algorithm>
#include <stdexcept>

namespace torvia {

bool ColorMap::contains(const std::string& key) const { return find(key).has_value(); }

std::optional<Color> ColorMap::find(const std::string& key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return std::nullopt;
}

Color ColorMap::at(const std::string& key) const {
    if (auto c = find(key)) return *c;
    throw std::out_of_range("no colour \"" + key + "\"");
}

void ColorMap::set(const std::string& key, Color c) {
    for (auto& [k, v] : entries_)
        if (k == key) { v = c; return; }
    entries_.emplace_back(key, c);
}

} // namespace torvia
