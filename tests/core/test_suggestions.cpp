// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppData.hpp"
#include "core/OnlineConfigs.hpp"
#include "core/Suggestions.hpp"

#include "support/ConfigCatAnswers.hpp"
#include "support/LoopbackServer.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using namespace torvia::test;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The two groups are listed "zeta" before "alpha", so the decoding test can tell whether the
// remote order is kept or the keys are sorted.
const char* kThemes =
    R"({"zeta":{"Orchis":{"api":"https://api.example/repos/a/orchis","icon":"https://img.example/o.png"}},)"
    R"("alpha":{"Arc":{"api":"https://api.example/repos/b/arc","icon":"https://img.example/a.png"}}})";
const char* kIcons =
    R"({"top":{"Papirus":{"api":"https://api.example/repos/p/papirus","icon":"https://img.example/p.png"}}})";
const char* kVideos =
    R"({"main":{"thumbnail":"https://img.example/t.png","toptext":"New","maintext":"Watch",)"
    R"("lowtext":"now","description":"d","link":"https://video.example/1"},)"
    R"("side":{"thumbnail":"https://img.example/s.png","toptext":"A","maintext":"B","description":"e","link":"https://video.example/2"}})";
// The version document announces 1.7.0, which is newer than this build because the update check
// below answers false. Its minimum of 1.5.0 is already reached.
const char* kVers = R"({"publicrelease":{"vers":"1.7.0","notify":true,"link":"https://dl.example/t.zip",)"
                    R"("features":{"Speed":{"desc":"Faster"}}},"minVersion":"1.5.0"})";

// About 200 KB of nesting: it would overflow the stack when copied.
const std::string kDeep = "{\"publicrelease\":" + std::string(100000, '[') + std::string(100000, ']') + "}";

// Each test gets its own loopback server. SetUp points Suggestions at it and starts every decoded
// field empty.
class SuggestionsFetch : public ::testing::Test {
protected:
    void SetUp() override {
        // The client is dropped before the key and address change, because a client is kept across
        // fetches and would otherwise still point at an earlier test's server.
        Suggestions::resetClient();
        Suggestions::sdkKey = kTestSdkKey;
        Suggestions::baseUrl = server.baseUrl();
        clearFields();
    }
    // Resetting the shared statics here lets later suites start with empty fields and with
    // isUpToDate true.
    void TearDown() override {
        Suggestions::resetClient();
        clearFields();
    }
    static void clearFields() {
        OnlineConfigs::suggestedThemes = ordered_json::object();
        OnlineConfigs::suggestedIcons = ordered_json::object();
        OnlineConfigs::vidSuggests = ordered_json::object();
        AppData::latestVers = json::object();
        AppData::isUpToDate = true;
        AppData::DataFile = ordered_json::object();
    }
    // Every field is marked with an "old" key. After a fetch, a field that still contains "old"
    // was kept, and one without it was replaced.
    static void setOld() {
        OnlineConfigs::suggestedThemes = {{"old", "themes"}};
        OnlineConfigs::suggestedIcons = {{"old", "icons"}};
        OnlineConfigs::vidSuggests = {{"old", "videos"}};
        AppData::latestVers = {{"old", "vers"}};
    }
    // A null argument leaves that setting out of the answer. Each text is passed as a JSON string
    // value rather than as parsed JSON, so the fetch has to parse it itself; this is why "Default"
    // counts as not JSON.
    void serve(const char* themes, const char* icons, const char* videos, const char* vers) {
        std::vector<std::pair<std::string, json>> s;
        if (themes) s.emplace_back("suggestedthemes", themes);
        if (icons) s.emplace_back("suggestedicons", icons);
        if (videos) s.emplace_back("commonvideosuggestion", videos);
        if (vers) s.emplace_back("latestappvers", vers);
        server.on(configCatPath(), LoopbackReply::json(configCatV6(s)));
    }
    // Runs a fetch and returns what it printed.
    static std::string fetch() {
        // Stdout is captured so a test can check whether the fetch printed a failure. An empty
        // capture is what a successful fetch gives.
        testing::internal::CaptureStdout();
        runUntilDone(Suggestions::fetch());
        return testing::internal::GetCapturedStdout();
    }

