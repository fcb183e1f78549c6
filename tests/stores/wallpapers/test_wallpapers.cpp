// SPDX-License-Identifier: GPL-3.0-or-later
// The online wallpaper search and the photo page's apply against a loopback
// Pexels, with the real wget, the real keyring (gnome-keyring in the
// private session) and real gsettings/dconf. Run inside
// tests/harness/in-desktop-session.sh tests/harness/with-keyring.sh.
#include "core/GnomeCmd.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "stores/wallpapers/OnlineWallpaperState.hpp"
#include "stores/wallpapers/PexelsClient.hpp"
#include "stores/wallpapers/PexelsKey.hpp"
#include "stores/wallpapers/PexelsSite.hpp"
#include "stores/wallpapers/PhotoApply.hpp"
#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <memory>

using namespace torvia;
using namespace torvia::test;
using Json = OnlineWallpaperState::Json;

namespace {

// Every file below the folder, keyrings left out.
std::vector<std::string> filesUnder(const std::string& dir) {
    // Recurses into every folder except any named "keyrings", at any depth. The key scans
    // therefore leave out the keyring's own files.
    std::vector<std::string> out;
    for (const DirEntry& e : FileIO::list(dir)) {
        if (e.isDir) {
            if (e.name == "keyrings") continue;
            for (auto& f : filesUnder(e.path)) out.push_back(std::move(f));
        } else {
            out.push_back(e.path);
        }
    }
    return out;
}

class Wallpapers : public ::testing::Test {
protected:
    // Points the code under test at the harness's $HOME. It then clears the wallpaper cache and
    // forgets the key, so each test starts with no cached answers and no key. runUntilDone waits
    // for the asynchronous forget to finish.
    void SetUp() override {
        home = std::getenv("HOME");
        SystemInfo::homeDir = home;
        FileIO::removeTree(PexelsClient::cacheDir(home));
        runUntilDone(PexelsKey::forget());
    }
    // Each state searches the loopback site and loads its key through PexelsKey::load. redraws
    // counts its change notifications.
    std::unique_ptr<OnlineWallpaperState> open() {
        auto s = std::make_unique<OnlineWallpaperState>(
            OnlineWallpaperState::Options{.client = PexelsClient(site.baseUrl()), .apiKey = &PexelsKey::load});
        s->onChange = [this] { ++redraws; };
        s->fLaunch();
        return s;
    }
    // Waits for the fetch that the last control started.
    void settle(OnlineWallpaperState& s) {
        // This is a fatal assertion inside a void helper, so on timeout it ends only this helper;
        // the calling test goes on.
        ASSERT_TRUE(waitFor([&] { return !s.loading; }, 10000));
    }
    // Counts every search request the site received, including ones it refused with 401.
    int searches() const { return site.server.hits("/v1/search"); }

