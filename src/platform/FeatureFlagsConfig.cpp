// SPDX-License-Identifier: GPL-3.0-or-later
// The service's config document read: its settings and one string setting.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "platform/FeatureFlags.hpp"

#include "platform/ExternalJson.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace torvia {

// The "f" member of a config document: setting key -> setting.
nlohmann::json FeatureFlags::readSettings(const std::string& text) {
    nlohmann::json doc = ExternalJson::parse(text); // raises on garbage
    if (!doc.is_object() || !doc.contains("f") || !doc["f"].is_object())
        throw std::runtime_error("config has no settings");
    return doc["f"];
}

bool FeatureFlags::stringSetting(const nlohmann::json& settings, const std::string& key, std::string& out) {
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_object()) return false;
    const nlohmann::json& s = *it;
    // Setting type 1 is text; an untyped value is taken for what it is.
    if (s.contains("t") && !(s["t"].is_number_integer() && s["t"].get<long long>() == 1)) return false;
    auto v = s.find("v");
    if (v == s.end()) return false;
    if (v->is_object()) { // {"s": "text"}
        auto t = v->find("s");
        if (t == v->end() || !t->is_string()) return false;
        out = t->get<std::string>();
        return true;
    }
    if (v->is_string()) { // older layout
        out = v->get<std::string>();
        return true;
    }
    return false;
}

bool FeatureFlags::readString(const std::string& configJson, const std::string& key, std::string& out) {
    try {
        return stringSetting(readSettings(configJson), key, out);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace torvia
