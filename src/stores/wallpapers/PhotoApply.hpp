// SPDX-License-Identifier: GPL-3.0-or-later
// Setting a photo of the online wallpaper search as the desktop wallpaper:
// the full-size picture is downloaded into "<home>/PexelWallpapers" and
// applied. One apply at a time in the whole program.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace torvia {

class PhotoApply {
public:
    using Json = nlohmann::ordered_json;

    // Set while no apply runs; every photo page offers its button only then.
    static bool applyReady();
    // Called whenever applyReady changes; returns an id for unwatch.
    static int watch(std::function<void()> changed);
    static void unwatch(int id);

    // The header the photo service's picture host expects.
    static const char* const userAgent;

    // The file name for an "original" address: the last segment of its
    // path (no query or fragment) when it is one plain file name, else
    // "wallpaper.jpg".
    static std::string fileName(const std::string& originalUrl);
    // "<home>/PexelWallpapers/<fileName>"
    static std::string target(const std::string& home, const std::string& originalUrl);

    // Downloads the picture to its target, through a part file that takes
    // the old file's place only after wget succeeded and the picture
    // decodes. Returns the target; raises on failure.
    static Task<std::string> download(std::string originalUrl, std::string home);

    struct Links {
        std::function<void(std::string message)> notify;    // head "Info"
        std::function<void(std::string message)> showError; // titled "Error"
    };
    // The whole "Apply Wallpaper": download, set it as the wallpaper,
    // notify; on failure the "Error" message. True when it was set.
    static Task<bool> apply(Json photo, std::string home, Links links);

    static const char* const failureText; // the "Error" message
    static const char* const successText; // the notification

private:
    static void setReady(bool ready);
};

} // namespace torvia
