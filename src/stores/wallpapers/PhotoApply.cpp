// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/PhotoApply.hpp"

#include "core/ThemeDt.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Worker.hpp"
#include "stores/Download.hpp"
#include "stores/SafeNames.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace torvia {

namespace {

// Program-wide: true while no apply runs; watchers hears of each change through setReady.
bool ready = true;
std::map<int, std::function<void()>>& watchers() {
    static std::map<int, std::function<void()>> w;
    return w;
}
// watch pre-increments, so ids start at 1 and 0 is never handed out; unwatch(0) therefore erases
// nothing.
int nextWatch = 0;

// Whether the file is a picture (decoded small, on a worker).
Task<bool> decodes(std::string path) {
    // The 64 by 64 decode runs on a worker, off the main loop; an empty image or any exception
    // counts as not a picture, so this never raises for a bad file.
    co_return co_await Worker::run(
        [](std::string p) {
            try {
                return !ImageCodec::decodeFileToBox(p, 64, 64, ImageFit::Contain).empty();
            } catch (const std::exception&) {
                return false;
            }
        },
        std::move(path));
}

// Returns "" whenever a level is missing or of the wrong type, e.g. {"src":{"original":5}} gives
// "".
std::string stringField(const PhotoApply::Json& photo, const char* group, const char* key) {
    if (!photo.is_object() || !photo.contains(group) || !photo[group].is_object()) return {};
    const auto& g = photo[group];
    return g.contains(key) && g[key].is_string() ? g[key].get<std::string>() : std::string();
}

} // namespace

const char* const PhotoApply::userAgent =
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/58.0.3029.110 "
    "Safari/537.3";
const char* const PhotoApply::failureText = "There were problems encountered while setting the wallpaper";
const char* const PhotoApply::successText = "Wallpaper set successfully!";

bool PhotoApply::applyReady() { return ready; }

int PhotoApply::watch(std::function<void()> changed) {
    watchers()[++nextWatch] = std::move(changed);
    return nextWatch;
}

void PhotoApply::unwatch(int id) { watchers().erase(id); }

// Watchers are told on every call, also when the value did not change.
void PhotoApply::setReady(bool on) {
    ready = on;
    // A watcher may unwatch itself while being told.
    auto copy = watchers();
    // The count check skips a watcher that an earlier callback in this loop removed.
    for (auto& [id, fn] : copy)
        if (watchers().count(id) && fn) fn();
}

Task<std::string> PhotoApply::download(std::string originalUrl, std::string home) {
    const std::string file = target(home, originalUrl);
    FileIO::makeDirs(FileIO::parent(file));
    // The picture is kept whole beside the old file and replaces it only
    // once wget succeeded and it decodes (a photo may well be over the
    // text reader's cap, so it is never read as text here).
    const std::string fresh = file + ".part";
    // A part file left by an earlier failed run is removed before wget writes a new one.
    FileIO::removeFile(fresh);
    std::vector<std::string> argv = {"wget"};
    for (std::string& o : Download::briefOptions()) argv.push_back(std::move(o));
    for (const char* a : {"--header", userAgent, "-O"}) argv.emplace_back(a);
    argv.push_back(fresh);
    // "--" ends wget's options, so an address starting with "-" is never read as an option.
    argv.emplace_back("--");
    argv.push_back(originalUrl);
    std::exception_ptr failure;
    try {
        co_await CommandRunner().run(std::move(argv));
        if (!co_await decodes(fresh)) throw DownloadError("The download of " + originalUrl + " is no picture");
        // Only after wget succeeded and the file decodes does it replace the target; before that
        // the old file stays as it was.
        FileIO::rename(fresh, file);
    } catch (...) {
        failure = std::current_exception();
    }
    // On any failure the part file is deleted before rethrowing, so no partial picture stays
    // behind.
    if (failure) {
        FileIO::removeFile(fresh);
        std::rethrow_exception(failure);
    }
    co_return file;
}

Task<bool> PhotoApply::apply(Json photo, std::string home, Links links) {
    // Every watching page drops its button before the download starts; readiness returns at the
    // end after success or any caught std::exception.
    setReady(false);
    bool set = false;
    try {
        const std::string original = stringField(photo, "src", "original");
        // An address that fails the web-address check is refused before anything is downloaded.
        if (!SafeNames::isWebAddress(original)) throw std::runtime_error("The photo has no web address of its picture");
        const std::string file = co_await download(original, home);
        co_await ThemeDt::setWallpaper(file);
        set = true;
    } catch (const std::exception& e) {
        reportFailure("Setting the wallpaper failed", e);
    }
    // Exactly one of the two messages is sent, and only when its link is set.
    if (set && links.notify) links.notify(successText);
    if (!set && links.showError) links.showError(failureText);
    setReady(true);
    co_return set;
}

} // namespace torvia
