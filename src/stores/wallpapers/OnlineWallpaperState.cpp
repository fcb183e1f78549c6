// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/OnlineWallpaperState.hpp"

#include "core/SystemInfo.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

namespace torvia {

// Shown as keyHint when no key is stored; fetch also tells its own missing-key failure apart by
// this exact text.
const char* const OnlineWallpaperState::noKeyHint =
    "Searching Pexels needs your own API key. Add it with the key button above.";
const char* const OnlineWallpaperState::refusedKeyHint =
    "Pexels did not accept your API key. Check it with the key button above.";
// Counts answers discarded because the page closed or a newer fetch had started.
unsigned OnlineWallpaperState::droppedAnswers = 0;

OnlineWallpaperState::OnlineWallpaperState(Options options) : opt_(std::move(options)) {}

OnlineWallpaperState::~OnlineWallpaperState() { life_.revoke(); }

void OnlineWallpaperState::changed() const {
    if (onChange) onChange();
}

const OnlineWallpaperState::Json& OnlineWallpaperState::photos() const {
    static const Json none = Json::array();
    // Yields an empty array when the answer has no photos array, so callers can index and size it
    // without checks.
    return result.contains("photos") && result["photos"].is_array() ? result["photos"] : none;
}

void OnlineWallpaperState::show(Json answer) {
    result = std::move(answer);
    // One hover flag per photo, all off, reset with every new answer.
    hovered.assign(photos().size(), false);
}

void OnlineWallpaperState::fLaunch() {
    const std::string dir = PexelsClient::cacheDir(SystemInfo::homeDir);
    try {
        if (!FileIO::isDir(dir)) return;
        for (const DirEntry& e : FileIO::list(dir)) {
            // Shows the first .json file the listing yields and stops; entries with other names
            // are skipped.
            if (e.isDir || e.name.size() < 5 || e.name.compare(e.name.size() - 5, 5, ".json") != 0) continue;
            show(PexelsClient::decodeAnswer(FileIO::readTextSync(e.path)));
            changed();
            return;
        }
    } catch (const std::exception&) {
        // An unreadable cache shows nothing, as an empty one does.
    }
}

Task<void> OnlineWallpaperState::fetch(std::string text, int page) {
    if (text.empty()) co_return;
    auto alive = life_.guard();
    // Each fetch takes a serial, and only the newest one's answer is applied.
    const unsigned serial = ++serial_;
    loading = true;
    changed();
    const std::string file = PexelsClient::cacheFile(SystemInfo::homeDir, text, page);
    std::optional<Json> answer;
    std::string hint;
    try {
        FileIO::makeDirs(FileIO::parent(file));
        // A cached answer for this text and page is read without a key or a download.
        if (!FileIO::exists(file)) {
            std::optional<std::string> key = co_await opt_.apiKey();
            if (!key) throw PexelsClient::KeyRefused(noKeyHint);
            co_await opt_.client.download(text, page, std::move(*key), file, alive.cancellable());
        }
        answer = PexelsClient::decodeAnswer(co_await FileIO::readText(file));
    } catch (const PexelsClient::KeyRefused& e) {
        // A refusal carrying the missing-key text keeps it; any other refusal shows the
        // refused-key hint.
        hint = e.what() == std::string(noKeyHint) ? noKeyHint : refusedKeyHint;
    } catch (const std::exception& e) {
        // No network or a failing service: the tiles shown stay. Closing
        // the page stops the download: nothing failed then.
        if (alive) reportFailure("Wallpaper search failed", e);
    }
    if (!alive || serial != serial_) {
        ++droppedAnswers;
        co_return;
    }
    if (answer) show(std::move(*answer));
    // Any answer clears the hint; a failure other than a key refusal leaves hint empty, so an
    // earlier hint goes too.
    keyHint = answer ? std::string() : hint;
    loading = false;
    changed();
}

void OnlineWallpaperState::submit(const std::string& text) {
    // An empty text sets the query and page, but fetch returns at once and nothing is redrawn.
    query = text;
    currentPage = 1;
    spawn(fetch(text), "Wallpaper search");
}

void OnlineWallpaperState::next() {
    ++currentPage;
    changed();
    spawn(fetch(query, currentPage), "Wallpaper search");
}

void OnlineWallpaperState::previous() {
    // Never below 1: from page 1, previous fetches page 1 again.
    currentPage = std::max(1, currentPage - 1);
    changed();
    spawn(fetch(query, currentPage), "Wallpaper search");
}

void OnlineWallpaperState::setHovered(size_t index, bool on) {
    // An out-of-range index or an unchanged flag causes no redraw.
    if (index >= hovered.size() || hovered[index] == on) return;
    hovered[index] = on;
    changed();
}

} // namespace torvia
