// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LocalPicture.hpp"

#include "platform/Async.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>

#include <malloc.h>

#include <algorithm>
#include <deque>

namespace torvia {

namespace {

// UI thread only.
int inUse = 0;
std::deque<CallbackAwaiter<bool>::Completion> queue;

// Waits in line for a slot; the one who frees a slot hands it on.
CallbackAwaiter<bool> waitForSlot() {
    return CallbackAwaiter<bool>([](CallbackAwaiter<bool>::Completion done) { queue.push_back(done); });
}

// Hands the slot to the next in line, or frees it. Once the last picture
// of a batch is in, the memory the workers used for the files and their
// decoding goes back to the system (the C library keeps freed memory of
// each worker thread's heap otherwise).
void giveSlot() {
    if (queue.empty()) {
        if (--inUse == 0) malloc_trim(0);
        return;
    }
    auto next = queue.front();
    queue.pop_front();
    invokeOnMainLoop([next] { next(true); });
}

} // namespace

Image LocalPicture::decode(const std::string& path, int width, int height, ImageFit fit) {
    FileIO::requireRegularFile(path, FileIO::pictureCap);
    Image image = ImageCodec::decodeFileToBox(path, width, height, fit);
    if (fit != ImageFit::Cover || (image.width() <= width && image.height() <= height)) return image;
    // Covering the box, only the box's middle is ever shown: the rest is
    // not kept. The middle goes into rows of its own width (a copy of a
    // part of a picture keeps the whole picture's rows).
    const int w = std::min(image.width(), width), h = std::min(image.height(), height);
    GdkPixbuf* own = gdk_pixbuf_new(GDK_COLORSPACE_RGB, image.hasAlpha(), 8, w, h);
    if (!own) throw ImageError("Not enough memory for the picture");
    gdk_pixbuf_copy_area(image.pixbuf(), (image.width() - w) / 2, (image.height() - h) / 2, w, h, own, 0, 0);
    return Image(own);
}

Task<Glib::RefPtr<Gdk::Texture>> LocalPicture::load(std::string path, int width, int height, ImageFit fit,
                                                    Glib::RefPtr<Gio::Cancellable> cancellable) {
    if (inUse < slots()) ++inUse;
    else (void)co_await waitForSlot();
    Image image;
    std::exception_ptr failure;
    try {
        if (cancellable)
            image = co_await Worker::runUnless(cancellable, &LocalPicture::decode, path, width, height, fit);
        else image = co_await Worker::run(&LocalPicture::decode, std::move(path), width, height, fit);
    } catch (...) {
        failure = std::current_exception();
    }
    giveSlot();
    if (failure) std::rethrow_exception(failure);
    co_return Gdk::Texture::create_for_pixbuf(Glib::wrap(GDK_PIXBUF(g_object_ref(image.pixbuf())), false));
}

int LocalPicture::slots() {
    static const int n = std::clamp(static_cast<int>(Worker::poolSize()) - 1, 1, parallel);
    return n;
}

int LocalPicture::running() { return inUse; }
int LocalPicture::waiting() { return static_cast<int>(queue.size()); }

} // namespace torvia
