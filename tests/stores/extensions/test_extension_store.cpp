// SPDX-License-Identifier: GPL-3.0-or-later
// The extensions website client and the store's state against a loopback
// website, with the real wget and curl.
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/FileIO.hpp"
#include "stores/extensions/ExtensionsSite.hpp"
#include "stores/extensions/ExtensionsWebsite.hpp"
#include "stores/extensions/ExtsSurfState.hpp"
#include "support/ChildProcesses.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SilentServer.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace torvia;
using namespace torvia::test;
using Json = ExtensionsWebsite::Json;

namespace {

// Path, relative to the temporary home, where loadHome keeps the downloaded home list.
const std::string kCache = ".RuoData/cache/search/exts/homePage.json";

// Collects each entry's uuid in order; get<std::string> throws if an entry has no string uuid.
std::vector<std::string> uuids(const Json& list) {
    std::vector<std::string> out;
    for (const Json& e : list) out.push_back(e["uuid"].get<std::string>());
    return out;
}

// Returns the keys in the map's iteration order, which the search test compares with the order of
// the website's answer.
std::vector<std::string> keys(const Json& map) {
    std::vector<std::string> out;
    for (auto& [k, v] : map.items()) out.push_back(k);
    return out;
}

// query, showHome and results are static on ExtsSurfState and outlive every page, so each test
// resets them; ResultsOutliveThePage relies on them surviving a page.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        SystemInfo::shellVersion = "43";
        ExtsSurfState::query.clear();
        ExtsSurfState::showHome = true;
        ExtsSurfState::results = Json::object();
    }
    // debounceMs is the delay before a submitted search runs. The tests pass 0 to search at once
    // and 60000 to keep any search from running.
    std::unique_ptr<ExtsSurfState> open(unsigned debounceMs = 500) {
        auto s = std::make_unique<ExtsSurfState>(
            ExtsSurfState::Options{.website = ExtensionsWebsite(site.baseUrl()),
                                   .userThemesPicture = site.baseUrl() + "/userthemes.png",
                                   .debounceMs = debounceMs});
        s->onChange = [this] { ++redraws; };
        return s;
    }
    TempHome home;
    ExtensionsSite site;
    int redraws = 0;
};

} // namespace

TEST(ExtensionsWebsite, Addresses) {
    // The base ends with a slash, and the expected addresses show that no double slash results.
    ExtensionsWebsite w("http://127.0.0.1:9/");
    EXPECT_EQ(w.homeUrl("43"), "http://127.0.0.1:9/extension-query/?page=1&shell_version=43");
    EXPECT_EQ(w.searchUrl("Burn My Windows", "43"),
              "http://127.0.0.1:9/extension-query/?search=Burn+My+Windows&shell_version=43");
    // User text is percent-encoded so that it cannot add parameters or a fragment: & becomes %26,
    // = becomes %3D, + becomes %2B, # becomes %23 and / becomes %2F.
    EXPECT_EQ(w.searchUrl("a&b=c+d#e/f", "43"),
              "http://127.0.0.1:9/extension-query/?search=a%26b%3Dc%2Bd%23e%2Ff&shell_version=43");
    // The @ in a uuid becomes %40.
    EXPECT_EQ(w.infoUrl("dash-to-dock@micxgx.gmail.com", "3.38"),
              "http://127.0.0.1:9/extension-info/?uuid=dash-to-dock%40micxgx.gmail.com&shell_version=3.38");
    // Only paths of the website itself become picture addresses.
    const std::pair<Json, std::string> pictures[] = {
        {"/extension-data/icons/icon_307.png", "http://127.0.0.1:9/extension-data/icons/icon_307.png"},
        {"//evil.example/x.png", ""},
        {"https://evil.example/x.png", ""},
        {"extension-data/x.png", ""},
        {"/", ""},
        {Json(), ""},
        {42, ""},
    };
    // Only a string path starting with a single slash and going further is joined to the base.
    // Protocol-relative or full addresses, relative paths, a bare slash, null and numbers all give
    // an empty string.
    for (const auto& [path, url] : pictures) EXPECT_EQ(w.pictureUrl(path), url) << path.dump();
}

