// SPDX-License-Identifier: GPL-3.0-or-later
// The code-hosting service's answers: a repository search answer (or one
// record) with every field the store reads, and a repository's web page
// read for its screenshot links. The first byte picks the form of the rest:
// 0 the page's HTML, else the JSON answer.
#include "FuzzTarget.hpp"

#include "stores/Download.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/SafeNames.hpp"
#include "stores/repository/ThemeicoInfoLogic.hpp"
#include "stores/themestore/ThemeIconInstallerLogic.hpp"

using namespace torvia;

namespace {

void readRecord(const nlohmann::json& record) {
    for (const char* key : {"name", "full_name", "description", "html_url", "clone_url", "default_branch"})
        (void)RepoRecord::text(record, key);
    for (const char* key : {"stargazers_count", "forks_count", "watchers_count", "open_issues_count", "size"})
        (void)RepoRecord::count(record, key);
    (void)RepoRecord::archived(record);
    (void)RepoRecord::owner(record);
    (void)RepoRecord::licence(record);
    (void)RepoRecord::date(record, "created_at");
    (void)RepoRecord::date(record, "updated_at");
    if (auto url = RepoRecord::text(record, "clone_url"))
        if (auto name = RepoRecord::cloneName(*url)) FUZZ_REQUIRE(SafeNames::isSegment(*name));
    // The page's cache file stays in the cache, its address on the web host.
    const std::string cache = ThemeicoInfoLogic::cacheRoot("/home/user");
    if (auto file = ThemeicoInfoLogic::pageCacheFile(cache, record))
        FUZZ_REQUIRE(file->rfind(cache, 0) == 0 && file->find("/../") == std::string::npos);
    if (auto address = ThemeicoInfoLogic::pageAddress("https://github.com", record))
        FUZZ_REQUIRE(address->rfind("https://github.com/", 0) == 0);
}

} // namespace

TORVIA_FUZZ_TARGET("github") {
    if (input.empty()) return;
    const std::string rest(input.substr(1));
    if (input[0] == 0) {
        const auto links =
            ThemeicoInfoLogic::unique(ThemeicoInfoLogic::extractPngLinks(rest, "https://raw.githubusercontent.com"));
        for (const auto& link : links) FUZZ_REQUIRE(link.size() >= 4 && link.compare(link.size() - 4, 4, ".png") == 0);
        return;
    }
    nlohmann::json answer;
    try {
        answer = Download::decode(rest);
    } catch (const DownloadError&) {
        return;
    }
    try {
        RepoRecord::checkRecord(answer);
        readRecord(answer);
    } catch (const DownloadError&) {}
    try {
        for (const auto& item : ThemeIconInstallerLogic::items(answer)) readRecord(item);
    } catch (const DownloadError&) {}
}
