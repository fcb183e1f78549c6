// SPDX-License-Identifier: GPL-3.0-or-later
// The remote settings: the service's config document, the four settings the
// program reads from it, each read as the program takes it (the suggestion
// maps and the version document), and the store's suggestion groups.
#include "FuzzTarget.hpp"

#include "platform/ExternalJson.hpp"
#include "platform/FeatureFlags.hpp"
#include "stores/themestore/ThemeIconInstallerLogic.hpp"

using namespace torvia;

TORVIA_FUZZ_TARGET("remote-settings") {
    const std::string config(input);
    for (const char* key : {"suggestedthemes", "suggestedicons", "commonvideosuggestion", "latestappvers"}) {
        std::string value;
        if (!FeatureFlags::readString(config, key, value)) continue;
        nlohmann::ordered_json doc;
        try {
            doc = ExternalJson::parseObject<nlohmann::ordered_json>(value, key);
        } catch (const ExternalJson::Error&) {
            continue;
        }
        const auto groups = ThemeIconInstallerLogic::shownGroups(doc);
        FUZZ_REQUIRE(groups.size() <= 2);
        for (const auto& group : groups) {
            for (const auto& [name, item] : group.items) {
                (void)ThemeIconInstallerLogic::suggestionTitle(name, "Theme");
                // A suggestion's cache file never lies outside the cache.
                if (auto file = ThemeIconInstallerLogic::suggestionCacheFile("/work", name))
                    FUZZ_REQUIRE(file->rfind("/work/cache/themesuggestions/", 0) == 0 &&
                                 file->find("/../") == std::string::npos);
            }
        }
    }
}