// The User Themes entry moves to the front while the other entries keep their relative order.
// Lists that already start with it, lack it, or are empty come back unchanged.
TEST(ExtensionsWebsite, UserThemesMovesToTheFront) {
    const std::string ut = userThemesUuid;
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"a@b", "c@d", ut, "e@f"}, {ut, "a@b", "c@d", "e@f"}},
        {{ut, "a@b", "c@d"}, {ut, "a@b", "c@d"}},
        {{"a@b", "c@d"}, {"a@b", "c@d"}},
        {{}, {}},
    };
    for (const auto& [in, out] : cases) {
        Json list = Json::array();
        for (const auto& u : in) list.push_back({{"uuid", u}});
        ExtensionsWebsite::moveUserThemesFirst(list);
        EXPECT_EQ(uuids(list), out);
    }
}

TEST_F(StoreTest, HomeListIsDownloadedOnceAndKept) {
    ExtensionsWebsite w(site.baseUrl());
    // The first call downloads the list and writes the cache.
    Json first = runUntilDone(w.loadHome(home.at(kCache), "43"));
    EXPECT_EQ(first, site.queryAnswer("", 1));
    EXPECT_EQ(site.server.requests().back().query, "page=1&shell_version=43");
    EXPECT_EQ(Json::parse(home.read(kCache)), first);
    // The cache is the answer from now on, also with the website gone.
    site.server.down();
    EXPECT_EQ(runUntilDone(w.loadHome(home.at(kCache), "43")), first);
    EXPECT_EQ(site.hits("/extension-query/"), 1);
}

// Each bad reply throws: text that is not JSON, HTTP 500, an object with no list, and a bare
// array. None of them may leave the cache or its .part file behind.
TEST_F(StoreTest, BrokenHomeAnswersLeaveNoCache) {
    const LoopbackReply bad[] = {LoopbackReply::garbage(), LoopbackReply::error(500), LoopbackReply::json("{\"x\": 1}"),
                                 LoopbackReply::json("[1, 2]")};
    for (const auto& reply : bad) {
        SCOPED_TRACE(reply.body);
        site.server.on("/extension-query/", reply);
        EXPECT_ANY_THROW(runUntilDone(ExtensionsWebsite(site.baseUrl()).loadHome(home.at(kCache), "43")));
        EXPECT_FALSE(home.exists(kCache));
        EXPECT_FALSE(home.exists(kCache + ".part"));
    }
    // A cache file broken by hand is dropped, so the next opening downloads.
    home.write(kCache, "{not json");
    EXPECT_ANY_THROW(runUntilDone(ExtensionsWebsite(site.baseUrl()).loadHome(home.at(kCache), "43")));
    EXPECT_FALSE(home.exists(kCache));
}

TEST_F(StoreTest, SearchMapsUuidsInOrderAndSkipsBadOnes) {
    ExtensionsWebsite w(site.baseUrl());
    // The search answer becomes a map keyed by uuid, in the order of the website's list.
    Json map = runUntilDone(w.search("Window", "43"));
    std::vector<std::string> expected;
    const Json answer = site.queryAnswer("Window", 1);
    for (const Json& e : answer["extensions"]) expected.push_back(e["uuid"]);
    EXPECT_EQ(keys(map), expected);
    EXPECT_GE(expected.size(), 3u);
    EXPECT_EQ(site.server.requests().back().param("search"), "Window");

    // Entries whose uuid starts with dashes and entries with no uuid are dropped; only the
    // well-formed one is kept.
    site.server.on(
        "/extension-query/",
        LoopbackReply::json(
            R"({"extensions": [{"uuid": "--help"}, {"name": "no uuid"}, {"uuid": "good@one.org", "name": "Good"}], "total": 3})"));
    EXPECT_EQ(keys(runUntilDone(w.search("x", "43"))), std::vector<std::string>{"good@one.org"});

    // An unreadable answer or an HTTP error makes the search throw rather than return an empty
    // map.
    for (const auto& reply : {LoopbackReply::garbage(), LoopbackReply::error(503)}) {
        site.server.on("/extension-query/", reply);
        EXPECT_ANY_THROW(runUntilDone(w.search("x", "43")));
    }
}

