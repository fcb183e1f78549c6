// SPDX-License-Identifier: GPL-3.0-or-later
// The theme and icon store's search, answer cache, history and suggestion
// records, against a loopback code-hosting service.
#include "stores/GitHubFixture.hpp"

#include "platform/FileIO.hpp"
#include "stores/Download.hpp"
#include "stores/SafeNames.hpp"
#include "stores/themestore/SearchHistory.hpp"
#include "stores/themestore/ThemeIconInstallerLogic.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace torvia;
using namespace torvia::test;
using Logic = ThemeIconInstallerLogic;

// Each case gives the store type, the typed words, the query sent and the cache file name. Spaces
// become "+"; Themes adds "+gtk+theme" and Icons "+icon+linux" unless the words already say it
// ("Nord GTK Theme", "papirus ICON linux"); empty words leave only the suffix.
TEST(StoreQuery, FinalQueriesAndCacheNames) {
    struct Case {
        const char* type;
        const char* typed;
        const char* final;
        const char* cacheName;
    } cases[] = {
        {"Icons", "mac os", "mac+os+icon+linux", "mac+os+icon+linux.json"},
        {"Themes", "Nord GTK Theme", "Nord+GTK+Theme", "Nord+GTK+Theme.json"},
        {"Themes", "", "+gtk+theme", "+gtk+theme.json"},
        {"Icons", "papirus ICON linux", "papirus+ICON+linux", "papirus+ICON+linux.json"},
        {"Themes", "a/b%c", "a/b%c+gtk+theme", "a%2Fb%25c+gtk+theme.json"},
        {"Themes", "../etc", "../etc+gtk+theme", "%2E.%2Fetc+gtk+theme.json"},
    };
    for (const auto& c : cases) {
        std::string q = Logic::finalQuery(c.type, c.typed);
        EXPECT_EQ(q, c.final) << c.typed;
        EXPECT_EQ(Logic::cacheFile("/h", q), std::string("/h/.RuoData/cache/search/") + c.cacheName) << c.typed;
    }
    // The address escapes "&", "#" and the UTF-8 bytes of "é" but keeps "+" as the separator.
    EXPECT_EQ(Logic::searchAddress("https://api.x", "c&d#e+é+gtk+theme"),
              "https://api.x/search/repositories?q=c%26d%23e+%C3%A9+gtk+theme");
    EXPECT_EQ(Logic::chips("Icons").at(1), "mac os");
    EXPECT_EQ(Logic::chips("Themes").front(), "sweet");
    EXPECT_EQ(Logic::idleText("Icons"), "Search for icons and results will appear here...");
}

