// SPDX-License-Identifier: GPL-3.0-or-later
// Client of a ConfigCat-style feature-flag service, reading the public CDN
// protocol: GET <base>/configuration-files/<sdkKey>/config_v6.json, whose
// answer maps each setting key to its typed value
//   {"p":{...},"f":{"key":{"t":1,"v":{"s":"text"}}}}
// (the older layout {"f":{"key":{"t":1,"v":"text"}}} is read as well).
//
// Automatic polling: the config is fetched when the client is made and then
// every poll interval for the client's life; reads answer from the last
// config that arrived. A read made before the first fetch has finished waits
// for it, but never past the initial wait counted from the client's start.
// Anything that cannot be read (no SDK key, service down, slow, an error
// status, garbage, a missing key, a setting that is not a string) reads as
// the caller's default, "Default" unless given. The client prints nothing.
#pragma once

#include "platform/Http.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace torvia {

// What calls the poll: the main loop's timer in the program, a hand-driven
// clock in tests.
class PollClock {
public:
    virtual ~PollClock() = default;
    // Calls tick every intervalMs until stop(); one schedule at a time.
    virtual void start(unsigned intervalMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

class MainLoopClock : public PollClock {
public:
    ~MainLoopClock() override;
    void start(unsigned intervalMs, std::function<void()> tick) override;
    void stop() override;
private:
    static int fire(void* self);
    unsigned source_ = 0;
    std::function<void()> tick_;
};

struct FeatureFlagsOptions {
    std::string sdkKey;  // empty: every read gives the default, no network
    std::string baseUrl; // e.g. "https://cdn-global.configcat.com"
    unsigned pollIntervalMs = 60000;
    unsigned maxInitWaitMs = 5000;
    unsigned connectTimeoutMs = 10000;
    unsigned ioTimeoutMs = 20000; // receive and send
    // Whole fetch of the config, so that a trickling answer ends and the
    // next poll runs; and the largest config accepted.
    unsigned requestTimeoutMs = HttpRequest::defaultDeadlineMs;
    std::size_t maxConfigBytes = HttpRequest::documentCap;
    std::shared_ptr<PollClock> clock; // null: a MainLoopClock
};

class FeatureFlags {
public:
    static constexpr const char* defaultText = "Default";

    explicit FeatureFlags(FeatureFlagsOptions options);
    ~FeatureFlags();
    FeatureFlags(const FeatureFlags&) = delete;
    FeatureFlags& operator=(const FeatureFlags&) = delete;

    Task<std::string> getStringValue(std::string key, std::string defaultValue = defaultText);

    // Fetches the config now, as a poll does; ends when that fetch has ended
    // (at once when another is under way or no key is set). Raises nothing.
    Task<void> refresh();

    // The config's address (empty without a usable key).
    std::string configUrl() const;
    // Whether a key is set and the client talks to the service at all.
    bool enabled() const;
    // Fetches ended so far (successful or not), and why the last one failed
    // (empty after a success). For diagnostics and tests.
    int fetchCount() const;
    std::string lastError() const;

    // Reads one string setting from a config document as the service sends
    // it into out; false when the document or the setting cannot be read.
    static bool readString(const std::string& configJson, const std::string& key, std::string& out);
    // The settings of a config document (its "f" member, setting key ->
    // setting); raises when the text is no such document.
    static nlohmann::json readSettings(const std::string& configJson);
    // One string setting into out; false when it is missing or no text.
    static bool stringSetting(const nlohmann::json& settings, const std::string& key, std::string& out);

    struct State;
private:
    std::shared_ptr<State> state_;
};

} // namespace torvia
