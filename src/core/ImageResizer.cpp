// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ImageResizer.hpp"

#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Worker.hpp"

#include <iostream>
#include <vector>

namespace torvia {

namespace {

// UI thread only: the number of the last copy started, how many are being
// made, and who waits for them to end.
unsigned lastStarted = 0;
unsigned inFlight = 0;
std::vector<CallbackAwaiter<bool>::Completion> waiting;

void oneEnded() {
    if (--inFlight > 0) return;
    auto done = std::move(waiting);
    waiting.clear();
    for (auto& d : done) invokeOnMainLoop([d] { d(true); });
}

} // namespace

std::string ImageResizer::copyPath(const std::string& homeDir) { return homeDir + "/.RuoData/compressed/img.jpg"; }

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
    // The copy of the wallpaper before goes now, also when its own copy was
    // put in place after the caller deleted it.
    FileIO::removeFile(target);
    try {
        co_await Worker::run(&ImageResizer::makeCopy, std::move(picturePath), part);
        if (mine == lastStarted) FileIO::rename(part, target);
        else FileIO::removeFile(part);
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

} // namespace torvia