// History moves back and forward through searched words; back wraps from the first entry to the
// second-to-last, and forward past the end returns nothing and resets the position.
TEST(StoreQuery, HistoryBackAndForward) {
    SearchHistory h;
    for (const char* t : {"a", "b", "c"}) h.add(t);
    EXPECT_EQ(h.back(), "b");
    EXPECT_EQ(h.back(), "a");
    EXPECT_EQ(h.back(), "b"); // from the first entry to the second-to-last
    EXPECT_EQ(h.forward(), "c");
    EXPECT_EQ(h.forward(), std::nullopt); // at the end: back to the first position
    EXPECT_EQ(h.index(), 0);

    SearchHistory again;
    // Adding a word already in the history keeps a single copy; the position then ends at 1.
    for (const char* t : {"a", "b", "a"}) again.add(t);
    EXPECT_EQ(again.entries(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(again.index(), 1);

    SearchHistory single;
    single.add("x");
    // With one entry or none there is nothing to go back to.
    EXPECT_EQ(single.back(), std::nullopt);
    EXPECT_EQ(SearchHistory().back(), std::nullopt);
}

class StoreSearch : public ::testing::Test {
protected:
    // Runs one search to completion against the loopback service, caching under the temporary
    // home; refresh downloads even when a cached answer exists.
    nlohmann::json search(const std::string& final, bool refresh = false) {
        return runUntilDone(Logic::searchAnswer(gh.hosts().api, home.path(), final, refresh));
    }
    GitHubFixture gh;
    TempHome home;
};

TEST_F(StoreSearch, AnswersAreCachedAndRefreshed) {
    // Counts the requests that reach the service, to tell cache reads from downloads.
    int served = 0;
    gh.server.on("/api/search/repositories", [&](const LoopbackRequest&) {
        ++served;
        return LoopbackReply::json(
            GitHubFixture::searchAnswer({gh.record("vinceliuice", "Orchis-theme"), gh.record("EliverLara", "Sweet")}));
    });
    auto answer = search(Logic::finalQuery("Icons", "mac os"));
    EXPECT_EQ(Logic::items(answer).size(), 2u);
    EXPECT_EQ(gh.searchQueries(), std::vector<std::string>{"q=mac+os+icon+linux"});
    // The answer is stored under the query's cache name, with no ".part" file left behind.
    EXPECT_TRUE(home.exists(".RuoData/cache/search/mac+os+icon+linux.json"));
    EXPECT_FALSE(home.exists(".RuoData/cache/search/mac+os+icon+linux.json.part"));

    // A repeat is read from the cache, Refresh downloads again.
    EXPECT_EQ(Logic::items(search("mac+os+icon+linux")).at(1)["name"], "Sweet");
    // The repeat is answered from the cache, so the service still counts one request.
    EXPECT_EQ(served, 1);
    search("mac+os+icon+linux", true);
    EXPECT_EQ(served, 2);
}

// Every failed answer throws and leaves neither a cache file nor a ".part" file, so the next
// search asks the service again.
TEST_F(StoreSearch, FailedAnswersAreNeverCached) {
    struct Case {
        const char* what;
        LoopbackReply reply;
    } cases[] = {
        {"rate limit",
         LoopbackReply::json(R"({"message":"API rate limit exceeded for 127.0.0.1.","documentation_url":"x"})")},
        {"forbidden", LoopbackReply::error(403, R"({"message":"API rate limit exceeded"})")},
        {"broken JSON", LoopbackReply::garbage()},
        {"items not a list", LoopbackReply::json(R"({"items":{"a":1}})")},
        {"nested too deep", LoopbackReply::json("{\"items\":" + std::string(100, '[') + std::string(100, ']') + "}")},
    };
    for (const auto& c : cases) {
        gh.server.on("/api/search/repositories", c.reply);
        EXPECT_THROW(search("x+gtk+theme"), std::exception) << c.what;
        EXPECT_FALSE(home.exists(".RuoData/cache/search/x+gtk+theme.json")) << c.what;
        EXPECT_FALSE(home.exists(".RuoData/cache/search/x+gtk+theme.json.part")) << c.what;
    }
    // The service answers again: the same query now downloads and is cached.
    gh.server.on("/api/search/repositories", LoopbackReply::json(GitHubFixture::searchAnswer({})));
    EXPECT_TRUE(Logic::items(search("x+gtk+theme")).empty());
    EXPECT_TRUE(home.exists(".RuoData/cache/search/x+gtk+theme.json"));

    // With the port refusing connections the search throws and leaves no ".part" file.
    gh.server.down();
    EXPECT_THROW(search("y+gtk+theme"), std::exception);
    EXPECT_FALSE(home.exists(".RuoData/cache/search/y+gtk+theme.json.part"));
}

// Of three groups, the one in the middle is not shown; one group alone comes back as two groups,
// the second being it. An empty object or a non-object gives none.
TEST(StoreSuggestions, GroupsAndTitles) {
    auto doc = nlohmann::ordered_json::parse(
        R"({"First":{"Sweet":{"api":"a1","icon":"i1"}},"Middle":{"Skip":{"api":"m","icon":"m"}},)"
        R"("Colour":{"Orchis":{"api":"a2","icon":"i2"},"Nord":{"api":"a3","icon":"i3"}}})");
    auto groups = Logic::shownGroups(doc);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "First");
    EXPECT_EQ(groups[1].name, "Colour");
    EXPECT_EQ(groups[1].items.at(1).first, "Nord");
    auto one = Logic::shownGroups(nlohmann::ordered_json::parse(R"({"Only":{"A":{"api":"x","icon":"y"}}})"));
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].name, "Only");
    EXPECT_TRUE(Logic::shownGroups(nlohmann::ordered_json::object()).empty());
    EXPECT_TRUE(Logic::shownGroups(nlohmann::ordered_json::parse("[1]")).empty());

    // A name that already says "GTK Theme" is kept; otherwise it is trimmed and " GTK " plus the
    // store type is added.
    EXPECT_EQ(Logic::suggestionTitle("Sweet GTK Theme", "Themes"), "Sweet GTK Theme");
    EXPECT_EQ(Logic::suggestionTitle(" Sweet ", "Themes"), "Sweet GTK Themes");
    EXPECT_EQ(Logic::suggestionTitle("Kora", "Icons"), "Kora GTK Icons");
}