TEST_F(StoreTest, InfoIsKeptInTheWorkingFolder) {
    ExtensionsWebsite w(site.baseUrl());
    const std::string dir = home.at("work");
    FileIO::makeDirs(dir);
    // fetchInfo returns the website's entry and writes it to info.json in the given folder.
    Json got = runUntilDone(w.fetchInfo(ExtensionsSite::dashToDock, "43", dir));
    EXPECT_EQ(got, site.entry(ExtensionsSite::dashToDock));
    EXPECT_EQ(Json::parse(home.read("work/info.json")), got);
    EXPECT_EQ(site.server.requests().back().param("uuid"), ExtensionsSite::dashToDock);
    // An unknown extension: the website's 404 fails the load.
    EXPECT_ANY_THROW(runUntilDone(w.fetchInfo("unknown@nowhere.org", "43", dir)));
    EXPECT_FALSE(home.exists("work/info.json.part"));
}

TEST_F(StoreTest, HomeViewShowsUserThemesFirst) {
    auto s = open();
    s->start();
    // start sets loading before it returns; the load itself finishes later.
    EXPECT_TRUE(s->loading);
    ASSERT_TRUE(waitFor([&] { return !s->loading; }));
    EXPECT_EQ(s->homeError, "");
    ASSERT_GE(s->extensions.size(), 3u);
    EXPECT_EQ(s->extensions[0]["uuid"], ExtensionsSite::userThemes);
    EXPECT_EQ(s->extensions[1]["uuid"], ExtensionsSite::dashToDock);
    EXPECT_TRUE(s->homeView());
    // User Themes has only the default icon: the fixed picture stands in.
    EXPECT_EQ(s->cardPicture(s->extensions[0]).url, site.baseUrl() + "/userthemes.png");
    EXPECT_TRUE(s->cardPicture(s->extensions[0]).userThemesFallback);
    EXPECT_EQ(s->cardPicture(s->extensions[1]).url, site.baseUrl() + "/extension-data/screenshots/screenshot_301.png");
    // An entry with neither a usable screenshot nor the User Themes fallback gets an empty
    // address.
    EXPECT_EQ(s->cardPicture(s->extensions[2]).url, "");
}

// With the website down and no cache, the load ends with an error text and no entries.
TEST_F(StoreTest, FailedHomeLoadEndsWithAnError) {
    site.server.down();
    auto s = open();
    s->start();
    ASSERT_TRUE(waitFor([&] { return !s->loading; }));
    EXPECT_NE(s->homeError, "");
    EXPECT_TRUE(s->extensions.empty());
}

TEST_F(StoreTest, SubmittedSearchRunsOnceAfterTheDelay) {
    // With a 200 delay, submit leaves the home view and marks the search as running at once,
    // before any request is sent.
    auto s = open(200);
    s->submit("Dock");
    EXPECT_FALSE(s->homeView());
    EXPECT_TRUE(s->searching);
    // A second submission within the delay replaces the first.
    s->submit("Window");
    ASSERT_TRUE(waitFor([&] { return !s->searching; }));
    EXPECT_EQ(site.hits("/extension-query/"), 1);
    EXPECT_EQ(site.server.requests().back().param("search"), "Window");
    EXPECT_EQ(ExtsSurfState::query, "Window");
    EXPECT_FALSE(ExtsSurfState::results.empty());
    // History records every submitted term, including the one whose search was replaced.
    EXPECT_EQ(s->history, (std::vector<std::string>{"Dock", "Window"}));

    // Nothing found: the query empties, the box keeps its text.
    s->submit("no such extension anywhere");
    ASSERT_TRUE(waitFor([&] { return !s->searching; }));
    // No results: query and results are emptied, but the page stays out of the home view.
    EXPECT_EQ(ExtsSurfState::query, "");
    EXPECT_TRUE(ExtsSurfState::results.empty());
    EXPECT_FALSE(s->homeView());
}

