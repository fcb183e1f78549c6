// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FeatureFlags.hpp"

#include "support/ConfigCatAnswers.hpp"
#include "support/LoopbackServer.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace torvia;
using namespace torvia::test;

namespace {

// A poll clock moved by hand.
class ManualClock : public PollClock {
public:
    // start records the interval and callback and zeroes the elapsed time, so each start begins a
    // fresh period; PollsEverySixtySeconds reads the interval back after construction to see that
    // pollIntervalMs arrived here.
    void start(unsigned intervalMs, std::function<void()> tick) override {
        interval_ = intervalMs;
        tick_ = std::move(tick);
        elapsed_ = 0;
    }
    // With the callback dropped, later advance calls fire nothing.
    void stop() override { tick_ = nullptr; }
    // advance fires one tick per whole interval passed and keeps the remainder: at 60000 ms,
    // advance(59999) fires nothing, a following advance(1) fires once, and advance(120000) fires
    // twice. tick_ is checked before each round, so a stop during a tick ends the loop.
    void advance(unsigned ms) {
        elapsed_ += ms;
        while (tick_ && elapsed_ >= interval_) {
            elapsed_ -= interval_;
            tick_();
        }
    }
    unsigned interval() const { return interval_; }
private:
    unsigned interval_ = 0;
    unsigned elapsed_ = 0;
    std::function<void()> tick_;
};

// Short timeouts make failing cases end quickly, and a ManualClock is the default, so no poll
// fires unless a test advances it; MainLoopClockPolls sets clock back to null afterwards.
FeatureFlagsOptions optionsFor(const std::string& base, std::shared_ptr<PollClock> clock = nullptr) {
    FeatureFlagsOptions o;
    o.sdkKey = kTestSdkKey;
    o.baseUrl = base;
    o.maxInitWaitMs = 2000;
    o.connectTimeoutMs = 1000;
    o.ioTimeoutMs = 1000;
    o.clock = clock ? clock : std::make_shared<ManualClock>();
    return o;
}

// Wraps getStringValue in a task that runUntilDone can drive; the key is taken by value so it
// lives in the coroutine frame.
Task<std::string> read(FeatureFlags& flags, std::string key) {
    co_return co_await flags.getStringValue(std::move(key));
}

} // namespace

TEST(FeatureFlags, ReadsStringSettingsOfTheConfig) {
    LoopbackServer server;
    // The config holds two strings plus a bool, an int and a double; only the strings read back,
    // the rest fall to the default.
    server.on(configCatPath(), LoopbackReply::json(configCatV6({{"suggestedthemes", R"({"a":{}})"},
                                                                {"latestappvers", ""},
                                                                {"flag", true},
                                                                {"count", 3},
                                                                {"ratio", 0.5}})));
    FeatureFlags flags(optionsFor(server.baseUrl()));
    // The config URL is the base URL with configCatPath() appended directly.
    EXPECT_EQ(flags.configUrl(), server.baseUrl() + configCatPath());
    EXPECT_EQ(runUntilDone(read(flags, "suggestedthemes")), R"({"a":{}})");
    EXPECT_EQ(runUntilDone(read(flags, "latestappvers")), "");
    // Other types and missing keys read as the default.
    EXPECT_EQ(runUntilDone(read(flags, "flag")), "Default");
    // The fallback for a non-string or missing key is "Default" unless the caller passes one.
    EXPECT_EQ(runUntilDone(read(flags, "count")), "Default");
    EXPECT_EQ(runUntilDone(read(flags, "ratio")), "Default");
    EXPECT_EQ(runUntilDone(read(flags, "nothere")), "Default");
    EXPECT_EQ(runUntilDone(flags.getStringValue("nothere", "mine")), "mine");
    // One fetch served every read.
    EXPECT_EQ(server.hits(configCatPath()), 1);
    // The fetch asks for JSON through the Accept header.
    EXPECT_EQ(server.requests()[0].header("Accept"), "application/json");
}

TEST(FeatureFlags, ReadsTheOlderLayout) {
    LoopbackServer server;
    // configCatV5 builds the older layout; the same key must read back the same string.
    server.on(configCatPath(), LoopbackReply::json(configCatV5({{"latestappvers", R"({"publicrelease":{}})"}})));
    FeatureFlags flags(optionsFor(server.baseUrl()));
    EXPECT_EQ(runUntilDone(read(flags, "latestappvers")), R"({"publicrelease":{}})");
}

