// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/scriptsui/CustomScripts.hpp"

#include "core/AppData.hpp"
#include "core/JsonText.hpp"
#include "platform/Task.hpp"

namespace torvia {

// Returns a pointer into AppData::DataFile itself, so edits made through it change the document
// that write() saves. It is null when the document is not an object or the key holds no array.
nlohmann::ordered_json* CustomScripts::stored() {
    auto& doc = AppData::DataFile;
    if (!doc.is_object()) return nullptr;
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_array()) return nullptr;
    return &*it;
}

// The empty fallback is static, so the returned reference outlives the call.
const nlohmann::ordered_json& CustomScripts::entries() {
    static const nlohmann::ordered_json none = nlohmann::ordered_json::array();
    const nlohmann::ordered_json* list = stored();
    return list ? *list : none;
}

std::string CustomScripts::name(const nlohmann::ordered_json& entry) { return JsonText::member(entry, "name"); }

std::string CustomScripts::location(const nlohmann::ordered_json& entry) { return JsonText::member(entry, "location"); }

bool CustomScripts::runs(const nlohmann::ordered_json& entry) { return JsonText::isTrue(entry, "run"); }

void CustomScripts::write() { spawn(AppData::writeDataFile(), "writing data.json"); }

bool CustomScripts::toggle(size_t index) {
    nlohmann::ordered_json* list = stored();
    if (!list || index >= list->size() || !(*list)[index].is_object()) return false;
    auto& entry = (*list)[index];
    // The new value is the negation of runs(), so a missing or non-true "run" becomes true.
    entry["run"] = !runs(entry);
    write();
    return true;
}

bool CustomScripts::remove(size_t index) {
    nlohmann::ordered_json* list = stored();
    if (!list || index >= list->size()) return false;
    // Erasing shifts every later entry down by one, so an index kept for a later entry now names
    // the one after it.
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
    write();
    return true;
}

void CustomScripts::append(const std::string& name, const std::string& location) {
    auto& doc = AppData::DataFile;
    // A document that is not an object is replaced by an empty object so the key can be set. A key
    // holding something other than an array is replaced by a new list.
    if (!doc.is_object()) doc = nlohmann::ordered_json::object();
    nlohmann::ordered_json* list = stored();
    if (!list) {
        doc[key] = nlohmann::ordered_json::array();
        list = &doc[key];
    }
    list->push_back({{"name", name}, {"location", location}, {"run", true}});
    write();
}

// Traced: "~" gives home, "~/bin/a.sh" gives home + "/bin/a.sh", and "bin/a.sh" also gives home +
// "/bin/a.sh". "/opt/a.sh" and "" come back unchanged.
std::string CustomScripts::absoluteLocation(const std::string& location, const std::string& home) {
    if (location.empty() || location.front() == '/') return location;
    if (location == "~") return home;
    if (location.rfind("~/", 0) == 0) return home + location.substr(1);
    return home + "/" + location;
}

} // namespace torvia