TEST_F(StoreTest, StaleAnswersAreDropped) {
    auto s = open(0);
    // Only answers for "Dock" are delayed by 800, so the later "Window" search finishes first.
    site.server.on("/extension-query/", [this](const LoopbackRequest& r) {
        LoopbackReply reply = LoopbackReply::json(site.queryAnswer(r.param("search"), 1).dump());
        return r.param("search") == "Dock" ? reply.slow(800) : reply;
    });
    // droppedAnswers is a static counter that also counts earlier tests, so only the increase from
    // this value is checked.
    const unsigned dropped = ExtsSurfState::droppedAnswers;
    s->submit("Dock");
    ASSERT_TRUE(waitFor([&] { return site.hits("/extension-query/") == 1; }));
    s->submit("Window");
    ASSERT_TRUE(waitFor([&] { return !s->searching; }));
    const Json windows = ExtsSurfState::results;
    // The slow answer for "Dock" arrives later and changes nothing.
    ASSERT_TRUE(waitFor([&] { return ExtsSurfState::droppedAnswers == dropped + 1; }));
    EXPECT_EQ(ExtsSurfState::query, "Window");
    EXPECT_EQ(ExtsSurfState::results, windows);

    // Closing the page drops the running search's answer too.
    s->submit("Dock");
    // The third request is the new "Dock" search, so the page is destroyed while that answer is
    // still pending.
    ASSERT_TRUE(waitFor([&] { return site.hits("/extension-query/") == 3; }));
    s.reset();
    ASSERT_TRUE(waitFor([&] { return ExtsSurfState::droppedAnswers == dropped + 2; }));
    EXPECT_TRUE(ExtsSurfState::results.empty());
}

// Closing the store while its search waits for a website that never answers
// kills the curl run at once (long before curl's own 30-second limit), so
// the connection closes, and the closed page's answer is dropped quietly.
TEST_F(StoreTest, ClosingTheStoreKillsItsRunningSearch) {
    // A website that accepts the connection and never answers. Stdout is captured to check that no
    // failure message is printed.
    SilentServer hung;
    auto s = std::make_unique<ExtsSurfState>(
        ExtsSurfState::Options{.website = ExtensionsWebsite(hung.baseUrl()), .debounceMs = 0});
    const unsigned dropped = ExtsSurfState::droppedAnswers;
    testing::internal::CaptureStdout();
    s->submit("Dock");
    const bool started = waitFor([&] { return hung.open() == 1 && runningChildren("curl").size() == 1; });
    // Every wait result is stored before any assertion, so an early ASSERT cannot return while
    // stdout is still being captured.
    s.reset(); // the page closes
    const bool killed = waitFor([] { return runningChildren("curl").empty(); });
    const bool hungUp = waitFor([&] { return hung.open() == 0; });
    const bool droppedIt = waitFor([&] { return ExtsSurfState::droppedAnswers == dropped + 1; });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << out;
    EXPECT_TRUE(killed) << "curl still runs";
    EXPECT_TRUE(hungUp) << "the connection to the website is still open";
    EXPECT_TRUE(droppedIt);
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
}