// readString is static and takes the raw text, so layouts are checked without a server. Accepted:
// f.k with t 1 and v.s a string, with no t at all, or with v itself a string. Refused: t 0 or the
// string "1", a non-string s, no v, k not an object, k missing, f an array, no f, a top-level
// array, and text that is not JSON, empty included.
TEST(FeatureFlags, DocumentShapes) {
    struct Case {
        const char* doc;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"f":{"k":{"t":1,"v":{"s":"text"}}}})", "text"},
        {R"({"f":{"k":{"v":{"s":"untyped"}}}})", "untyped"},
        {R"({"f":{"k":{"t":1,"v":"older"}}})", "older"},
        {R"({"f":{"k":{"t":0,"v":{"b":true}}}})", nullptr},
        {R"({"f":{"k":{"t":1,"v":{"s":5}}}})", nullptr},
        {R"({"f":{"k":{"t":"1","v":{"s":"x"}}}})", nullptr},
        {R"({"f":{"k":{"t":1}}})", nullptr},
        {R"({"f":{"k":"text"}})", nullptr},
        {R"({"f":{"other":{"t":1,"v":{"s":"x"}}}})", nullptr},
        {R"({"f":[]})", nullptr},
        {R"({"p":{}})", nullptr},
        {R"([1,2])", nullptr},
        {"Default", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        bool ok = FeatureFlags::readString(c.doc, "k", out);
        EXPECT_EQ(ok, c.expected != nullptr) << c.doc;
        // out is compared only when a value is expected and was found; refused cases leave it
        // unchecked.
        if (c.expected && ok) {
            EXPECT_EQ(out, c.expected) << c.doc;
        }
    }
}

// Each failure mode, an error status, non-JSON, JSON without f, an empty body or a reply slower
// than the inactivity limit, must give the default, count as one fetch and leave lastError
// non-empty.
TEST(FeatureFlags, UnreadableServiceGivesDefault) {
    struct Case {
        const char* name;
        LoopbackReply reply;
    };
    const Case cases[] = {
        {"server error", LoopbackReply::error(500)},
        {"not found", LoopbackReply::error(404)},
        {"forbidden", LoopbackReply::error(403)},
        {"garbage", LoopbackReply::garbage()},
        {"JSON without settings", LoopbackReply::json(R"({"p":{"u":"x"}})")},
        {"empty body", LoopbackReply::json("")},
        {"slower than the receive timeout", LoopbackReply::json(configCatV6({{"k", "v"}})).slow(3000)},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        server.on(configCatPath(), c.reply);
        FeatureFlagsOptions o = optionsFor(server.baseUrl());
        // 200 ms of inactivity against a 3000 ms delay times the last case out; the 1500 ms bound
        // shows the read ends when the fetch fails, not at the end of the 2000 ms initial wait.
        o.ioTimeoutMs = 200;
        FeatureFlags flags(o);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runUntilDone(read(flags, "k")), "Default") << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << c.name;
        // Failed fetches count too, and none is retried without a poll.
        EXPECT_EQ(flags.fetchCount(), 1) << c.name;
        EXPECT_FALSE(flags.lastError().empty()) << c.name;
    }
}

TEST(FeatureFlags, ServerDownGivesDefault) {
    // A refused connection gives the default, as does a server taken down after its handler is
    // set, which still counts one fetch.
    FeatureFlags closed(optionsFor(LoopbackServer::closedPortUrl()));
    EXPECT_EQ(runUntilDone(read(closed, "k")), "Default");

    LoopbackServer server;
    server.on(configCatPath(), LoopbackReply::json(configCatV6({{"k", "v"}})));
    server.down();
    FeatureFlags flags(optionsFor(server.baseUrl()));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "Default");
    EXPECT_EQ(flags.fetchCount(), 1);
}

