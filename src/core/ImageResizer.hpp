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
    // "<home>/.RuoData/compressed/img.jpg.source": which picture the copy
    // was made from, its modification time (microseconds) and its path, on
    // two lines.
    static std::string sourcePath(const std::string& homeDir);

    // Whether the copy was made from this picture as the file is now (the
    // same path and modification time). A wallpaper changed outside the
    // program (GNOME Settings, gsettings) makes the copy stale.
    static bool copyIsOf(const std::string& picturePath, const std::string& homeDir);
    // The wallpaper the copy stands for, which the previews show and
    // Adaptive Theming reads: "picture-uri-dark" ("picture-uri" when that
    // is unset), as a path.
    static Task<std::string> wallpaperFile();
    // The picture that stands for the wallpaper now: the copy when it is of
    // that picture, else the wallpaper itself; a stale copy (of another
    // picture) is made again for the readers after this one, unless remake
    // is false.
    // Waits for a copy being made.
    static Task<std::string> pictureFor(std::string wallpaperPath, std::string homeDir, bool remake = true);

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
