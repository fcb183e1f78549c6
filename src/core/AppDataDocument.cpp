// SPDX-License-Identifier: GPL-3.0-or-later
// The settings document and the remote version document as the program
// reads them: data.json's text taken as a settings document, the typed
// reads with the key table's defaults, and the release numbers of the
// version document. No file or network access here.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "core/AppData.hpp"

#include "core/JsonNumber.hpp"
#include "core/SettingsKeys.hpp"
#include "platform/ExternalJson.hpp"

#include <charconv>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace torvia {

// Both documents start as empty objects, so the typed reads fall back to the defaults before
// fetchDataFile has loaded anything, and versionNumFetch throws NoVersionDocument until latestVers
// holds members.
nlohmann::ordered_json AppData::DataFile = nlohmann::ordered_json::object();
nlohmann::ordered_json AppData::latestVers = nlohmann::ordered_json::object();
bool AppData::isUpToDate = true;

namespace {

// Built once, on the first call. A key missing from this table reads as false in boolSetting.
const std::map<std::string, bool>& boolDefaults() {
    static const std::map<std::string, bool> m = {
        {keys::GNOMEUI, false},
        {keys::ANIMATE, true},
        {keys::HCONTRAST, false},
        {keys::MAXSIZE, false},
        {keys::NOTIFIMPUPDATESONLY, false},
        {keys::FLATPAK, false},
        {keys::AUTOTHEMECOLOR, false},
        {keys::AUTOPLAY, true},
        {keys::autoUpdateBackup, false},
        {keys::bgUpdateBackup, false},
        {keys::smallerConfig, false},
        {keys::instEnabledExts, false},
    };
    return m;
}

// maxExts is the only entry; any other key reads 0 in intSetting when no usable value is stored.
const std::map<std::string, long long>& intDefaults() {
    static const std::map<std::string, long long> m = {{keys::maxExts, 10}};
    return m;
}

// There is always at least one part, and empty parts are kept: "1.6.3" gives three parts, "1..3"
// gives {"1", "", "3"} and "" gives {""}.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// A leading '+' is skipped here because std::from_chars does not accept it; a '-' is left for
// from_chars to read.
long long decimal(const std::string& part, const std::string& text) {
    const char* b = part.data();
    const char* e = b + part.size();
    if (b != e && *b == '+') ++b;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // b == e catches an empty part and a lone "+"; ec catches text without digits and values
    // beyond long long; p != e catches trailing characters such as "3a". The message names the
    // whole version text.
    if (b == e || ec != std::errc() || p != e)
        throw std::runtime_error("Version \"" + text + "\": \"" + part + "\" is not a number");
    return v;
}

// where is a path prefix for the message, e.g. "\"publicrelease\" . ", or empty for a top-level
// member.
const nlohmann::ordered_json& member(const nlohmann::ordered_json& obj, const char* name, const char* where) {
    auto it = obj.find(name);
    if (it == obj.end())
        throw std::runtime_error(std::string("The version document has no ") + where + "\"" + name + "\"");
    return *it;
}

std::string textMember(const nlohmann::ordered_json& obj, const char* name, const char* where) {
    const nlohmann::ordered_json& v = member(obj, name, where);
    if (!v.is_string())
        throw std::runtime_error(std::string("In the version document, ") + where + "\"" + name + "\" is not a text");
    return v.get<std::string>();
}

// A float such as 163.0 fails is_number_integer. An empty result from JsonNumber::integer<int> is
// reported as out of range.
int intMember(const nlohmann::ordered_json& obj, const char* name, const char* where) {
    const nlohmann::ordered_json& v = member(obj, name, where);
    if (!v.is_number_integer())
        throw std::runtime_error(std::string("In the version document, ") + where + "\"" + name +
                                 "\" is not an integer");
    const auto n = JsonNumber::integer<int>(v);
    if (!n)
        throw std::runtime_error(std::string("In the version document, ") + where + "\"" + name + "\" is out of range");
    return *n;
}

} // namespace

