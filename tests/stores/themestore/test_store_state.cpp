// SPDX-License-Identifier: GPL-3.0-or-later
// The store page's state: delayed searches, history navigation, refresh,
// dropped late answers and the suggestion downloads, against a loopback
// code-hosting service.
#include "stores/GitHubFixture.hpp"

#include "core/OnlineConfigs.hpp"
#include "stores/themestore/ThemeIconInstallerState.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace torvia;
using namespace torvia::test;

namespace {

class StoreState : public ::testing::Test {
protected:
    void SetUp() override {
        gh.server.on("/api/search/repositories", [this](const LoopbackRequest& r) {
            std::string q = r.param("q");
            if (q.rfind("empty", 0) == 0) return LoopbackReply::json(GitHubFixture::searchAnswer({}));
            if (q.rfind("limited", 0) == 0) return LoopbackReply::json(R"({"message":"API rate limit exceeded"})");
            auto reply =
                LoopbackReply::json(GitHubFixture::searchAnswer({gh.record("o", "r-" + q.substr(0, q.find(' ')))}));
            return q.rfind("slow", 0) == 0 ? reply.slow(slowMs) : reply;
        });
    }
    void TearDown() override { OnlineConfigs::suggestedThemes = nlohmann::ordered_json::object(); }

    std::unique_ptr<ThemeIconInstallerState> make(const std::string& type) {
        StoreContext links{gh.hosts(), home.path(), work.path(), home.path()};
        auto s = std::make_unique<ThemeIconInstallerState>(
            type, links, [this] { ++rebuilds; }, [this](const std::string& t) { box = t; });
        s->start();
        return s;
    }
    // The name of the first result, once a search has ended.
    static std::string first(const ThemeIconInstallerState& s) {
        return s.results.empty() ? std::string() : s.results[0]["name"].get<std::string>();
    }
    bool searched(const ThemeIconInstallerState& s, const std::string& name) {
        return waitFor([&] { return first(s) == name && !s.loading; }, 5000);
    }

    GitHubFixture gh;
    TempHome home, work;
    int rebuilds = 0;
    std::string box;
    unsigned slowMs = 400;
};

} // namespace

TEST_F(StoreState, SubmittedTextSearchesAfterTheDelayThenFromTheCache) {
    auto s = make("Icons");
    EXPECT_TRUE(s->isHome);
    EXPECT_EQ(s->chips.at(1), "mac os");
    s->submitted("mac os");
    EXPECT_EQ(s->query, "mac os");
    EXPECT_TRUE(s->debouncePending());
    EXPECT_EQ(gh.searchQueries().size(), 0u); // typing and submitting wait for the delay
    ASSERT_TRUE(searched(*s, "r-mac"));
    EXPECT_FALSE(s->isHome);
    EXPECT_EQ(gh.searchQueries(), std::vector<std::string>{"q=mac+os+icon+linux"});

    // Back and Forward search again, answered from the cache.
    s->submitted("kora");
    ASSERT_TRUE(searched(*s, "r-kora"));
    s->back();
    EXPECT_EQ(box, "mac os");
    ASSERT_TRUE(searched(*s, "r-mac"));
    s->forward();
    EXPECT_EQ(box, "kora");
    ASSERT_TRUE(searched(*s, "r-kora"));
    EXPECT_EQ(gh.searchQueries().size(), 2u);

    // Refresh downloads the current query again; Home keeps the results.
    s->refresh();
    EXPECT_TRUE(s->results.empty());
    ASSERT_TRUE(waitFor([&] { return gh.searchQueries().size() == 3 && !s->loading; }));
    EXPECT_EQ(gh.searchQueries().back(), "q=kora+icon+linux");
    s->home();
    EXPECT_TRUE(s->isHome);
    EXPECT_EQ(box, "");
    EXPECT_EQ(s->query, "");
    EXPECT_EQ(first(*s), "r-kora");
}

TEST_F(StoreState, EmptyFailedAndRateLimitedSearchesCollapseTheResults) {
    auto s = make("Themes");
    s->submitted("");
    EXPECT_FALSE(s->debouncePending());
    EXPECT_TRUE(s->history.entries().empty());

    for (const char* q : {"empty", "limited"}) {
        s->submitted(q);
        ASSERT_TRUE(waitFor([&] { return !s->debouncePending() && s->query.empty(); })) << q;
        EXPECT_TRUE(s->results.empty()) << q;
    }
    EXPECT_FALSE(s->isHome); // the empty answer was taken
    // The failed request ends the loading: the page says what failed and
    // that Refresh tries again, instead of placeholder rows.
    EXPECT_FALSE(s->loading);
    EXPECT_NE(s->failureText.find("\"limited\" failed"), std::string::npos) << s->failureText;
    EXPECT_NE(s->failureText.find("Refresh tries again"), std::string::npos) << s->failureText;
    EXPECT_TRUE(home.exists(".RuoData/cache/search/empty+gtk+theme.json"));
    EXPECT_FALSE(home.exists(".RuoData/cache/search/limited+gtk+theme.json"));
    // The service answers again: the same text now finds something.
    gh.server.on("/api/search/repositories", LoopbackReply::json(GitHubFixture::searchAnswer({gh.record("o", "ok")})));
    s->submitted("limited");
    ASSERT_TRUE(searched(*s, "ok"));
}

