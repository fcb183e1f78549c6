// SPDX-License-Identifier: GPL-3.0-or-later
// The downscaled wallpaper copy "<home>/.RuoData/compressed/img.jpg": a
// tenth of each side, JPEG quality 50. The previews and the wallpaper colour
// search read it instead of the full picture.
#pragma once

#include "platform/Task.hpp"

#include <string>

namespace torvia {

class ImageResizer {
public:
    // "<home>/.RuoData/compressed/img.jpg"
    static std::string copyPath(const std::string& homeDir);

    // Makes the copy of a picture: the work runs on a background worker.
    // A file that is no picture, or a folder that cannot be made, leaves no
    // copy and raises nothing: the readers then use the wallpaper itself.
    // When wallpapers change quickly, only the copy of the last one started
    // is put in place.
    static Task<void> reduceImageSizeAndQuality(std::string picturePath, std::string homeDir);

    // Completes once no copy is being made (at once when none is).
    static Task<void> settled();

    // The worker's part: decode at a tenth of each side (at least 1 pixel),
    // encode, and write the JPEG to the given file. Raises on failure.
    static void makeCopy(const std::string& picturePath, const std::string& outFile);
    // The picture a wallpaper setting shows: for a GNOME slideshow (".xml")
    // the first picture it names (the first "<file>" of a "<static>", or
    // its first "<size>"), "" when it names none; any other path as it is.
    static std::string pictureOf(const std::string& wallpaper);
    // The same from a slideshow's text.
    static std::string slideshowFirstPicture(const std::string& xml);
};

} // namespace torvia