    std::string home;
    PexelsSite site;
    int redraws = 0;
};

TEST(WallpaperNames, CacheFilesAndPhotoFiles) {
    // The query is percent-encoded (space %20, "/" %2F, "%" %25, UTF-8 bytes as upper-case hex),
    // then the page number and ".json" are added. Dots are not encoded, yet ".." with page 3
    // becomes the plain name "..3.json", not a parent folder.
    const std::pair<std::pair<std::string, int>, std::string> cache[] = {
        {{"sea view", 1}, "sea%20view1.json"}, {{"sea view", 2}, "sea%20view2.json"},
        {{"a/b", 1}, "a%2Fb1.json"},           {{"..", 3}, "..3.json"},
        {{"50% off", 1}, "50%25%20off1.json"}, {{"\xc3\xa9t\xc3\xa9", 1}, "%C3%A9t%C3%A91.json"},
    };
    for (const auto& [in, name] : cache)
        EXPECT_EQ(PexelsClient::cacheFile("/h", in.first, in.second), "/h/.RuoData/cache/searches/wallpapers/" + name);
    // The search address encodes the query the same way and always asks for 16 a page.
    EXPECT_EQ(PexelsClient("http://api.example").searchUrl("sea view", 2),
              "http://api.example/v1/search?query=sea%20view&page=2&per_page=16");

    // The name is the address's last segment without its query or fragment. Encoded slashes, an
    // empty segment, a leading dash or dot, a space, or something that is not an address all give
    // "wallpaper.jpg".
    const std::pair<std::string, std::string> photos[] = {
        {"https://images.pexels.com/photos/2014422/pexels-photo-2014422.jpeg", "pexels-photo-2014422.jpeg"},
        {"https://images.pexels.com/photos/1/a.jpeg?auto=compress&h=650#x", "a.jpeg"},
        {"https://images.pexels.com/photos/1/..%2F..%2F.bashrc", "wallpaper.jpg"},
        {"https://images.pexels.com/photos/1/", "wallpaper.jpg"},
        {"https://images.pexels.com/photos/1/-rf.jpg", "wallpaper.jpg"},
        {"https://images.pexels.com/photos/1/.hidden.jpg", "wallpaper.jpg"},
        {"https://images.pexels.com/photos/1/a b.jpg", "wallpaper.jpg"},
        {"not an address", "wallpaper.jpg"},
    };
    for (const auto& [url, name] : photos) EXPECT_EQ(PhotoApply::fileName(url), name) << url;
    EXPECT_TRUE(PexelsKey::wellFormed(PexelsSite::key));
    // Refused: empty, whitespace, a line break that could smuggle a header, non-ASCII bytes and a
    // colon.
    for (const std::string bad : {"", "abc def", "abc\nheader = x", "k\xc3\xa9y", "a:b"})
        EXPECT_FALSE(PexelsKey::wellFormed(bad)) << bad;
}

TEST_F(Wallpapers, SearchPagesAndCache) {
    // The key is saved with spaces before it and a line break after it. The site answers only an
    // exact match, so the search below succeeding shows the surrounding whitespace is removed
    // before sending.
    runUntilDone(PexelsKey::save("  " + PexelsSite::key + "\n"));
    auto s = open();
    EXPECT_TRUE(s->result.empty());
    s->submit("sea view");
    settle(*s);
    EXPECT_EQ(s->keyHint, "");
    ASSERT_EQ(s->photos().size(), 16u);
    // One hover flag per shown photo, all starting false.
    EXPECT_EQ(s->hovered, std::vector<bool>(16, false));
    const LoopbackRequest& r = site.server.requests().back();
    EXPECT_EQ(r.param("query"), "sea view");
    // The raw query shows the parameter order and encoding that searchUrl produces.
    EXPECT_EQ(r.query, "query=sea%20view&page=1&per_page=16");
    EXPECT_TRUE(FileIO::exists(PexelsClient::cacheDir(home) + "/sea%20view1.json"));

    // Page 2's first photo is index 16, from answer's (page - 1) * 16.
    s->next();
    settle(*s);
    EXPECT_EQ(s->currentPage, 2);
    EXPECT_EQ(s->photos()[0]["alt"], "sea view at dusk, number 16");
    EXPECT_EQ(searches(), 2);
    // Pages already seen come from the cache, also with the service gone.
    site.server.down();
    s->previous();
    settle(*s);
    s->previous();
    settle(*s);
    EXPECT_EQ(s->currentPage, 1);
    EXPECT_EQ(s->photos()[0]["alt"], "sea view at dusk, number 0");
    // A new text starts at page 1.
    s->submit("forest");
    settle(*s);
    EXPECT_EQ(s->currentPage, 1);
    EXPECT_EQ(s->photos()[0]["alt"], "sea view at dusk, number 0"); // no network: the tiles stay

    // Reopened: the first cached answer shows at once, the box empty, page 1.
    auto again = open();
    EXPECT_EQ(again->query, "");
    EXPECT_EQ(again->currentPage, 1);
    EXPECT_EQ(again->photos().size(), 16u);
}

TEST_F(Wallpapers, WithoutAUsableKeyThePageSaysHowToAddOne) {
    // With no key saved, nothing is sent and the hint tells how to add one.
    auto s = open();
    s->submit("sea view");
    settle(*s);
    EXPECT_EQ(s->keyHint, OnlineWallpaperState::noKeyHint);
    EXPECT_EQ(searches(), 0);

    // 56 letters pass the shape check, so the request is sent. The site refuses it with 401, which
    // gives the refused-key hint, writes no cache file and shows no results.
    runUntilDone(PexelsKey::save(std::string(56, 'x')));
    s->submit("sea view");
    settle(*s);
    EXPECT_EQ(s->keyHint, OnlineWallpaperState::refusedKeyHint);
    EXPECT_EQ(searches(), 1);
    EXPECT_FALSE(FileIO::exists(PexelsClient::cacheFile(home, "sea view", 1)));
    EXPECT_TRUE(s->result.empty());

    runUntilDone(PexelsKey::save(PexelsSite::key));
    s->submit("sea view");
    settle(*s);
    EXPECT_EQ(s->keyHint, "");
    EXPECT_EQ(s->photos().size(), 16u);
    // A cached answer that is not in the service's shape is not shown.
    FileIO::writeTextSync(PexelsClient::cacheFile(home, "broken", 1), "{\"photos\": 3}");
    s->submit("broken");
    settle(*s);
    EXPECT_EQ(s->photos().size(), 16u);
}

TEST_F(Wallpapers, TheKeyStaysOffCommandLinesLogsAndFiles) {
    StandIns bin;
    // No program is run for the search: a wget would leave a trace here.
    bin.add("wget", "printf '%s\\n' \"$@\" >> '" + bin.at("argv") + "'\nexec /usr/bin/wget \"$@\"\n");
    // While the answer is on its way, no file of the temporary folder or of
    // the home holds the key (a kill then would leave it behind).
    // (Of the shared temporary folder, the files directly in it, where a
    // temporary file is made, written since this test began: what other
    // programs left there earlier is none of ours, and walking the whole
    // folder, build trees and all, held the main loop past the search's
    // time limit.)
    const std::string tmp = g_get_tmp_dir();
    // g_get_real_time counts microseconds, so this is one second before the test began. Files with
    // no known time count as older and are skipped.
    const std::int64_t began = g_get_real_time() - 1000000;
    std::vector<std::string> holding;
    auto scan = [&](const std::string& dir) {
        for (const DirEntry& e : FileIO::list(dir)) {
            // Only plain, non-link files are read, and a file that cannot be read is passed over.
            if (e.isDir || e.isLink || !FileIO::isPlainFile(e.path)) continue;
            if (FileIO::modifiedTime(e.path).value_or(0) < began) continue;
            try {
                if (FileIO::readTextSync(e.path).find(PexelsSite::key) != std::string::npos) holding.push_back(e.path);
            } catch (const FileError&) {}
        }
    };
    // The 600 ms delay keeps the answer in flight while the scans below run.
    site.answerDelayMs = 600;
    runUntilDone(PexelsKey::save(PexelsSite::key));
    auto s = open();
    testing::internal::CaptureStdout();
    s->submit("sea view");
    ASSERT_TRUE(waitFor([&] { return site.server.hits("/v1/search") == 1; }, 5000));
    scan(tmp);
    for (const std::string& f : filesUnder(home)) {
        if (f.rfind(bin.dir(), 0) == 0) continue;
        if (FileIO::readTextSync(f).find(PexelsSite::key) != std::string::npos) holding.push_back(f);
    }
    settle(*s);
    const std::string echo = testing::internal::GetCapturedStdout();
    ASSERT_EQ(s->photos().size(), 16u);
    EXPECT_EQ(echo.find(PexelsSite::key), std::string::npos);
    EXPECT_EQ(bin.read("argv"), "");
    EXPECT_TRUE(holding.empty()) << holding.front();
    // The home is scanned again after the answer arrives, for files the finished search left.
    for (const std::string& f : filesUnder(home)) {
        if (f.rfind(bin.dir(), 0) == 0) continue;
        EXPECT_EQ(FileIO::readTextSync(f).find(PexelsSite::key), std::string::npos) << f;
    }
}

// A redirect within the service is followed with the key; one to another
// site is not followed at all, so the key never reaches it.
TEST_F(Wallpapers, TheKeyFollowsNoRedirectToAnotherSite) {
    LoopbackServer elsewhere;
    int keysElsewhere = 0;
    // Counts every request elsewhere that carries any Authorization header.
    elsewhere.onAny([&keysElsewhere](const LoopbackRequest& r) {
        if (!r.header("Authorization").empty()) ++keysElsewhere;
        return LoopbackReply::json("{\"photos\":[]}");
    });
    // Replies 302 to the given prefix plus "/v1/search" and the original query. An empty prefix
    // makes the address a path on the same server.
    auto moved = [](std::string to) {
        return [to](const LoopbackRequest& r) {
            LoopbackReply reply = LoopbackReply::error(302, "");
            reply.headers = {{"Location", to + "/v1/search?" + r.query}};
            return reply;
        };
    };
    site.server.on("/here/v1/search", moved(""));
    site.server.on("/away/v1/search", moved(elsewhere.baseUrl()));
    const std::string target = home + "/answer.json";

    // The "/here" redirect lands on the site's own search, which sees the key and answers 16
    // photos with one hit.
    runUntilDone(PexelsClient(site.baseUrl() + "/here").download("sea", 1, PexelsSite::key, target));
    EXPECT_EQ(nlohmann::json::parse(FileIO::readTextSync(target))["photos"].size(), 16u);
    EXPECT_EQ(site.server.hits("/v1/search"), 1);

    FileIO::removeFile(target);
    // The redirect to another host must fail with an error mentioning "another site", before any
    // request reaches that host and before the target file is written.
    try {
        runUntilDone(PexelsClient(site.baseUrl() + "/away").download("sea", 1, PexelsSite::key, target));
        ADD_FAILURE() << "the redirect to another site was followed";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("another site"), std::string::npos) << e.what();
    }
    EXPECT_EQ(elsewhere.requests().size(), 0u);
    EXPECT_EQ(keysElsewhere, 0);
    EXPECT_FALSE(FileIO::exists(target));
}

