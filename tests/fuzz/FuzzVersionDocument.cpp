// SPDX-License-Identifier: GPL-3.0-or-later
// The remote version document ("latestappvers"): the newest release's
// number and the minimum one, as the update check reads them, and the
// release number of a version text.
#include "FuzzTarget.hpp"

#include "core/AppData.hpp"
#include "platform/ExternalJson.hpp"

#include <stdexcept>

using namespace torvia;

TORVIA_FUZZ_TARGET("version-document") {
    const std::string text(input);
    try {
        (void)AppData::releaseNumber(text);
    } catch (const std::runtime_error&) {}
    try {
        AppData::latestVers = ExternalJson::parse<nlohmann::ordered_json>(text);
    } catch (const ExternalJson::Error&) {
        return;
    }
    for (bool minCheck : {false, true}) {
        try {
            (void)AppData::versionNumFetch(minCheck);
        } catch (const std::runtime_error&) {}
    }
    AppData::latestVers = nlohmann::ordered_json::object();
}
