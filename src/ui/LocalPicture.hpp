// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from local files for the pages (album thumbnails, the wallpaper
// sample, pack previews): on a worker, only a regular file of at most
// FileIO::pictureCap (checked before it is opened, so a FIFO or a device is
// never opened) is read, in pieces straight into the decoder, which works
// at the size the picture is shown; the result comes back as a texture.
// At most slots() pictures are read and decoded at once; the others wait
// their turn in the order they were asked for, so an album of large photos
// neither floods the machine with threads nor holds many full-size
// pictures in memory at one time.
#pragma once

#include "platform/ImageCodec.hpp"
#include "platform/Task.hpp"

#include <gdkmm/texture.h>
#include <giomm/cancellable.h>

#include <string>

namespace torvia {

class LocalPicture {
public:
    // At most this many at once, and never every worker of the pool: one
    // is left for what the user does meanwhile (an apply's copies).
    static constexpr int parallel = 2;
    static int slots();

    // The picture of path fitted to width x height (device pixels); raises
    // (FileError, ImageError) when it is no regular file under the cap or
    // no picture. Once the cancellable is cancelled (the page that asked
    // is gone) a picture still waiting for its turn is not read: the load
    // raises Cancelled.
    static Task<Glib::RefPtr<Gdk::Texture>> load(std::string path, int width, int height, ImageFit fit,
                                                 Glib::RefPtr<Gio::Cancellable> cancellable = {});

    // The worker's part.
    static Image decode(const std::string& path, int width, int height, ImageFit fit);

    // Pictures being read or decoded now, and waiting for their turn.
    static int running();
    static int waiting();
};

} // namespace torvia
