// SPDX-License-Identifier: GPL-3.0-or-later
// Answers in the feature-flag service's config format, for loopback servers.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace torvia::test {

// A key of the service's SDK-key form (prefix, 22 characters, "/", 22).
inline const std::string kTestSdkKey = "configcat-sdk-1/TestTestTestTestTest01/TestTestTestTestTest02";

inline std::string configCatPath(const std::string& sdkKey = kTestSdkKey) {
    return "/configuration-files/" + sdkKey + "/config_v6.json";
}

// A config_v6 document; each value becomes a setting of its JSON type
// (text 1, bool 0, integer 2, other numbers 3).
inline std::string configCatV6(const std::vector<std::pair<std::string, nlohmann::json>>& settings) {
    nlohmann::json f = nlohmann::json::object();
    for (const auto& [key, value] : settings) {
        nlohmann::json s;
        if (value.is_string()) s = {{"t", 1}, {"v", {{"s", value}}}};
        else if (value.is_boolean()) s = {{"t", 0}, {"v", {{"b", value}}}};
        else if (value.is_number_integer()) s = {{"t", 2}, {"v", {{"i", value}}}};
        else s = {{"t", 3}, {"v", {{"d", value}}}};
        s["i"] = "a1b2c3d4";
        f[key] = s;
    }
    nlohmann::json doc = {{"p", {{"u", "https://cdn-global.configcat.com"}, {"r", 0}, {"s", "test-salt"}}}, {"f", f}};
    return doc.dump();
}

// The older layout: the value itself under "v".
inline std::string configCatV5(const std::vector<std::pair<std::string, std::string>>& settings) {
    nlohmann::json f = nlohmann::json::object();
    for (const auto& [key, value] : settings)
        f[key] = {
            {"v", value}, {"t", 1}, {"i", "a1b2"}, {"p", nlohmann::json::array()}, {"r", nlohmann::json::array()}};
    return nlohmann::json{{"p", {{"u", "https://cdn-global.configcat.com"}, {"r", 0}}}, {"f", f}}.dump();
}

} // namespace torvia::test