// The 150 ms initial wait is shorter than the 700 ms reply and the 5000 ms inactivity limit, so
// the first read gives up while the fetch goes on.
TEST(FeatureFlags, FirstReadWaitsNoLongerThanTheInitialWait) {
    LoopbackServer server;
    server.on(configCatPath(), LoopbackReply::json(configCatV6({{"k", "late"}})).slow(700));
    FeatureFlagsOptions o = optionsFor(server.baseUrl());
    o.maxInitWaitMs = 150;
    o.ioTimeoutMs = 5000;
    FeatureFlags flags(o);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runUntilDone(read(flags, "k")), "Default");
    // A second read does not wait again: the wait counts from the start.
    EXPECT_EQ(runUntilDone(read(flags, "k")), "Default");
    // Both reads finish within 600 ms, under the reply's 700 ms delay, so neither waited for the
    // reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    // The slow answer still lands in the cache.
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 1; }, 3000));
    // fetchCount reaching 1 marks the late reply as stored; this read now gets "late" instead of
    // the default.
    EXPECT_EQ(runUntilDone(read(flags, "k")), "late");
}

TEST(FeatureFlags, ReadWaitsForTheFirstFetch) {
    LoopbackServer server;
    // A 150 ms delay lies inside the 2000 ms initial wait from optionsFor, so the first read waits
    // and gets the fetched value.
    server.on(configCatPath(), LoopbackReply::json(configCatV6({{"k", "v"}})).slow(150));
    FeatureFlags flags(optionsFor(server.baseUrl()));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "v");
}

TEST(FeatureFlags, NoKeyReadsDefaultWithoutNetwork) {
    LoopbackServer server;
    // onAny answers every path, so a request to any URL a strange key produced would be recorded.
    server.onAny([](const LoopbackRequest&) { return LoopbackReply::json(configCatV6({{"k", "v"}})); });
    // Empty keys and keys with path, space or query characters all leave the client disabled:
    // reads give the default, and neither refresh nor 120 s of clock time sends a request.
    for (const char* key : {"", "../../etc/passwd", "key with space", "a?b=c"}) {
        auto clock = std::make_shared<ManualClock>();
        FeatureFlagsOptions o = optionsFor(server.baseUrl(), clock);
        o.sdkKey = key;
        FeatureFlags flags(o);
        EXPECT_FALSE(flags.enabled()) << key;
        EXPECT_EQ(runUntilDone(read(flags, "k")), "Default") << key;
        runUntilDone(flags.refresh());
        clock->advance(120000);
        // Gives queued work time to run before the request list is checked.
        pump(50);
    }
    EXPECT_TRUE(server.requests().empty());
}

// answers counts requests reaching the server; value is what the next answer carries.
TEST(FeatureFlags, PollsEverySixtySeconds) {
    LoopbackServer server;
    std::string value = "first";
    int answers = 0;
    server.on(configCatPath(), [&](const LoopbackRequest&) {
        ++answers;
        return LoopbackReply::json(configCatV6({{"k", value}}));
    });
    auto clock = std::make_shared<ManualClock>();
    FeatureFlagsOptions o = optionsFor(server.baseUrl(), clock);
    o.pollIntervalMs = 60000;
    FeatureFlags flags(o);
    // Construction started the clock with the configured 60000 ms.
    EXPECT_EQ(clock->interval(), 60000u);
    EXPECT_EQ(runUntilDone(read(flags, "k")), "first");

    // Reads answer from the cache until the next poll.
    value = "second";
    // One millisecond short of the interval: no poll, and the cache still answers "first".
    clock->advance(59999);
    pump(50);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(runUntilDone(read(flags, "k")), "first");

    // The last millisecond completes the interval; one tick starts the second fetch, and waitFor
    // lets it finish.
    clock->advance(1);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 2; }));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "second");

    // A failed poll keeps the last config; a later one recovers.
    server.on(configCatPath(), LoopbackReply::error(500));
    // A 500 and then a downed server each complete a fetch (count 3, then 4) without replacing the
    // cached "second".
    clock->advance(60000);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 3; }));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "second");
    server.down();
    clock->advance(60000);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 4; }));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "second");
}