    LoopbackServer server;
};

} // namespace

// All four settings are served. The fetch must print nothing, make exactly one request, and store
// each setting exactly as its text parses.
TEST_F(SuggestionsFetch, DecodesTheFourSettings) {
    serve(kThemes, kIcons, kVideos, kVers);
    EXPECT_EQ(fetch(), "");
    EXPECT_EQ(OnlineConfigs::suggestedThemes, ordered_json::parse(kThemes));
    // Groups keep the remote order: the store reads the first and the last.
    EXPECT_EQ(OnlineConfigs::suggestedThemes.begin().key(), "zeta");
    EXPECT_EQ(OnlineConfigs::suggestedThemes["zeta"]["Orchis"]["api"], "https://api.example/repos/a/orchis");
    EXPECT_EQ(OnlineConfigs::suggestedIcons, ordered_json::parse(kIcons));
    EXPECT_EQ(OnlineConfigs::vidSuggests["main"]["link"], "https://video.example/1");
    EXPECT_EQ(AppData::latestVers, nlohmann::ordered_json::parse(kVers));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SuggestionsFetch, ClientIsMadeOnceAndKept) {
    serve(kThemes, kIcons, kVideos, kVers);
    fetch();
    FeatureFlags* first = Suggestions::client();
    ASSERT_NE(first, nullptr);
    // The client's address is the fixture server's base URL plus the ConfigCat path, which shows
    // that the baseUrl set in SetUp is the one used.
    EXPECT_EQ(first->configUrl(), server.baseUrl() + configCatPath());
    fetch();
    EXPECT_EQ(Suggestions::client(), first);
    // The second fetch read the client's cache.
    EXPECT_EQ(server.requests().size(), 1u);
    // The expected options are a 60 s poll, a 5 s initial wait, a 10 s connect timeout and a 20 s
    // I/O timeout, all given in milliseconds.
    FeatureFlagsOptions o = Suggestions::clientOptions();
    EXPECT_EQ(o.pollIntervalMs, 60000u);
    EXPECT_EQ(o.maxInitWaitMs, 5000u);
    EXPECT_EQ(o.connectTimeoutMs, 10000u);
    EXPECT_EQ(o.ioTimeoutMs, 20000u);
}

// The new flags say which fields a failing fetch still replaced. The expectations show that a
// version document that is missing, not JSON or nested too deep replaces nothing. Otherwise the
// settings are stored in the order themes, icons, videos, version, stopping at the first bad one.
// For example, "videos not an object" replaces themes and icons but keeps videos and the version.
TEST_F(SuggestionsFetch, FailuresKeepFields) {
    struct Case {
        const char* name;
        const char *themes, *icons, *videos, *vers;
        bool newThemes, newIcons, newVideos, newVers;
    };
    const Case cases[] = {
        {"version document not JSON", kThemes, kIcons, kVideos, "Default", false, false, false, false},
        {"version document missing", kThemes, kIcons, kVideos, nullptr, false, false, false, false},
        {"themes not an object", "[1,2]", kIcons, kVideos, kVers, false, false, false, false},
        {"themes missing", nullptr, kIcons, kVideos, kVers, false, false, false, false},
        {"icons garbage", kThemes, "{broken", kVideos, kVers, true, false, false, false},
        {"videos not an object", kThemes, kIcons, "\"text\"", kVers, true, true, false, false},
        {"version document not an object", kThemes, kIcons, kVideos, "[]", true, true, true, false},
        {"version document nested too deep", kThemes, kIcons, kVideos, kDeep.c_str(), false, false, false, false},
        {"icons nested too deep", kThemes, kDeep.c_str(), kVideos, kVers, true, false, false, false},
    };
    for (const Case& c : cases) {
        // The client is rebuilt for every case, because a kept client would answer from its cache
        // with the previous case's settings.
        Suggestions::resetClient();
        serve(c.themes, c.icons, c.videos, c.vers);
        // The marks are set after serving and before fetching, so only this case's fetch can
        // remove them.
        setOld();
        std::string printed = fetch();
        EXPECT_NE(printed, "") << c.name << ": the failure is printed";
        EXPECT_EQ(OnlineConfigs::suggestedThemes.contains("old"), !c.newThemes) << c.name;
        EXPECT_EQ(OnlineConfigs::suggestedIcons.contains("old"), !c.newIcons) << c.name;
        EXPECT_EQ(OnlineConfigs::vidSuggests.contains("old"), !c.newVideos) << c.name;
        EXPECT_EQ(AppData::latestVers.contains("old"), !c.newVers) << c.name;
    }
}