TEST_F(StoreState, LateAnswersAreDropped) {
    auto s = make("Themes");
    s->submitted("slow one");
    ASSERT_TRUE(waitFor([&] { return gh.searchQueries().size() == 1; }));
    s->submitted("fast");
    ASSERT_TRUE(searched(*s, "r-fast"));
    // The slow answer arrives after the newer one and changes nothing.
    ASSERT_TRUE(waitFor([&] { return home.exists(".RuoData/cache/search/slow+one+gtk+theme.json"); }));
    EXPECT_EQ(first(*s), "r-fast");
    EXPECT_EQ(s->query, "fast");

    // A page that closes mid-search drops the answer; its cache file stays.
    s->submitted("slow two");
    ASSERT_TRUE(waitFor([&] { return gh.searchQueries().size() == 3; }));
    s.reset();
    int before = rebuilds;
    ASSERT_TRUE(waitFor([&] { return home.exists(".RuoData/cache/search/slow+two+gtk+theme.json"); }));
    EXPECT_EQ(rebuilds, before);

    // A pending timer goes on after the page has gone and fills the cache.
    auto t = make("Themes");
    t->submitted("after");
    before = rebuilds;
    t.reset();
    ASSERT_TRUE(waitFor([&] { return home.exists(".RuoData/cache/search/after+gtk+theme.json"); }));
    EXPECT_EQ(rebuilds, before);
}

TEST_F(StoreState, SuggestionRecordsArriveInOrderAndAreCached) {
    for (const char* n : {"Sweet", "Orchis", "Nordic"})
        gh.server.on(std::string("/api/repos/o/") + n, LoopbackReply::json(gh.record("o", n).dump()));
    const std::string api = gh.hosts().api + "/repos/o/";
    OnlineConfigs::suggestedThemes = nlohmann::ordered_json::parse(
        "{\"Fav\":{\"Sweet\":{\"api\":\"" + api + "Sweet\",\"icon\":\"i\"},\"../bad\":{\"api\":\"" + api +
        "Sweet\",\"icon\":\"i\"},\"Orchis\":{\"api\":\"" + api +
        "Orchis\",\"icon\":\"i\"}},"
        "\"Middle\":{\"Skipped\":{\"api\":\"" +
        api +
        "Skipped\",\"icon\":\"i\"}},"
        "\"Colour\":{\"Nordic\":{\"api\":\"" +
        api + "Nordic\",\"icon\":\"i\"},\"Gone\":{\"api\":\"" + api + "Gone\",\"icon\":\"i\"},\"Sweet\":{\"api\":\"" +
        api + "Sweet\",\"icon\":\"i\"}}}");
    auto s = make("Themes");
    ASSERT_EQ(s->groups.size(), 2u);
    EXPECT_EQ(s->groups[1].name, "Colour");
    // The download of "Gone" fails (404); its part file goes with it.
    ASSERT_TRUE(waitFor([&] {
        return gh.server.hits("/api/repos/o/Gone") == 1 && !work.exists("cache/themesuggestions/Gone.json.part");
    }));
    EXPECT_EQ(s->suggestionData[0][0].value()["name"], "Sweet");
    EXPECT_FALSE(s->suggestionData[0][1].has_value()); // refused name, skipped
    EXPECT_EQ(s->suggestionData[0][2].value()["name"], "Orchis");
    EXPECT_EQ(s->suggestionData[1][0].value()["name"], "Nordic");
    EXPECT_FALSE(s->suggestionData[1][1].has_value()); // the failure ends the downloads
    EXPECT_FALSE(s->suggestionData[1][2].has_value());
    EXPECT_EQ(gh.server.hits("/api/repos/o/Skipped"), 0);
    EXPECT_TRUE(work.exists("cache/themesuggestions/Sweet.json"));

    // A second opening reads the cached records without downloading them.
    int sweetHits = gh.server.hits("/api/repos/o/Sweet");
    auto again = make("Themes");
    ASSERT_TRUE(waitFor([&] { return again->suggestionData[1][0].has_value(); }));
    EXPECT_EQ(gh.server.hits("/api/repos/o/Sweet"), sweetHits);
    EXPECT_EQ(gh.server.hits("/api/repos/o/Nordic"), 1);
}
