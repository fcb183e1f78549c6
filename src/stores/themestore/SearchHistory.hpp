// SPDX-License-Identifier: GPL-3.0-or-later
// The store's submitted search texts, each once in the order of first
// submission, and the position that Back and Forward move.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class SearchHistory {
public:
    // Appends text unless it is already there; the position moves to the
    // last entry either way.
    void add(const std::string& text);
    // One step back from the position (from the last entry when the
    // position is 0); the entry there, or nothing (position reset to 0).
    std::optional<std::string> back();
    // One step forward while the position is below the last entry; the
    // entry there, or nothing (position reset to 0).
    std::optional<std::string> forward();

    const std::vector<std::string>& entries() const { return entries_; }
    std::int64_t index() const { return index_; }

private:
    std::int64_t last() const { return static_cast<std::int64_t>(entries_.size()) - 1; }
    std::vector<std::string> entries_;
    std::int64_t index_ = 0;
};

} // namespace torvia
