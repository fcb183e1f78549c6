// SPDX-License-Identifier: GPL-3.0-or-later
// The store's downloads: search answers and suggestion records, each kept
// in its cache file.
#include "stores/themestore/ThemeIconInstallerLogic.hpp"

#include "platform/FileIO.hpp"
#include "stores/Download.hpp"
#include "stores/RepoRecord.hpp"

namespace torvia {

Task<nlohmann::json> ThemeIconInstallerLogic::searchAnswer(std::string api, std::string home, std::string finalQuery,
                                                           bool refresh) {
    FileIO::makeDirs(cacheFolder(home));
    std::string file = cacheFile(home, finalQuery);
    if (refresh) FileIO::removeFile(file);
    if (!FileIO::exists(file)) {
        nlohmann::json answer;
        auto check = [&answer](const std::string& text) {
            answer = Download::decode(text);
            RepoRecord::checkSearchAnswer(answer);
        };
        // The answer's status line and headers go to wget's error output
        // (-S), where a failure's reason is read from.
        auto options = Download::briefOptions();
        options.emplace_back("-S");
        co_await Download::toFile(searchAddress(api, finalQuery), file, check, false, std::move(options));
        co_return answer;
    }
    co_return Download::decode(co_await FileIO::readText(file));
}

Task<nlohmann::json> ThemeIconInstallerLogic::suggestionRecord(std::string workDir, std::string itemName,
                                                               std::string api) {
    auto file = suggestionCacheFile(workDir, itemName);
    if (!file) throw DownloadError("Suggestion name \"" + itemName + "\" cannot name a cache file; skipped");
    if (FileIO::exists(*file)) co_return Download::decode(co_await FileIO::readText(*file));
    FileIO::makeDirs(FileIO::parent(*file));
    co_return co_await Download::json(api, *file, &RepoRecord::checkRecord);
}

} // namespace torvia
