// The update check: compares the newest public release of the remote version
// document ("latestappvers") with this build.
#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/Suggestions.hpp"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <vector>

namespace torvia {

namespace {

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

long long decimal(const std::string& part, const std::string& text) {
    const char* b = part.data();
    const char* e = b + part.size();
    if (b != e && *b == '+') ++b;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || p != e)
        throw std::runtime_error("Version \"" + text + "\": \"" + part + "\" is not a number");
    return v;
}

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

int intMember(const nlohmann::ordered_json& obj, const char* name, const char* where) {
    const nlohmann::ordered_json& v = member(obj, name, where);
    if (!v.is_number_integer())
        throw std::runtime_error(std::string("In the version document, ") + where + "\"" + name + "\" is not an integer");
    if (v.is_number_unsigned() ? v.get<unsigned long long>() > unsigned(std::numeric_limits<int>::max())
                               : (v.get<long long>() > std::numeric_limits<int>::max() ||
                                  v.get<long long>() < std::numeric_limits<int>::min()))
        throw std::runtime_error(std::string("In the version document, ") + where + "\"" + name + "\" is out of range");
    return static_cast<int>(v.get<long long>());
}

// "publicrelease"."notify"; absent (or not a bool) counts as false.
bool releaseIsImportant() {
    const auto& pr = AppData::latestVers.at("publicrelease");
    auto it = pr.find("notify");
    return it != pr.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

int AppData::releaseNumber(const std::string& versionText) {
    std::vector<std::string> parts = splitDots(versionText);
    if (parts.size() != 3) parts = splitDots(versionText + ".0");
    long long n = decimal(parts[0], versionText) * 100 + decimal(parts[1], versionText) * 10 +
                  decimal(parts.back(), versionText);
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        throw std::runtime_error("Version \"" + versionText + "\" is out of range");
    return static_cast<int>(n);
}

int AppData::versionNumFetch(bool minCheck) {
    const nlohmann::ordered_json& doc = latestVers;
    if (!doc.is_object() || doc.empty()) throw std::runtime_error("The version document is empty");
    const nlohmann::ordered_json& release = member(doc, "publicrelease", "");
    if (!release.is_object())
        throw std::runtime_error("In the version document, \"publicrelease\" is not an object");
    std::string vers = textMember(release, "vers", "\"publicrelease\" . ");
    if (!release.contains("versInt"))
        return releaseNumber(minCheck ? textMember(doc, "minVersion", "") : vers);
    return minCheck ? intMember(doc, "leastVersInt", "") : intMember(release, "versInt", "\"publicrelease\" . ");
}

Task<bool> AppData::isLatestUpdate(bool minCheck) {
    if (latestVers.empty()) co_await Suggestions::fetch();
    bool upToDate = versionNumFetch(minCheck) <= currentRelease;
    isUpToDate = upToDate;
    if (!upToDate && !minCheck && AppData::boolSetting(keys::NOTIFIMPUPDATESONLY)) co_return !releaseIsImportant();
    co_return upToDate;
}

} // namespace torvia
