// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ImageResizer.hpp"

#include "core/GnomeCmd.hpp"
#include "core/Text.hpp"

#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Worker.hpp"

#include <cstdint>
#include <iostream>
#include <vector>

namespace torvia {

namespace {

// UI thread only: the number of the last copy started, how many are being
// made, and who waits for them to end.
unsigned lastStarted = 0;
unsigned inFlight = 0;
// The picture (path and modification time) of the copy last started, so
// that readers in a row do not start one copy each.
std::string lastStartedFor;
std::vector<CallbackAwaiter<bool>::Completion> waiting;

void oneEnded() {
    if (--inFlight > 0) return;
    auto done = std::move(waiting);
    waiting.clear();
    for (auto& d : done) invokeOnMainLoop([d] { d(true); });
}

} // namespace

std::string ImageResizer::copyPath(const std::string& homeDir) { return homeDir + "/.RuoData/compressed/img.jpg"; }

std::string ImageResizer::sourcePath(const std::string& homeDir) { return copyPath(homeDir) + ".source"; }

namespace {

std::string sourceRecord(const std::string& picturePath, std::int64_t modified) {
    return std::to_string(modified) + "\n" + picturePath + "\n";
}

} // namespace

bool ImageResizer::copyIsOf(const std::string& picturePath, const std::string& homeDir) {
    if (picturePath.empty() || !FileIO::exists(copyPath(homeDir))) return false;
    const auto modified = FileIO::modifiedTime(picturePath);
    if (!modified) return false;
    try {
        return FileIO::readTextSync(sourcePath(homeDir), std::size_t{64} * 1024) ==
               sourceRecord(picturePath, *modified);
    } catch (const FileError&) {
        return false;
    }
}

Task<std::string> ImageResizer::wallpaperFile() {
    std::string path = GnomeCmd::readPath(co_await GnomeCmd::runner().text(GnomeCmd::getPictureUriDark()));
    if (path.empty()) path = GnomeCmd::readPath(co_await GnomeCmd::runner().text(GnomeCmd::getPictureUri()));
    co_return path;
}

Task<std::string> ImageResizer::pictureFor(std::string wallpaperPath, std::string homeDir, bool remake) {
    co_await settled();
    if (copyIsOf(wallpaperPath, homeDir)) co_return copyPath(homeDir);
    // A copy of another picture (or of this file before it changed) is
    // made again; without any copy the readers use the wallpaper, as
    // before the first wallpaper the program sets.
    if (remake && FileIO::exists(copyPath(homeDir)) && !wallpaperPath.empty() && wallpaperPath[0] == '/' &&
        FileIO::isPlainFile(wallpaperPath) &&
        lastStartedFor != wallpaperPath + "\n" + std::to_string(FileIO::modifiedTime(wallpaperPath).value_or(0)))
        spawn(reduceImageSizeAndQuality(wallpaperPath, homeDir), "downscaled wallpaper");
    co_return wallpaperPath;
}

void ImageResizer::makeCopy(const std::string& picturePath, const std::string& outFile) {
    const Image small = ImageCodec::decodeFileScaled(picturePath, 0.1);
    const std::string jpeg = ImageCodec::encodeJpeg(small, 50);
    FileIO::makeDirs(FileIO::parent(outFile));
    FileIO::writeTextSync(outFile, jpeg);
}

Task<void> ImageResizer::reduceImageSizeAndQuality(std::string picturePath, std::string homeDir) {
    const unsigned mine = ++lastStarted;
    ++inFlight;
    const std::string target = copyPath(homeDir);
    // Each copy is made under a name of its own and renamed into place on
    // the main loop, so a reader never sees half a JPEG and a slower copy of
    // an older wallpaper never replaces a newer one.
    const std::string part = target + "." + std::to_string(mine) + ".part";
    // The picture as it is now, recorded with its copy.
    const std::int64_t modified = FileIO::modifiedTime(picturePath).value_or(0);
    lastStartedFor = picturePath + "\n" + std::to_string(modified);
    // The copy of the wallpaper before goes now, also when its own copy was
    // put in place after the caller deleted it.
    FileIO::removeFile(target);
    FileIO::removeFile(sourcePath(homeDir));
    try {
        co_await Worker::run(&ImageResizer::makeCopy, picturePath, part);
        if (mine == lastStarted) {
            FileIO::rename(part, target);
            FileIO::writeTextSync(sourcePath(homeDir), sourceRecord(picturePath, modified));
        } else {
            FileIO::removeFile(part);
        }
    } catch (const std::exception& e) {
        FileIO::removeFile(part);
        reportFailure("No downscaled wallpaper", e);
    }
    oneEnded();
}

Task<void> ImageResizer::settled() {
    if (inFlight == 0) co_return;
    (void)co_await CallbackAwaiter<bool>([](CallbackAwaiter<bool>::Completion done) { waiting.push_back(done); });
}

namespace {

// The text between the end of the opening tag at or after `from` and its
// closing tag; npos-sized result when there is none.
bool element(const std::string& xml, const std::string& name, std::size_t from, std::size_t end, std::string& inner,
             std::size_t& after) {
    for (std::size_t p = xml.find("<" + name, from); p != std::string::npos && p < end;
         p = xml.find("<" + name, p + 1)) {
        const char next = p + name.size() + 1 < xml.size() ? xml[p + name.size() + 1] : '\0';
        if (next != '>' && next != ' ' && next != '\t' && next != '\n' && next != '\r') continue;
        const std::size_t open = xml.find('>', p);
        const std::size_t close = xml.find("</" + name + ">", open);
        if (open == std::string::npos || close == std::string::npos || close > end) return false;
        inner = xml.substr(open + 1, close - open - 1);
        after = close + name.size() + 3;
        return true;
    }
    return false;
}

std::string unescape(std::string t) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t p = t.find(from); p != std::string::npos; p = t.find(from, p + 1))
            t.replace(p, std::char_traits<char>::length(from), to);
    return t;
}

} // namespace

std::string ImageResizer::slideshowFirstPicture(const std::string& xml) {
    std::string inside, file, size;
    std::size_t after = 0, unused = 0;
    if (!element(xml, "static", 0, xml.size(), inside, after)) return {};
    if (!element(inside, "file", 0, inside.size(), file, unused)) return {};
    if (element(file, "size", 0, file.size(), size, unused)) file = size;
    return unescape(text::trim(file));
}

std::string ImageResizer::pictureOf(const std::string& wallpaper) {
    if (!text::endsWith(wallpaper, ".xml")) return wallpaper;
    try {
        // A slideshow is a short text; anything larger is none.
        return slideshowFirstPicture(FileIO::readTextSync(wallpaper, 1u << 20));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace torvia