TEST_F(Wallpapers, StaleAnswersAreDropped) {
    runUntilDone(PexelsKey::save(PexelsSite::key));
    // Page 2 is answered 800 ms late, so a later page 1 request is answered first.
    site.server.on("/v1/search", [this](const LoopbackRequest& r) {
        LoopbackReply reply =
            LoopbackReply::json(site.answer(r.param("query"), std::atoi(r.param("page").c_str())).dump());
        return r.param("page") == "2" ? reply.slow(800) : reply;
    });
    auto s = open();
    // droppedAnswers is static and shared by every state, so only its growth from this snapshot is
    // checked.
    const unsigned dropped = OnlineWallpaperState::droppedAnswers;
    // The query is set directly, so next asks for page 2 of "dunes" without submitting.
    s->query = "dunes";
    s->next(); // page 2, slow
    ASSERT_TRUE(waitFor([&] { return searches() == 1; }));
    s->previous(); // page 1 answers first
    ASSERT_TRUE(waitFor([&] { return searches() == 2 && !s->loading; }));
    // The late page 2 answer arrives after page 1 is shown. It is counted as dropped, and page 1's
    // photos stay.
    ASSERT_TRUE(waitFor([&] { return OnlineWallpaperState::droppedAnswers == dropped + 1; }));
    EXPECT_EQ(s->currentPage, 1);
    EXPECT_EQ(s->photos()[0]["alt"], "dunes at dusk, number 0");
}

