// SPDX-License-Identifier: GPL-3.0-or-later
// The user's scripts stored under "CUSTOMSCRIPTS" in the settings document:
// a list of {"name", "location", "run"} entries in the order they were added.
// Every change edits the stored list in place and writes the document whole.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace torvia {

class CustomScripts {
public:
    static constexpr const char* key = "CUSTOMSCRIPTS";

    // The stored list, or an empty list when the key is absent (or holds
    // something that is not a list).
    static const nlohmann::ordered_json& entries();

    // Reads of one entry that tolerate a hand-edited document.
    static std::string name(const nlohmann::ordered_json& entry);
    static std::string location(const nlohmann::ordered_json& entry);
    static bool runs(const nlohmann::ordered_json& entry);

    // Flips "run" of the entry at index / removes it; false when there is no
    // such entry. Both write the settings document without waiting.
    static bool toggle(size_t index);
    static bool remove(size_t index);
    // Appends {"name", "location", "run": true}, creating the list when it
    // is absent, and writes the settings document without waiting.
    static void append(const std::string& name, const std::string& location);

    // The path a location stands for: "~" and "~/..." are taken from the home
    // folder, and so is a relative path; an absolute path is kept as it is.
    static std::string absoluteLocation(const std::string& location, const std::string& home);

private:
    static nlohmann::ordered_json* stored();
    static void write();
};

} // namespace torvia
