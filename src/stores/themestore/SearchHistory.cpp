// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/themestore/SearchHistory.hpp"

#include <algorithm>

namespace torvia {

void SearchHistory::add(const std::string& text) {
    if (std::find(entries_.begin(), entries_.end(), text) == entries_.end()) entries_.push_back(text);
    index_ = last();
}

std::optional<std::string> SearchHistory::back() {
    // Index 0 counts as the end: with entries a, b, c and index 0, back returns b, not c. With no
    // entries, last() is -1, so index becomes -2 and resets to 0 with nothing.
    std::int64_t from = index_ == 0 ? last() : index_;
    index_ = from - 1;
    if (index_ >= 0 && index_ <= last()) return entries_[static_cast<size_t>(index_)];
    index_ = 0;
    return std::nullopt;
}

std::optional<std::string> SearchHistory::forward() {
    if (index_ >= 0 && index_ < last()) {
        ++index_;
        return entries_[static_cast<size_t>(index_)];
    }
    index_ = 0;
    return std::nullopt;
}

} // namespace torvia