TEST_F(StoreTest, HistoryGoesBackAndForth) {
    struct Step {
        void (*action)(ExtsSurfState&);
        std::string shown;
    };
    // Submitting "b" again adds no second entry: four submissions leave three entries, with the
    // index on the last.
    auto s = open(60000); // no search runs: only the terms matter here
    for (const char* t : {"a", "b", "c", "b"}) s->submit(t);
    EXPECT_EQ(s->history, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s->historyIndex, 2);
    const Step steps[] = {
        {[](ExtsSurfState& x) { x.back(); }, "b"},
        {[](ExtsSurfState& x) { x.back(); }, "c"},    // wraps to the last, never the first
        {[](ExtsSurfState& x) { x.forward(); }, "c"}, // held at the last
        {[](ExtsSurfState& x) { x.back(); }, "b"},
        {[](ExtsSurfState& x) { x.forward(); }, "c"},
    };
    for (const auto& step : steps) {
        step.action(*s);
        EXPECT_EQ(s->tx, step.shown);
        // Each step through history also sets the static query to the term shown.
        EXPECT_EQ(ExtsSurfState::query, step.shown);
    }
    // quickSearch appends the term to history and puts it in the box.
    s->quickSearch("ArcMenu");
    EXPECT_EQ(s->history.back(), "ArcMenu");
    EXPECT_EQ(s->tx, "ArcMenu");
    // home returns to the home view and clears the box.
    s->home();
    EXPECT_TRUE(s->homeView());
    EXPECT_EQ(s->tx, "");
    // An empty submission leaves the home view without searching.
    s->submit("");
    EXPECT_FALSE(s->homeView());
    EXPECT_TRUE(s->searching);
    EXPECT_EQ(s->history.back(), "");
}

TEST_F(StoreTest, ResultsOutliveThePage) {
    {
        auto s = open(0);
        s->submit("Dock");
        ASSERT_TRUE(waitFor([&] { return !s->searching; }));
    }
    auto again = open();
    // A new page starts with an empty box but shows the kept static query and results instead of
    // the home view.
    EXPECT_EQ(again->tx, "");
    EXPECT_EQ(ExtsSurfState::query, "Dock");
    EXPECT_FALSE(again->homeView());
    EXPECT_FALSE(ExtsSurfState::results.empty());
    // Refresh asks again; a failure empties the query.
    site.server.down();
    runUntilDone(again->refresh());
    EXPECT_EQ(ExtsSurfState::query, "");
}

// Shows the card rules: User Themes takes its description as title under a fixed subtitle. A
// description shorter than 50 characters becomes the title, with the name as subtitle. At 50
// characters, or with no description, the name becomes the title.
TEST(ExtsSurfCards, TitlesAndSubtitles) {
    struct Case {
        Json entry;
        std::string title, subtitle;
    };
    const std::string d49(49, 'x'), d50(50, 'x');
    const Case cases[] = {
        {{{"uuid", userThemesUuid}, {"name", "User Themes"}, {"description", "Load shell themes from user directory."}},
         "Load shell themes from user directory.",
         "Modify the GNOME Shell (the top bar) with custom themes."},
        {{{"uuid", "a@b"}, {"name", "Dock"}, {"description", d49}}, d49, "Dock"},
        {{{"uuid", "a@b"}, {"name", "Dock"}, {"description", d50}}, "Dock", "Dock"},
        {{{"uuid", "a@b"}, {"name", "The Clock"}, {"description", "the clock."}},
         "the clock.",
         "Click to download the extension"},
        {{{"uuid", "a@b"}, {"name", "Clock"}}, "Clock", "Clock"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ExtsSurfState::cardTitle(cases[i].entry), cases[i].title) << i;
        EXPECT_EQ(ExtsSurfState::cardSubtitle(cases[i].entry), cases[i].subtitle) << i;
    }
    // 49 characters of two bytes each are still 49 characters.
    std::string wide;
    for (int i = 0; i < 49; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(ExtsSurfState::cardTitle({{"name", "N"}, {"description", wide}}), wide);
}