// Each case gets a fresh server that is down, returns 500, or sends garbage. The fields start
// empty from SetUp and are never marked, so they must still be empty and the output must name the
// remote settings.
TEST_F(SuggestionsFetch, UnreachableServiceLeavesFieldsEmpty) {
    struct Case {
        const char* name;
        std::function<void(LoopbackServer&)> arrange;
    };
    const Case cases[] = {
        {"down", [](LoopbackServer& s) { s.down(); }},
        {"error status", [](LoopbackServer& s) { s.on(configCatPath(), LoopbackReply::error(500)); }},
        {"garbage", [](LoopbackServer& s) { s.on(configCatPath(), LoopbackReply::garbage()); }},
    };
    for (const Case& c : cases) {
        // A server local to the case keeps "down" from affecting the fixture's server, and baseUrl
        // is moved to it after the client reset.
        LoopbackServer local;
        c.arrange(local);
        Suggestions::resetClient();
        Suggestions::baseUrl = local.baseUrl();
        std::string printed = fetch();
        EXPECT_NE(printed.find("Remote settings"), std::string::npos) << c.name << ": " << printed;
        EXPECT_TRUE(OnlineConfigs::suggestedThemes.empty()) << c.name;
        EXPECT_TRUE(OnlineConfigs::suggestedIcons.empty()) << c.name;
        EXPECT_TRUE(OnlineConfigs::vidSuggests.empty()) << c.name;
        EXPECT_TRUE(AppData::latestVers.empty()) << c.name;
    }
}

// With an empty key the fetch leaves the fields empty and never contacts the server.
TEST_F(SuggestionsFetch, NoKeyLeavesFieldsEmptyWithoutNetwork) {
    serve(kThemes, kIcons, kVideos, kVers);
    Suggestions::sdkKey = "";
    fetch();
    EXPECT_TRUE(OnlineConfigs::suggestedThemes.empty());
    EXPECT_TRUE(AppData::latestVers.empty());
    EXPECT_TRUE(server.requests().empty());
}

// Because latestVers starts empty, the update check fetches first. That fetch fills the other
// settings too, such as the icons, and 1.7.0 makes the check answer false.
TEST_F(SuggestionsFetch, UpdateCheckFetchesAnEmptyDocument) {
    serve(kThemes, kIcons, kVideos, kVers);
    EXPECT_FALSE(runUntilDone(AppData::isLatestUpdate()));
    EXPECT_FALSE(AppData::isUpToDate);
    EXPECT_EQ(AppData::latestVers["publicrelease"]["vers"], "1.7.0");
    EXPECT_EQ(OnlineConfigs::suggestedIcons, ordered_json::parse(kIcons));
    // Known now: the next check does not fetch, and the minimum is reached.
    EXPECT_TRUE(runUntilDone(AppData::isLatestUpdate(true)));
    EXPECT_TRUE(AppData::isUpToDate);
    EXPECT_EQ(server.requests().size(), 1u);
}