class PhotoPage : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::getenv("HOME");
        SystemInfo::homeDir = home;
        // The fourth photo of the first page for "sea"; its "src" addresses point at the site.
        photo = site.answer("sea", 1)["photos"][3];
    }
    // Collects the notices and error messages apply reports, and waits for apply's result.
    bool apply(const Json& p) {
        PhotoApply::Links links{.notify = [this](std::string m) { notes.push_back(m); },
                                .showError = [this](std::string m) { errors.push_back(m); }};
        return runUntilDone(PhotoApply::apply(p, home, links));
    }
    std::string home;
    PexelsSite site;
    Json photo;
    std::vector<std::string> notes, errors;
};

TEST_F(PhotoPage, ApplyDownloadsTheOriginalAndSetsTheWallpaper) {
    int changes = 0;
    // The watcher sees two changes during one apply: readiness goes off, then back on.
    const int id = PhotoApply::watch([&] { ++changes; });
    ASSERT_TRUE(PhotoApply::applyReady());
    EXPECT_TRUE(apply(photo));
    PhotoApply::unwatch(id);
    EXPECT_EQ(changes, 2); // unset, then set again
    EXPECT_TRUE(PhotoApply::applyReady());
    const std::string file = home + "/PexelWallpapers/" + PhotoApply::fileName(photo["src"]["original"]);
    // Identical bytes with no refused agents show the download used PhotoApply::userAgent.
    EXPECT_EQ(FileIO::readTextSync(file), site.originalBytes());
    EXPECT_EQ(site.refusedAgents, 0);
    // gsettings prints a string in GVariant text form, inside single quotes. Both the light and
    // the dark picture addresses are set to the same file.
    const std::string uri = "'" + GnomeCmd::fileUri(file) + "'";
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri"}), uri);
    EXPECT_EQ(output({"dconf", "read", "/org/gnome/desktop/background/picture-uri-dark"}), uri);
    EXPECT_EQ(notes, std::vector<std::string>{"Wallpaper set successfully!"});
    EXPECT_TRUE(errors.empty());

    // The same photo again: downloaded again over the same file.
    const int before = site.server.hits(site.server.requests().back().path);
    EXPECT_TRUE(apply(photo));
    EXPECT_EQ(site.server.hits(site.server.requests().back().path), before + 1);
    EXPECT_EQ(entries(home + "/PexelWallpapers"),
              std::vector<std::string>{PhotoApply::fileName(photo["src"]["original"])});
}

