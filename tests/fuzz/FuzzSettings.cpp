// SPDX-License-Identifier: GPL-3.0-or-later
// The settings document loader on any data.json text, the typed reads of
// every key, and the write of the document read back.
#include "FuzzTarget.hpp"

#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"

using namespace torvia;

TORVIA_FUZZ_TARGET("settings") {
    const auto doc = AppData::readDataFile(std::string(input));
    if (!doc) return;
    FUZZ_REQUIRE(doc->is_object());
    AppData::DataFile = *doc;

    for (const char* key : {keys::GNOMEUI, keys::ANIMATE, keys::HCONTRAST, keys::MAXSIZE, keys::NOTIFIMPUPDATESONLY,
                            keys::FLATPAK, keys::AUTOTHEMECOLOR, keys::AUTOPLAY, keys::autoUpdateBackup,
                            keys::bgUpdateBackup, keys::smallerConfig, keys::instEnabledExts})
        (void)AppData::boolSetting(key);
    for (const char* key : {keys::DONE, keys::backUPLoc, keys::lastBackUp}) (void)AppData::textSetting(key);
    (void)AppData::intSetting(keys::maxExts);

    // What the program writes back (AppData::writeDataFile) loads again as
    // the same document.
    const std::string written =
        AppData::DataFile.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const auto again = AppData::readDataFile(written);
    FUZZ_REQUIRE(again && *again == *doc);
    AppData::DataFile = nlohmann::ordered_json::object();
}
