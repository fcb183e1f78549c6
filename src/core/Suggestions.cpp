// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Suggestions.hpp"

#include "core/AppData.hpp"
#include "core/OnlineConfigs.hpp"
#include "platform/ExternalJson.hpp"

#include "platform/Failure.hpp"
#include "torvia_config.h"

#include <iostream>

namespace torvia {

// Both come from the build configuration and are read by clientOptions only when a client is made,
// so a later change applies only after resetClient.
std::string Suggestions::sdkKey = TORVIA_CONFIGCAT_SDK_KEY;
std::string Suggestions::baseUrl = TORVIA_CONFIGCAT_BASE_URL;

namespace {

// A function-local static holds the one shared client that ensureClient, client and resetClient
// all reach.
std::shared_ptr<FeatureFlags>& theClient() {
    static std::shared_ptr<FeatureFlags> c;
    return c;
}

std::shared_ptr<FeatureFlags> ensureClient() {
    auto& c = theClient();
    // The client is made on the first fetch that has a key, with the options as they are at that
    // moment.
    if (!c) c = std::make_shared<FeatureFlags>(Suggestions::clientOptions());
    return c;
}

// This remembers that the no-key message was printed; resetClient clears it so the message can
// print again.
bool& toldOff() {
    static bool told = false;
    return told;
}

// The text is labelled with its key, so ExternalJson can name which remote setting it parsed.
nlohmann::ordered_json parseObject(const std::string& key, const std::string& text) {
    return ExternalJson::parseObject<nlohmann::ordered_json>(text, "remote setting \"" + key + "\"");
}

} // namespace

FeatureFlagsOptions Suggestions::clientOptions() {
    FeatureFlagsOptions o;
    o.sdkKey = sdkKey;
    o.baseUrl = baseUrl;
    // Every 60 s a poll, up to 5 s of waiting at start, a 10 s connect limit and a 20 s I/O limit.
    o.pollIntervalMs = 60000;
    o.maxInitWaitMs = 5000;
    o.connectTimeoutMs = 10000;
    o.ioTimeoutMs = 20000;
    return o;
}

// The pointer is null until a fetch with a key, and again after resetClient, while theClient keeps
// ownership.
FeatureFlags* Suggestions::client() { return theClient().get(); }

void Suggestions::resetClient() {
    theClient().reset();
    toldOff() = false;
}

Task<void> Suggestions::fetch() {
    if (sdkKey.empty()) {
        // Nothing to read: the fallbacks stay, and the start says so once.
        if (!toldOff()) std::cout << "Remote settings are off: this build has no SDK key." << std::endl;
        toldOff() = true;
        co_return;
    }
    try {
        // Kept alive here even if the client is dropped meanwhile.
        std::shared_ptr<FeatureFlags> flags = ensureClient();
        // The four values are awaited one after another, and a failure in any of them skips every
        // assignment below.
        std::string themes = co_await flags->getStringValue("suggestedthemes");
        std::string icons = co_await flags->getStringValue("suggestedicons");
        std::string videos = co_await flags->getStringValue("commonvideosuggestion");
        std::string versText = co_await flags->getStringValue("latestappvers");

        // Each suggestion is parsed and then stored in turn, so a bad text stops only the ones
        // after it. The object check on the version text comes after all three, so a version that
        // is not an object still lets the suggestions be replaced, but leaves latestVers as it
        // was.
        nlohmann::ordered_json vers = ExternalJson::parse<nlohmann::ordered_json>(versText);
        OnlineConfigs::suggestedThemes = parseObject("suggestedthemes", themes);
        OnlineConfigs::suggestedIcons = parseObject("suggestedicons", icons);
        OnlineConfigs::vidSuggests = parseObject("commonvideosuggestion", videos);
        if (!vers.is_object()) throw std::runtime_error("remote setting \"latestappvers\" is not a JSON object");
        AppData::latestVers = std::move(vers);
    } catch (const std::exception& e) {
        // Failures are reported and swallowed, so fetch never raises and anything not yet assigned
        // keeps its earlier value.
        reportFailure("Remote settings", e);
    }
}

} // namespace torvia
