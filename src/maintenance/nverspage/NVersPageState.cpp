// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/nverspage/NVersPageState.hpp"

#include "core/AppData.hpp"
#include "core/JsonText.hpp"
#include "core/SettingsKeys.hpp"
#include "maintenance/appupdator/AppUpdate.hpp"
#include "platform/Task.hpp"

namespace torvia {

namespace {

// Looks up the "publicrelease" object of the version document. When the document or that member is
// not an object, it returns a shared empty object, so callers can call find and member on the
// result without checking types. The object is static so the returned reference stays valid after
// the call.
const nlohmann::ordered_json& release(const nlohmann::ordered_json& doc) {
    static const nlohmann::ordered_json none = nlohmann::ordered_json::object();
    if (!doc.is_object()) return none;
    auto it = doc.find("publicrelease");
    return it != doc.end() && it->is_object() ? *it : none;
}

} // namespace

// Each member of "features" becomes one feature, with the member's key as its title. Members that
// are not objects are skipped, and an empty "imgLink" leaves the picture absent. For example
// {"Dark mode": {"desc": "d"}} gives one feature titled "Dark mode" with description "d" and no
// picture.
std::vector<ReleaseFeature> NVersPageState::readFeatures(const nlohmann::ordered_json& latestVers) {
    const auto& pr = release(latestVers);
    std::vector<ReleaseFeature> out;
    auto it = pr.find("features");
    if (it != pr.end() && it->is_object()) {
        for (const auto& [title, feature] : it->items()) {
            if (!feature.is_object()) continue;
            ReleaseFeature f{title, JsonText::member(feature, "desc"), {}};
            std::string img = JsonText::member(feature, "imgLink");
            if (!img.empty()) f.imgLink = img;
            out.push_back(std::move(f));
        }
    }
    // This fallback keeps the list non-empty when "features" is missing, is not an object, or
    // holds no object members. Its title is "Torvia " followed by "vers", or just "Torvia " when
    // "vers" is absent.
    if (out.empty()) {
        std::string vers = JsonText::member(pr, "vers");
        out.push_back({"Torvia " + vers, "Press Download to get the new version.", {}});
    }
    return out;
}

NVersPageState::NVersPageState(bool skippable) : skippable(skippable) {
    const auto& pr = release(AppData::latestVers);
    vers = JsonText::member(pr, "vers");
    // If the version number cannot be read, versInt becomes 0 and the page still opens.
    try {
        versInt = AppData::versionNumFetch(false);
    } catch (const std::exception&) {
        versInt = 0;
    }
    features = readFeatures(AppData::latestVers);
}

// An index past the end leaves imgLink as it was.
void NVersPageState::show(size_t index) {
    if (index < features.size()) imgLink = features[index].imgLink;
}

bool NVersPageState::skip() {
    if (!skippable) return false;
    // The skip is keyed by the number versionNumFetch(false) returns at this moment, or by versInt
    // when that call raises. The whole member is overwritten, so only the latest skip is kept. The
    // write is started and not awaited.
    int number = versInt;
    try {
        number = AppData::versionNumFetch(false);
    } catch (const std::exception&) {}
    AppData::DataFile[keys::lastVersSkipped] = nlohmann::ordered_json{{std::to_string(number), 1}};
    spawn(AppData::writeDataFile(), "writing data.json");
    return true;
}

// The update runs on its own and this returns at once.
void NVersPageState::download() { spawn(AppUpdate::update(), "update"); }

} // namespace torvia
