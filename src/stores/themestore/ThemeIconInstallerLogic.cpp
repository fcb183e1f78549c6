// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/themestore/ThemeIconInstallerLogic.hpp"

#include "core/OnlineConfigs.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/SafeNames.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace torvia {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\n\r");
    return s.substr(b, e - b + 1);
}

} // namespace

std::vector<std::string> ThemeIconInstallerLogic::chips(const std::string& type) {
    if (type == "Icons") return {"kora", "mac os", "deepin", "candy", "nordzy", "zafiro"};
    return {"sweet", "qogir", "nord", "otis", "layan", "dracula"};
}

std::string ThemeIconInstallerLogic::finalQuery(const std::string& type, const std::string& text) {
    std::string q = text;
    std::replace(q.begin(), q.end(), ' ', '+');
    std::string l = lower(q);
    if (type == "Icons") {
        if (l.find("icon+linux") == std::string::npos) q += "+icon+linux";
    } else if (l.find("gtk+theme") == std::string::npos) {
        q += "+gtk+theme";
    }
    return q;
}

std::string ThemeIconInstallerLogic::searchAddress(const std::string& api, const std::string& finalQuery) {
    gchar* esc = g_uri_escape_string(finalQuery.c_str(), "+", FALSE);
    std::string out = api + "/search/repositories?q=" + esc;
    g_free(esc);
    return out;
}

std::string ThemeIconInstallerLogic::cacheFolder(const std::string& home) { return home + "/.RuoData/cache/search"; }

std::string ThemeIconInstallerLogic::cacheFile(const std::string& home, const std::string& finalQuery) {
    return cacheFolder(home) + "/" + SafeNames::encodeFileName(finalQuery) + ".json";
}

std::vector<nlohmann::json> ThemeIconInstallerLogic::items(const nlohmann::json& answer) {
    RepoRecord::checkSearchAnswer(answer);
    std::vector<nlohmann::json> out;
    for (const auto& r : answer["items"])
        if (r.is_object()) out.push_back(r);
    return out;
}

std::string ThemeIconInstallerLogic::idleText(const std::string& type) {
    return "Search for " + lower(type) + " and results will appear here...";
}

nlohmann::ordered_json ThemeIconInstallerLogic::suggestionsFor(const std::string& type) {
    return type == "Icons" ? OnlineConfigs::suggestedIcons : OnlineConfigs::suggestedThemes;
}

std::vector<ThemeIconInstallerLogic::Group> ThemeIconInstallerLogic::shownGroups(
    const nlohmann::ordered_json& suggestions) {
    std::vector<Group> out;
    if (!suggestions.is_object() || suggestions.empty()) return out;
    auto take = [&out](const std::string& name, const nlohmann::ordered_json& items) {
        Group g{name, {}};
        if (items.is_object())
            for (auto it = items.begin(); it != items.end(); ++it) g.items.emplace_back(it.key(), it.value());
        out.push_back(std::move(g));
    };
    auto first = suggestions.begin();
    auto last = std::prev(suggestions.end());
    take(first.key(), first.value());
    take(last.key(), last.value());
    return out;
}

std::string ThemeIconInstallerLogic::suggestionTitle(const std::string& name, const std::string& type) {
    if (lower(name).find("gtk theme") != std::string::npos) return name;
    return trim(name) + " GTK " + type;
}

std::optional<std::string> ThemeIconInstallerLogic::suggestionCacheFile(const std::string& workDir,
                                                                        const std::string& itemName) {
    std::string root = workDir + "/cache/themesuggestions";
    return SafeNames::pathUnder(root, itemName + ".json");
}

} // namespace torvia
