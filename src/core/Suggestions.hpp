// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the four remote settings into OnlineConfigs and AppData::latestVers.
#pragma once

#include "platform/FeatureFlags.hpp"
#include "platform/Task.hpp"

#include <memory>
#include <string>

namespace torvia {

class Suggestions {
public:
    // Reads "suggestedthemes", "suggestedicons", "commonvideosuggestion" and
    // "latestappvers" and stores each decoded object. Raises nothing: a
    // failure is printed and ends the fetch, fields stored before it keep
    // their new values, the others their old ones.
    static Task<void> fetch();

    // The service client is made by the first fetch with these settings and
    // kept (polling) for the life of the program. Production values are the
    // build settings; tests point them at a loopback server.
    static std::string sdkKey;
    static std::string baseUrl;
    static FeatureFlagsOptions clientOptions();

    // The client, once a fetch has made it.
    static FeatureFlags* client();
    // Drops the client so the next fetch makes a new one (tests).
    static void resetClient();
};

} // namespace torvia