// Text that does not parse (ExternalJson::Error) and JSON that is not an object (an array, a
// number, null) both give nullopt. Other exception types propagate.
std::optional<nlohmann::ordered_json> AppData::readDataFile(const std::string& text) {
    try {
        auto doc = ExternalJson::parse<nlohmann::ordered_json>(text);
        if (doc.is_object()) return doc;
    } catch (const ExternalJson::Error&) {}
    return std::nullopt;
}

// A stored value counts only when it is a JSON boolean. The text "true" or the number 1 falls back
// to the table's default.
bool AppData::boolSetting(const std::string& key) {
    auto it = DataFile.find(key);
    if (it != DataFile.end() && it->is_boolean()) return it->get<bool>();
    auto d = boolDefaults().find(key);
    return d != boolDefaults().end() && d->second;
}

// A stored number or boolean gives the fallback, not its printed form.
std::string AppData::textSetting(const std::string& key, const std::string& fallback) {
    auto it = DataFile.find(key);
    if (it != DataFile.end() && it->is_string()) return it->get<std::string>();
    return fallback;
}

// A stored integer is used only when JsonNumber::integer<long long> accepts it. A float such as
// 5.0 falls back, so a missing or non-integer maxExts reads 10.
long long AppData::intSetting(const std::string& key) {
    auto it = DataFile.find(key);
    if (it != DataFile.end() && it->is_number_integer())
        if (auto n = JsonNumber::integer<long long>(*it)) return *n;
    auto d = intDefaults().find(key);
    return d != intDefaults().end() ? d->second : 0;
}

// "1.6.3" has three parts: 1*100 + 6*10 + 3 = 163. Any other count retries with ".0" appended, and
// patch comes from the last part. "1.7" becomes "1.7.0", giving 170. "1" becomes "1.0", giving two
// parts, so minor and patch both read "0", giving 100.
int AppData::releaseNumber(const std::string& versionText) {
    std::vector<std::string> parts = splitDots(versionText);
    if (parts.size() != 3) parts = splitDots(versionText + ".0");
    const long long major = decimal(parts[0], versionText);
    const long long minor = decimal(parts[1], versionText);
    const long long patch = decimal(parts.back(), versionText);
    // Both range checks below throw this same error.
    const auto outOfRange = [&versionText] {
        return std::runtime_error("Version \"" + versionText + "\" is out of range");
    };
    // Parts within int keep the sum below long long's limits.
    for (long long part : {major, minor, patch})
        if (part > std::numeric_limits<int>::max() || part < std::numeric_limits<int>::min()) throw outOfRange();
    const long long n = major * 100 + minor * 10 + patch;
    // The parts each fit int, yet their sum may not: a major of 30000000 gives 3000000000 and is
    // rejected.
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) throw outOfRange();
    return static_cast<int>(n);
}

// A missing or non-object "publicrelease", or a missing or non-text "vers", throws even when the
// integer fields are present. Whether the answer comes from texts or from integers depends only on
// "publicrelease" holding "versInt". The texts are "minVersion" or "vers"; the integers are
// "leastVersInt" or "versInt".
int AppData::versionNumFetch(bool minCheck) {
    const nlohmann::ordered_json& doc = latestVers;
    if (!doc.is_object() || doc.empty()) throw NoVersionDocument();
    const nlohmann::ordered_json& release = member(doc, "publicrelease", "");
    if (!release.is_object()) throw std::runtime_error("In the version document, \"publicrelease\" is not an object");
    std::string vers = textMember(release, "vers", "\"publicrelease\" . ");
    if (!release.contains("versInt")) return releaseNumber(minCheck ? textMember(doc, "minVersion", "") : vers);
    return minCheck ? intMember(doc, "leastVersInt", "") : intMember(release, "versInt", "\"publicrelease\" . ");
}

} // namespace torvia