TEST(FeatureFlags, ATricklingServiceNeverStopsThePolls) {
    // The first answer trickles one byte every 20 ms and never ends: the
    // fetch ends at its deadline, the read gives the default, and the next
    // poll fetches again (before, every later poll was skipped as "still
    // fetching"). A nested config is refused like garbage.
    LoopbackServer server;
    int answers = 0;
    server.on(configCatPath(), [&](const LoopbackRequest&) {
        ++answers;
        // The first answer never ends, the second nests 301 levels under f (the f object plus 300
        // arrays), the third is a normal config.
        if (answers == 1) return LoopbackReply::json(configCatV6({{"k", "never"}})).trickle(20);
        if (answers == 2) return LoopbackReply::json("{\"f\":" + std::string(300, '[') + std::string(300, ']') + "}");
        return LoopbackReply::json(configCatV6({{"k", "third"}}));
    });
    auto clock = std::make_shared<ManualClock>();
    FeatureFlagsOptions o = optionsFor(server.baseUrl(), clock);
    // requestTimeoutMs is the whole-fetch deadline; the steady bytes keep the 1000 ms inactivity
    // limit from firing, so only this 300 ms ends the first fetch.
    o.requestTimeoutMs = 300;
    FeatureFlags flags(o);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 1; }));
    // lastError names each fetch's cause: "timed out" for the first, the depth refusal for the
    // second.
    EXPECT_NE(flags.lastError().find("timed out"), std::string::npos) << flags.lastError();
    EXPECT_EQ(runUntilDone(read(flags, "k")), "Default");
    clock->advance(60000);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 2; }));
    EXPECT_NE(flags.lastError().find("deeper than 64"), std::string::npos) << flags.lastError();
    clock->advance(60000);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 3; }));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "third");
    // Three requests in all: no fetch ran outside the first fetch and the two polls.
    EXPECT_EQ(answers, 3);
}

TEST(FeatureFlags, UnchangedConfigIsNotSentAgain) {
    LoopbackServer server;
    // The config goes out with ETag "v1", and a request carrying that value in If-None-Match gets
    // a 304 with an empty body.
    server.on(configCatPath(), [](const LoopbackRequest& r) {
        if (r.header("If-None-Match") == "\"v1\"") return LoopbackReply::error(304, "");
        LoopbackReply a = LoopbackReply::json(configCatV6({{"k", "v"}}));
        a.headers = {{"ETag", "\"v1\""}};
        return a;
    });
    auto clock = std::make_shared<ManualClock>();
    FeatureFlags flags(optionsFor(server.baseUrl(), clock));
    EXPECT_EQ(runUntilDone(read(flags, "k")), "v");
    clock->advance(60000);
    ASSERT_TRUE(waitFor([&] { return flags.fetchCount() == 2; }));
    // The poll repeats the ETag it got; the 304 counts as a fetch, sets no error and keeps the
    // cached "v".
    EXPECT_EQ(server.requests().back().header("If-None-Match"), "\"v1\"");
    EXPECT_TRUE(flags.lastError().empty());
    EXPECT_EQ(runUntilDone(read(flags, "k")), "v");
}

// With no clock given, the client polls on its own timer; 40 ms gives three fetches well within 3
// s.
TEST(FeatureFlags, MainLoopClockPolls) {
    LoopbackServer server;
    server.on(configCatPath(), LoopbackReply::json(configCatV6({{"k", "v"}})));
    FeatureFlagsOptions o = optionsFor(server.baseUrl());
    o.clock = nullptr; // the program's own timer
    o.pollIntervalMs = 40;
    FeatureFlags flags(o);
    EXPECT_TRUE(waitFor([&] { return flags.fetchCount() >= 3; }, 3000));
}

// Destroying the client while a read waits on the 300 ms first fetch must end that read with the
// default, and no further request may follow.
TEST(FeatureFlags, DroppedClientEndsWaitingReadsAndPolls) {
    LoopbackServer server;
    server.on(configCatPath(), LoopbackReply::json(configCatV6({{"k", "v"}})).slow(300));
    auto clock = std::make_shared<ManualClock>();
    std::string got;
    bool done = false;
    {
        FeatureFlags flags(optionsFor(server.baseUrl(), clock));
        // The reader writes through pointers to test locals that outlive the client, since it may
        // finish after flags is gone.
        auto reader = [](FeatureFlags* f, std::string* out, bool* fin) -> Task<void> {
            *out = co_await f->getStringValue("k");
            *fin = true;
        };
        spawn(reader(&flags, &got, &done));
        // A predicate that is never true just runs the loop for 20 ms, leaving the read waiting on
        // the slow reply.
        waitFor([] { return false; }, 20);
        EXPECT_FALSE(done);
    }
    // done is true as soon as the block closes, so destroying the client resumed the read.
    EXPECT_TRUE(done);
    EXPECT_EQ(got, "Default");
    // A tick after destruction must send nothing: hits stays 1.
    clock->advance(60000);
    // The fetch under way ends quietly.
    waitFor([] { return false; }, 400);
    EXPECT_EQ(server.hits(configCatPath()), 1);
}
