// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/PexelsSite.hpp"

#include "platform/FileIO.hpp"
#include "stores/wallpapers/PhotoApply.hpp"

#include <glib.h>

#include <stdexcept>

namespace torvia::test {

namespace {

// Runs ImageMagick's convert on a theme thumbnail to make a JPEG of exactly the given size and
// returns its bytes. For example, "940x529" becomes dir/940x529.jpg. The "!" added to the geometry
// makes convert use both numbers as given, ignoring the aspect ratio.
std::string makeJpeg(const std::string& dir, const std::string& size) {
    const std::string out = dir + "/" + size + ".jpg";
    const std::string geometry = size + "!";
    // g_spawn_sync needs a null-terminated argument array. G_SPAWN_SEARCH_PATH lets the bare name
    // "convert" be found on PATH.
    const char* argv[] = {"convert",   "/usr/share/themes/Arc-Dark/cinnamon/thumbnail.png",
                          "-resize",   geometry.c_str(),
                          "-quality",  "85",
                          out.c_str(), nullptr};
    gint status = 0;
    // The constructor throws both when the program cannot start and when it exits with a failure
    // status, so a site never serves pictures that were not made.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      nullptr, &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr))
        throw std::runtime_error("ImageMagick could not make " + out);
    return FileIO::readTextSync(out);
}

// Wraps picture bytes in a reply with the JPEG content type; every other field keeps
// LoopbackReply's default.
LoopbackReply jpeg(const std::string& bytes) {
    LoopbackReply r;
    r.body = bytes;
    r.contentType = "image/jpeg";
    return r;
}

// A key of the service's shape, new for each run of the tests: a key
// written into the sources would stand in every file the compiler makes of
// them (an assembler file in the temporary folder while a build runs), and
// the tests that look for the key in files would find it there.
std::string freshKey() {
    // The fixed 22-character start is filled with random hex digits up to 56 characters, so 34 are
    // random. g_random_int_range(0, 16) excludes 16, so the index never reaches the string's
    // terminating nul.
    static const char digits[] = "0123456789abcdef";
    std::string k = "563492ad6f917000010000";
    while (k.size() < 56) k += digits[g_random_int_range(0, 16)];
    return k;
}

} // namespace

// Made once, during static initialisation, so every test of one run shares the same key.
const std::string PexelsSite::key = freshKey();

PexelsSite::PexelsSite() {
    // g_dir_make_tmp replaces the XXXXXX with unique characters. The returned string is copied
    // into dir_ and then freed; the destructor removes the folder.
    gchar* d = g_dir_make_tmp("torvia-pexels-XXXXXX", nullptr);
    dir_ = d;
    g_free(d);
    // The pictures are made once per site and chosen by address. "original" addresses get the
    // 1920x1080 one, addresses with w=940 ("large", "large2x") get 940x529, and addresses with
    // h=130 ("small") get 280x158.
    original_ = makeJpeg(dir_, "1920x1080");
    large_ = makeJpeg(dir_, "940x529");
    small_ = makeJpeg(dir_, "280x158");

    server.on("/v1/search", [this](const LoopbackRequest& r) {
        // The header must equal the key exactly, with nothing before it. A missing or non-numeric
        // page parses as 0 and is raised to 1.
        if (r.header("Authorization") != key)
            return LoopbackReply::error(401, "{\"code\":\"401\",\"error\":\"Unauthorized\"}");
        auto reply =
            LoopbackReply::json(answer(r.param("query"), std::max(1, std::atoi(r.param("page").c_str()))).dump());
        return answerDelayMs > 0 ? reply.slow(answerDelayMs) : reply;
    });
    // This handler serves every path without a handler of its own. An address that matches neither
    // size test, such as "medium" (h=350), falls through to the full-size branch and its agent
    // check.
    server.onAny([this](const LoopbackRequest& r) {
        if (r.path.rfind("/photos/", 0) != 0) return LoopbackReply::error(404, "Not found");
        if (r.query.find("h=130") != std::string::npos) return jpeg(small_);
        if (r.query.find("w=940") != std::string::npos) return jpeg(large_);
        // The full-size picture only goes to the photo page's agent.
        if ("User-Agent: " + r.header("User-Agent") != PhotoApply::userAgent) {
            ++refusedAgents;
            return LoopbackReply::error(403, "Forbidden");
        }
        return jpeg(original_);
    });
}

PexelsSite::~PexelsSite() { FileIO::removeTree(dir_); }

PexelsSite::Json PexelsSite::answer(const std::string& query, int page) const {
    Json photos = Json::array();
    // 16 photos a page, stopping at photosPerQuery (40). Page 2 covers indices 16..31 and has a
    // next_page. Page 3 covers 32..39, only 8 photos, and 48 < 40 fails, so it has no next_page.
    // Pages from 4 on have no photos.
    const int first = (page - 1) * 16;
    for (int i = first; i < first + 16 && i < photosPerQuery; ++i) {
        // With hash(query) % 1000 == 42, index 5 gets id 1004205. Within one query the ids are
        // distinct because i stays below 100. std::hash is only required to be stable within one
        // run, so ids are not guaranteed to match across runs.
        const int id = 1000000 + static_cast<int>(std::hash<std::string>()(query) % 1000) * 100 + i;
        // The picture addresses point back at this loopback server, so downloads reach the
        // catch-all handler. The pexels.com "url" and photographer addresses are only data in the
        // answer.
        const std::string base =
            baseUrl() + "/photos/" + std::to_string(id) + "/pexels-photo-" + std::to_string(id) + ".jpeg";
        photos.push_back({
            {"id", id},
            {"width", 1920},
            {"height", 1080},
            {"url", "https://www.pexels.com/photo/" + std::to_string(id) + "/"},
            {"photographer", "Photographer " + std::to_string(i)},
            {"photographer_url", "https://www.pexels.com/@p" + std::to_string(i)},
            {"avg_color", "#5E5A4F"},
            {"src",
             {{"original", base},
              {"large2x", base + "?auto=compress&cs=tinysrgb&dpr=2&h=650&w=940"},
              {"large", base + "?auto=compress&cs=tinysrgb&h=650&w=940"},
              {"medium", base + "?auto=compress&cs=tinysrgb&h=350"},
              {"small", base + "?auto=compress&cs=tinysrgb&h=130"}}},
            {"liked", false},
            {"alt", query + " at dusk, number " + std::to_string(i)},
        });
    }
    // total_results is always photosPerQuery, whatever the page.
    Json out = {{"page", page}, {"per_page", 16}, {"photos", photos}, {"total_results", photosPerQuery}};
    if (first + 16 < photosPerQuery)
        out["next_page"] = baseUrl() + "/v1/search/?page=" + std::to_string(page + 1) + "&per_page=16&query=" + query;
    return out;
}

} // namespace torvia::test
