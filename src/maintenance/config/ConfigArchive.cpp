// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "maintenance/config/ConfigArchive.hpp"

#include "platform/Cipher.hpp"
#include "platform/ExternalJson.hpp"

#include "torvia_config.h"

namespace torvia {

using nlohmann::ordered_json;

// Filled from the build setting; encodeDescriptor and decodeDescriptor both cipher with it, so an
// archive's descriptor reads back only under the same setting.
std::string ConfigArchive::descriptorKey = TORVIA_DESCRIPTOR_KEY;

const std::vector<std::string>& ConfigArchive::partKeys() {
    // The order matters: defaultSelection and showable walk this list, and the backup restores
    // parts in the selection's order.
    static const std::vector<std::string> keys = {"theme", "icon", "exts", "kx+", "wal"};
    return keys;
}

ordered_json ConfigArchive::defaultSelection() {
    // ordered_json keeps insertion order, so the result is
    // {"theme":true,"icon":true,"exts":true,"kx+":true,"wal":true}.
    ordered_json all = ordered_json::object();
    for (const auto& key : partKeys()) all[key] = true;
    return all;
}

std::string ConfigArchive::workDir(const std::string& home) { return home + "/.RuoData/Torvia"; }
std::string ConfigArchive::stagingDir(const std::string& home) { return workDir(home) + "/bckup"; }
std::string ConfigArchive::stagedZip(const std::string& home) { return workDir(home) + "/config.zip"; }

std::string ConfigArchive::encodeDescriptor(const ordered_json& conf) {
    // Compact dump with no ASCII escaping; invalid UTF-8 in a value is replaced by U+FFFD instead
    // of raising, so a stray wallpaper name cannot stop the backup.
    return Cipher::encryptText(conf.dump(-1, ' ', false, ordered_json::error_handler_t::replace), descriptorKey);
}

namespace {

const ordered_json& member(const ordered_json& obj, const char* key) {
    // A missing key gives a static null, so callers test the type only and the returned reference
    // stays valid.
    static const ordered_json none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

std::string stringMember(const ordered_json& obj, const char* key) {
    const ordered_json& v = member(obj, key);
    // A missing key reads as null and fails here too, so every text field is required.
    if (!v.is_string()) throw ConfigCorrupt(std::string("\"") + key + "\" is not a text");
    return v.get<std::string>();
}

} // namespace

// Each failure, whether deciphering, parsing or a field's check, surfaces as ConfigCorrupt with
// its reason, which the page shows as a corrupt archive.
ConfigArchive::Descriptor ConfigArchive::decodeDescriptor(const std::string& stored) {
    std::string text;
    try {
        text = Cipher::decryptText(stored, descriptorKey);
    } catch (const std::exception& e) {
        throw ConfigCorrupt(std::string("The descriptor cannot be deciphered: ") + e.what());
    }
    Descriptor d;
    try {
        d.object = ExternalJson::parseObject<ordered_json>(text, "The descriptor");
    } catch (const ExternalJson::Error& e) {
        throw ConfigCorrupt(e.what());
    }

    const ordered_json& avail = member(d.object, "avail");
    if (!avail.is_object()) throw ConfigCorrupt("\"avail\" is not an object");
    d.avail = avail;
    d.toApply = avail;
    // Appended after the stored parts, so the settings document is the last row and starts off.
    d.toApply["appData"] = false;

    d.walLight = stringMember(d.object, "walLight");
    d.walDark = stringMember(d.object, "walDark");
    const ordered_json& appdata = member(d.object, "appdata");
    if (!appdata.is_object()) throw ConfigCorrupt("\"appdata\" is not an object");
    d.appdata = appdata;
    d.appliedGTK3 = stringMember(d.object, "appliedGTK3");
    d.appliedSHELL = stringMember(d.object, "appliedSHELL");
    d.appliedIcon = stringMember(d.object, "appliedIcon");

    // Must precede the get<bool> below, which would otherwise raise a JSON type error instead of
    // ConfigCorrupt.
    for (const auto& [key, value] : avail.items())
        if (!value.is_boolean()) throw ConfigCorrupt("\"avail\" holds \"" + key + "\" without a switch");
    auto exts = avail.find("exts");
    if (exts != avail.end() && exts->get<bool>()) {
        const ordered_json& list = member(d.object, "exts");
        if (!list.is_array()) throw ConfigCorrupt("\"exts\" is not a list");
        // A non-text item is kept as its JSON text, e.g. 5 becomes "5".
        for (const auto& item : list) d.exts.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    }
    return d;
}

// Stricter than decodeDescriptor: all five part keys must be present; extra keys pass only when
// boolean.
bool ConfigArchive::showable(const ordered_json& avail) {
    if (!avail.is_object()) return false;
    for (const auto& key : partKeys()) {
        auto it = avail.find(key);
        if (it == avail.end() || !it->is_boolean()) return false;
    }
    for (const auto& [key, value] : avail.items())
        if (!value.is_boolean()) return false;
    return true;
}

// stagingProblem checks the staging folder against these same rules, so a delivered archive passes
// the apply's check.
ArchiveRules ConfigArchive::entryRules() { return ArchiveRules{.under = "bckup"}; }

ExtractRules ConfigArchive::extractRules(ExtractCaps caps) {
    ExtractRules r;
    r.format = ExtractRules::Format::Zip;
    r.under = "bckup";
    // "bckup/.icons/ePapirus/22x22/places" may lead to "../../Papirus/...",
    // never out of "bckup/.icons", which the apply restores as a whole.
    r.linkDepth = 2;
    r.caps = caps;
    return r;
}

std::string ConfigArchive::homeToTilde(const std::string& path, const std::string& home) {
    // With home "/home/a": "/home/a/P/x.png" becomes "~/P/x.png"; "/home/ab/x" and "/home/a"
    // itself stay unchanged.
    if (!home.empty() && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
        path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

std::string ConfigArchive::tildeToHome(const std::string& path, const std::string& home) {
    // Only "~/…"; a bare "~" or "~user/x" is returned as is.
    if (path.rfind("~/", 0) == 0) return home + path.substr(1);
    return path;
}

bool ConfigArchive::isPictureName(const std::string& name) {
    for (const char* ext : {".jpg", ".jpeg", ".png", ".svg"}) {
        std::string e(ext);
        // The name must be longer than the ending, so ".png" alone is no picture.
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

std::optional<std::string> ConfigArchive::wallpaperFolder(const std::string& path, const std::string& home) {
    // A ".." anywhere refuses the path rather than being resolved; "." and empty parts are
    // dropped.
    if (path.empty() || path.front() != '/' || home.empty() || home.front() != '/') return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    // A hidden file name is refused as well as a hidden folder.
    if (parts.empty() || parts.back().front() == '.') return std::nullopt;
    parts.pop_back(); // the file's own name
    std::string folder;
    for (const auto& p : parts) folder += "/" + p;
    // The "/" after home keeps "/home/ab" out for home "/home/a"; a file directly in home gives
    // home itself.
    if (folder.rfind(home + "/", 0) != 0 && folder != home) return std::nullopt;
    std::string below = folder.size() > home.size() ? folder.substr(home.size() + 1) : "";
    const std::string backgrounds = ".local/share/backgrounds";
    // ".local/share/backgrounds/x" leaves "/x", so only the hidden parts below it are tested next.
    if (below == backgrounds || below.rfind(backgrounds + "/", 0) == 0) below = below.substr(backgrounds.size());
    if ((!below.empty() && below.front() == '.') || below.find("/.") != std::string::npos) return std::nullopt;
    // A folder that the login puts on PATH never receives a file.
    if (below == "bin" || below.rfind("bin/", 0) == 0) return std::nullopt;
    return folder;
}

} // namespace torvia
