// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/RepoRecord.hpp"

#include "core/JsonNumber.hpp"
#include "core/JsonText.hpp"
#include "stores/Download.hpp"
#include "stores/SafeNames.hpp"

namespace torvia {

// A record that is not an object, a missing key or a non-text value (null included) all give
// nothing.
std::optional<std::string> RepoRecord::text(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// "0" covers a non-object record and a missing key. integerOr falls back to 0 for the rest.
std::string RepoRecord::count(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return "0";
    auto it = record.find(key);
    if (it == record.end()) return "0";
    // A count beyond what an integer holds (or no number at all) is none.
    return std::to_string(JsonNumber::integerOr<long long>(*it, 0));
}

bool RepoRecord::archived(const nlohmann::json& record) { return JsonText::isTrue(record, "archived"); }

// A null or non-object "owner" reaches text() as a non-object and comes back as "".
std::string RepoRecord::owner(const nlohmann::json& record) {
    if (!record.is_object() || !record.contains("owner")) return "";
    return text(record["owner"], "login").value_or("");
}

// A null "license" object reaches text() as a non-object, so the result is "N/A".
std::string RepoRecord::licence(const nlohmann::json& record) {
    if (!record.is_object() || !record.contains("license")) return "N/A";
    return text(record["license"], "key").value_or("N/A");
}

// Keeps the part before the first "T". A text without "T" comes back whole, since substr(0, npos)
// takes everything.
std::optional<std::string> RepoRecord::date(const nlohmann::json& record, const char* key) {
    auto t = text(record, key);
    if (!t) return std::nullopt;
    return t->substr(0, t->find('T'));
}

// For example, "owner/theme.git" gives "theme" and "a.b.git" gives "a.b". A name without a dot is
// kept whole. A trailing "/" leaves an empty segment, which isSegment refuses.
std::optional<std::string> RepoRecord::cloneName(const std::string& cloneUrl) {
    auto slash = cloneUrl.rfind('/');
    std::string last = slash == std::string::npos ? cloneUrl : cloneUrl.substr(slash + 1);
    auto dot = last.rfind('.');
    if (dot != std::string::npos) last.erase(dot);
    if (!SafeNames::isSegment(last)) return std::nullopt;
    return last;
}

// Used as the shape check of Download::json, so a refused answer never replaces the cached file.
void RepoRecord::checkSearchAnswer(const nlohmann::json& answer) {
    if (!answer.is_object() || !answer.contains("items") || !answer["items"].is_array())
        throw DownloadError("The search answer has no \"items\" list");
}

// Any object with a text "name" passes, and anything else raises.
void RepoRecord::checkRecord(const nlohmann::json& record) {
    if (!text(record, "name")) throw DownloadError("The answer is not a repository record");
}

} // namespace torvia
