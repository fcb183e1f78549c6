// SPDX-License-Identifier: GPL-3.0-or-later
// The website's answers read: the query answer, the search's map, the info
// answer and the picture addresses they name (on the website only).
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/extensions/ExtensionsWebsite.hpp"

#include "core/ThemeManager.hpp"
#include "platform/ExternalJson.hpp"

#include <iostream>

namespace torvia {

using Json = ExtensionsWebsite::Json;

ExtensionsWebsite::ExtensionsWebsite(std::string baseUrl) : base_(std::move(baseUrl)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

Json ExtensionsWebsite::decodeInfoAnswer(const std::string& text) {
    try {
        return ExternalJson::parseObject<Json>(text, "The website's answer");
    } catch (const ExternalJson::Error& e) {
        throw AnswerError(e.what());
    }
}

std::string ExtensionsWebsite::pictureUrl(const Json& path) const {
    if (!path.is_string()) return {};
    const std::string p = path.get<std::string>();
    if (p.size() < 2 || p[0] != '/' || p[1] == '/') return {};
    return base_ + p;
}

Json ExtensionsWebsite::decodeQueryAnswer(const std::string& text) {
    Json j = decodeInfoAnswer(text);
    if (!j.contains("extensions") || !j["extensions"].is_array())
        throw AnswerError("The answer has no \"extensions\" list");
    return j;
}

Json ExtensionsWebsite::resultMap(const Json& answer) {
    Json map = Json::object();
    for (const Json& entry : answer.at("extensions")) {
        const Json* uuid = entry.is_object() && entry.contains("uuid") ? &entry["uuid"] : nullptr;
        if (!uuid || !uuid->is_string() || !ThemeManager::isExtensionUuid(uuid->get<std::string>())) {
            std::cout << "Skipped an extension of the website without a valid UUID: "
                      << (uuid ? uuid->dump() : std::string("(none)")) << std::endl;
            continue;
        }
        map[uuid->get<std::string>()] = entry;
    }
    return map;
}

void ExtensionsWebsite::moveUserThemesFirst(Json& extensions) {
    for (size_t i = 1; i < extensions.size(); ++i) {
        const Json& e = extensions[i];
        if (e.is_object() && e.contains("uuid") && e["uuid"] == userThemesUuid) {
            Json entry = std::move(extensions[i]);
            extensions.erase(extensions.begin() + static_cast<std::ptrdiff_t>(i));
            extensions.insert(extensions.begin(), std::move(entry));
            return;
        }
    }
}

} // namespace torvia