TEST_F(PhotoPage, AFailedDownloadLeavesTheOldFileAlone) {
    ASSERT_TRUE(apply(photo));
    const std::string file = home + "/PexelWallpapers/" + PhotoApply::fileName(photo["src"]["original"]);
    const std::string before = FileIO::readTextSync(file);
    notes.clear();
    // A garbled reply and a 500 both make apply fail. The old file stays byte for byte, no other
    // file is left beside it, and readiness comes back.
    const LoopbackReply bad[] = {LoopbackReply::garbage(), LoopbackReply::error(500)};
    for (const auto& reply : bad) {
        site.server.onAny([reply](const LoopbackRequest&) { return reply; });
        EXPECT_FALSE(apply(photo));
        EXPECT_EQ(FileIO::readTextSync(file), before);
        EXPECT_EQ(entries(home + "/PexelWallpapers"), std::vector<std::string>{FileIO::baseName(file)});
        EXPECT_TRUE(PhotoApply::applyReady());
    }
    site.server.down();
    EXPECT_FALSE(apply(photo));
    EXPECT_EQ(FileIO::readTextSync(file), before);
    EXPECT_TRUE(notes.empty());
    // Three failed applies give three identical error messages and no notices.
    EXPECT_EQ(errors, std::vector<std::string>(3, "There were problems encountered while setting the wallpaper"));
}

} // namespace

TEST(GnomeWallpapers, ASlideshowIsShownByItsFirstPicture) {
    // GNOME's slideshow form: a start time, then pictures shown in turn
    // with transitions between them; a picture may come in several sizes.
    const std::string first = "/usr/share/backgrounds/gnome/adwaita-l.webp";
    const std::string plain = "<background>\n  <starttime><year>2011</year><month>11</month></starttime>\n"
                              "  <static>\n    <duration>1795.0</duration>\n    <file>" +
                              first +
                              "</file>\n  </static>\n  <transition type=\"overlay\">\n"
                              "    <duration>5.0</duration>\n    <from>" +
                              first +
                              "</from>\n    <to>/usr/share/backgrounds/gnome/adwaita-d.webp</to>\n"
                              "  </transition>\n</background>\n";
    const std::string sized = "<background><static><duration>60</duration><file>\n"
                              "  <size width=\"1920\" height=\"1080\">/pictures/big &amp; small.png</size>\n"
                              "  <size width=\"640\" height=\"480\">/pictures/small.png</size>\n"
                              "</file></static></background>";
    // The first static picture is chosen. With sizes, the first listed size wins and "&amp;" is
    // decoded. XML without a static picture, or text that is not XML, gives "".
    const std::pair<std::string, std::string> cases[] = {
        {plain, first},
        {sized, "/pictures/big & small.png"},
        {"<background><starttime/></background>", ""},
        {"not xml at all", ""},
    };
    for (const auto& [xml, picture] : cases) EXPECT_EQ(ImageResizer::slideshowFirstPicture(xml), picture) << xml;

    TempHome home;
    home.write("Pictures/show.xml", plain);
    // pictureOf returns a slideshow file's first picture, returns a non-XML path unchanged, and
    // returns "" for a slideshow file that does not exist.
    EXPECT_EQ(ImageResizer::pictureOf(home.at("Pictures/show.xml")), first);
    EXPECT_EQ(ImageResizer::pictureOf(first), first);
    EXPECT_EQ(ImageResizer::pictureOf(home.at("Pictures/none.xml")), "");
}
