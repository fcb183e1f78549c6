// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/themestore/ThemeIconInstallerLogic.hpp"

#include "core/CacheFolder.hpp"
#include "core/OnlineConfigs.hpp"
#include "platform/CommandRunner.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/SafeNames.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace torvia {

namespace {

std::string lower(std::string s) {
    // The text is lowered byte by byte; the cast to unsigned char keeps bytes above 127 in the
    // range tolower accepts.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s) {
    // Blanks, tabs and line ends are stripped from both ends; an all-blank string gives the empty
    // string.
    auto b = s.find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\n\r");
    return s.substr(b, e - b + 1);
}

} // namespace

std::vector<std::string> ThemeIconInstallerLogic::chips(const std::string& type) {
    // Any type other than "Icons" gets the theme chips.
    if (type == "Icons") return {"kora", "mac os", "deepin", "candy", "nordzy", "zafiro"};
    return {"sweet", "qogir", "nord", "otis", "layan", "dracula"};
}

std::string ThemeIconInstallerLogic::finalQuery(const std::string& type, const std::string& text) {
    std::string q = text;
    // "Sweet Dark" for Themes becomes "Sweet+Dark+gtk+theme". "Sweet GTK Theme" stays
    // "Sweet+GTK+Theme", because the check runs on a lowered copy while q keeps its case.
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
    // Only "+" is left unescaped and UTF-8 is not let through, so non-ASCII bytes become percent
    // escapes while the blanks, already "+", stay separators; the escaped copy is freed once
    // appended.
    gchar* esc = g_uri_escape_string(finalQuery.c_str(), "+", FALSE);
    std::string out = api + "/search/repositories?q=" + esc;
    g_free(esc);
    return out;
}

std::string ThemeIconInstallerLogic::cacheFolder(const std::string& home) { return CacheFolder::in(home) + "/search"; }

std::string ThemeIconInstallerLogic::cacheFile(const std::string& home, const std::string& finalQuery) {
    // Each final query maps to one file name, so removing a query's cache touches only its own
    // answer.
    return cacheFolder(home) + "/" + SafeNames::encodeFileName(finalQuery) + ".json";
}

std::vector<nlohmann::json> ThemeIconInstallerLogic::items(const nlohmann::json& answer) {
    // The check raises before any record is taken; entries that are not objects are dropped
    // without notice.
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
    // The result is returned by value, so later changes to the remote settings do not alter it.
    return type == "Icons" ? OnlineConfigs::suggestedIcons : OnlineConfigs::suggestedThemes;
}

std::vector<ThemeIconInstallerLogic::Group>
ThemeIconInstallerLogic::shownGroups(const nlohmann::ordered_json& suggestions) {
    std::vector<Group> out;
    // ordered_json keeps the document's order, so first and last are as written; with one group,
    // both picks are that group.
    if (!suggestions.is_object() || suggestions.empty()) return out;
    auto take = [&out](const std::string& name, const nlohmann::ordered_json& items) {
        Group g{name, {}};
        // A group whose value is not an object still appears, with no items.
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
    // "Sweet" with Themes gives "Sweet GTK Themes"; a name that holds "gtk theme" in any case is
    // kept as is, blanks included.
    if (lower(name).find("gtk theme") != std::string::npos) return name;
    return trim(name) + " GTK " + type;
}

std::optional<std::string> ThemeIconInstallerLogic::suggestionCacheFile(const std::string& workDir,
                                                                        const std::string& itemName) {
    std::string root = workDir + "/cache/themesuggestions";
    // SafeNames::pathUnder decides whether the joined path stays under root; if it does not,
    // nothing is returned.
    return SafeNames::pathUnder(root, itemName + ".json");
}

} // namespace torvia

namespace torvia {

namespace {

// The status of the last answer wget's server response (-S) shows: its
// lines "  HTTP/1.1 403 Forbidden"; 0 when it shows none.
int lastHttpStatus(const std::string& err) {
    int status = 0;
    // Every "HTTP/" occurrence is read and the last parsable code wins, so a 301 followed by a 403
    // gives 403. The code is the three characters after the first blank: "  HTTP/1.1 403
    // Forbidden" gives 4*100 + 0*10 + 3 = 403. A line cut short before three characters ends the
    // scan.
    for (size_t at = err.find("HTTP/"); at != std::string::npos; at = err.find("HTTP/", at + 5)) {
        size_t blank = err.find(' ', at);
        if (blank == std::string::npos || blank + 4 > err.size()) break;
        const std::string code = err.substr(blank + 1, 3);
        // A code with a non-digit is skipped and leaves the previous status standing.
        if (std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }))
            status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    }
    return status;
}

} // namespace

std::string ThemeIconInstallerLogic::searchFailureText(const std::string& words, const std::exception& failure) {
    std::string reason;
    // A command failure is classed by its status and error output: 403 or 429 with a rate-limit
    // mark means the limit, any other status of 400 or more an error, and anything lower, 0
    // included, an unreachable service. Any other exception counts as an unreadable answer.
    if (const auto* run = dynamic_cast<const CommandError*>(&failure)) {
        const int status = lastHttpStatus(run->err);
        const std::string err = lower(run->err);
        const bool limited =
            err.find("x-ratelimit-remaining: 0") != std::string::npos || err.find("rate limit") != std::string::npos;
        if ((status == 403 || status == 429) && limited)
            reason = "GitHub's search limit is reached for now (HTTP " + std::to_string(status) + ").";
        else if (status >= 400)
            reason = "the search service answered with an error (HTTP " + std::to_string(status) + ").";
        else reason = "the search service could not be reached (no connection, or it did not answer).";
    } else {
        reason = "the search service's answer could not be read.";
    }
    // The words are trimmed for the message: "  nord " is quoted as "nord".
    return "The search for \"" + trim(words) + "\" failed: " + reason + " Refresh tries again.";
}

} // namespace torvia
