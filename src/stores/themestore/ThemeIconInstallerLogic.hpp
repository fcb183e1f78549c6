// SPDX-License-Identifier: GPL-3.0-or-later
// What the theme and icon store decides apart from its widgets: the quick
// searches, the final query with its store suffix, the search address and
// its answer cache, the suggestion groups of the home view with their
// titles, and the cached suggestion records.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvia {

class ThemeIconInstallerLogic {
public:
    // The six quick searches of a store type ("Themes" or "Icons").
    static std::vector<std::string> chips(const std::string& type);

    // Blanks become "+", then the store suffix is added unless the query
    // already names the kind: "+gtk+theme" for "Themes", "+icon+linux" for
    // "Icons".
    static std::string finalQuery(const std::string& type, const std::string& text);
    // "<api>/search/repositories?q=<final query>", the query percent-encoded
    // except for its "+" (the blanks).
    static std::string searchAddress(const std::string& api, const std::string& finalQuery);
    // "<home>/.RuoData/cache/search" and the cache file of a final query
    // (its name encoded as one file name).
    static std::string cacheFolder(const std::string& home);
    static std::string cacheFile(const std::string& home, const std::string& finalQuery);

    // The search answer of a final query: from its cache file, or
    // downloaded into it first (always with refresh). Raises when the
    // download fails or the answer is not a search answer; such an answer
    // is never cached.
    static Task<nlohmann::json> searchAnswer(std::string api, std::string home, std::string finalQuery, bool refresh);
    // The answer's records (its "items" entries that are objects); raises
    // when it has no "items" list.
    static std::vector<nlohmann::json> items(const nlohmann::json& answer);

    // What the page says when the search for words failed: what went wrong
    // (the service's search limit, an error status, no connection, an
    // unreadable answer) and that Refresh tries again.
    static std::string searchFailureText(const std::string& words, const std::exception& failure);

    // The collapsed result area's text: "Search for themes and results will appear here...".
    static std::string idleText(const std::string& type);
    static constexpr const char* noResultsText = "  Search for something else. No results found.";

    // The remote suggestion groups of the store type, as they stand now.
    static nlohmann::ordered_json suggestionsFor(const std::string& type);

    // One shown suggestion group: its name and its items (name, item object).
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, nlohmann::ordered_json>> items;
    };
    // The first and the last group (the same one twice when there is one;
    // none for an empty or malformed document).
    static std::vector<Group> shownGroups(const nlohmann::ordered_json& suggestions);
    // A suggestion's title: the name as it stands when it holds "gtk theme"
    // (any case), else the trimmed name + " GTK " + type.
    static std::string suggestionTitle(const std::string& name, const std::string& type);

    // "<workDir>/cache/themesuggestions/<item name>.json"; an item name with
    // "/" makes sub-folders. Nothing when the name would leave that folder.
    static std::optional<std::string> suggestionCacheFile(const std::string& workDir, const std::string& itemName);
    // The record of one suggestion: from its cache file, or downloaded from
    // the item's "api" address first. Raises when the name is unsafe, the
    // download fails or the answer is not a record.
    static Task<nlohmann::json> suggestionRecord(std::string workDir, std::string itemName, std::string api);
};

} // namespace torvia
