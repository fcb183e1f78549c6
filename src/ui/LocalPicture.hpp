// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from local files for the pages (album thumbnails, the wallpaper
// sample, pack previews): on a worker, only a regular file of at most
// FileIO::pictureCap (checked before it is opened, so a FIFO or a device is
// never opened) is read, in pieces straight into the decoder, which works
// at the size the picture is shown; the result comes back as a texture.
// At most `parallel` pictures are read and decoded at once; the others wait
// their turn in the order they were asked for, so an album of large photos
// neither floods the machine with threads nor holds many full-size
// pictures in memory at one time.
#pragma once

#include "platform/ImageCodec.hpp"
#include "platform/Task.hpp"

#include <gdkmm/texture.h>

#include <string>

namespace torvia {

class LocalPicture {
public:
    static constexpr int parallel = 2;

    // The picture of path fitted to width x height (device pixels); raises
    // (FileError, ImageError) when it is no regular file under the cap or
    // no picture.
    static Task<Glib::RefPtr<Gdk::Texture>> load(std::string path, int width, int height, ImageFit fit);

    // The worker's part.
    static Image decode(const std::string& path, int width, int height, ImageFit fit);

    // Pictures being read or decoded now, and waiting for their turn.
    static int running();
    static int waiting();
};

} // namespace torvia
