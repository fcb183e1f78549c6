// SPDX-License-Identifier: GPL-3.0-or-later
// The update check: compares the newest public release of the remote version
// document ("latestappvers") with this build.
#include "core/AppData.hpp"
#include "core/JsonText.hpp"
#include "core/SettingsKeys.hpp"
#include "core/Suggestions.hpp"

namespace torvia {

namespace {

// "publicrelease"."notify"; absent (or not a bool) counts as false.
bool releaseIsImportant() { return JsonText::isTrue(AppData::latestVers.at("publicrelease"), "notify"); }

} // namespace

Task<bool> AppData::isLatestUpdate(bool minCheck) {
    if (latestVers.empty()) co_await Suggestions::fetch();
    bool upToDate = versionNumFetch(minCheck) <= currentRelease;
    isUpToDate = upToDate;
    if (!upToDate && !minCheck && AppData::boolSetting(keys::NOTIFIMPUPDATESONLY)) co_return !releaseIsImportant();
    co_return upToDate;
}

} // namespace torvia