// Suggestion records are cached under cache/themesuggestions/<name>.json in the work folder; a
// cached name is read without downloading.
TEST(StoreSuggestions, RecordsAreCachedUnderTheirNames) {
    GitHubFixture gh;
    TempHome work;
    gh.server.on("/api/repos/EliverLara/Sweet", LoopbackReply::json(gh.record("EliverLara", "Sweet").dump()));
    gh.server.on("/api/repos/limit", LoopbackReply::json(R"({"message":"API rate limit exceeded"})"));
    const std::string api = gh.hosts().api;
    auto fetch = [&](const std::string& name, const std::string& path) {
        return runUntilDone(Logic::suggestionRecord(work.path(), name, api + path));
    };

    EXPECT_EQ(fetch("Sweet GTK", "/repos/EliverLara/Sweet")["name"], "Sweet");
    EXPECT_TRUE(work.exists("cache/themesuggestions/Sweet GTK.json"));
    // A name with "/" makes sub-folders; a second read needs no download.
    fetch("themes/Sweet", "/repos/EliverLara/Sweet");
    EXPECT_TRUE(work.exists("cache/themesuggestions/themes/Sweet.json"));
    fetch("Sweet GTK", "/repos/EliverLara/Sweet");
    // Two distinct names were downloaded; the repeat of "Sweet GTK" came from the cache.
    EXPECT_EQ(gh.server.hits("/api/repos/EliverLara/Sweet"), 2);

    // A rate-limit answer is not a record and is not kept.
    EXPECT_THROW(fetch("Limited", "/repos/limit"), DownloadError);
    EXPECT_FALSE(work.exists("cache/themesuggestions/Limited.json"));

    // Names that would leave the cache folder are refused before any download.
    for (const char* bad : {"../escape", "a/../../b", "/abs", "-rf", "a//b", "."}) {
        EXPECT_THROW(fetch(bad, "/repos/EliverLara/Sweet"), DownloadError) << bad;
    }
    EXPECT_FALSE(FileIO::exists(work.path() + "/cache/escape.json"));
    EXPECT_EQ(gh.server.hits("/api/repos/EliverLara/Sweet"), 2);
    // Nor are addresses that are not http(s).
    for (const char* bad : {"file:///etc/passwd", "-O/tmp/x", "ftp://h/x", "http:///nohost"}) {
        EXPECT_THROW(runUntilDone(Logic::suggestionRecord(work.path(), "Odd", bad)), DownloadError) << bad;
    }
}

// A symbolic link inside the suggestion cache that points outside it makes a name through it
// unusable, while a plain sub-folder name is accepted.
TEST(StoreSuggestions, LinksInsideTheCacheCannotLeadOut) {
    TempHome work, outside;
    FileIO::makeDirs(work.at("cache/themesuggestions"));
    ASSERT_EQ(symlink(outside.path().c_str(), work.at("cache/themesuggestions/out").c_str()), 0);
    EXPECT_EQ(Logic::suggestionCacheFile(work.path(), "out/x"), std::nullopt);
    EXPECT_EQ(Logic::suggestionCacheFile(work.path(), "in/x"), work.path() + "/cache/themesuggestions/in/x.json");
    // isUnder holds only for the same scheme, host and port with the path inside the prefix: "..",
    // another port, or a longer folder name such as "gitx" are not under "git/".
    EXPECT_TRUE(SafeNames::isUnder("http://h:8/git/a/b.git", "http://h:8/git/"));
    EXPECT_FALSE(SafeNames::isUnder("http://h:8/git/../b.git", "http://h:8/git/"));
    EXPECT_FALSE(SafeNames::isUnder("http://h:9/git/a/b.git", "http://h:8/git/"));
    EXPECT_FALSE(SafeNames::isUnder("http://h:8/gitx/a.git", "http://h:8/git/"));
}
