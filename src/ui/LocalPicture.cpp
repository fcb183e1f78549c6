// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LocalPicture.hpp"

#include "platform/Async.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>

#include <malloc.h>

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
// each thread's heap otherwise: about 15 MB after an album of 4K photos).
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
    const std::string bytes = FileIO::readTextSync(path, FileIO::pictureCap);
    return ImageCodec::decodeToBox(bytes, width, height, fit);
}

Task<Glib::RefPtr<Gdk::Texture>> LocalPicture::load(std::string path, int width, int height, ImageFit fit) {
    if (inUse < parallel) ++inUse;
    else (void)co_await waitForSlot();
    Image image;
    std::exception_ptr failure;
    try {
        image = co_await Worker::run(&LocalPicture::decode, std::move(path), width, height, fit);
    } catch (...) {
        failure = std::current_exception();
    }
    giveSlot();
    if (failure) std::rethrow_exception(failure);
    co_return Gdk::Texture::create_for_pixbuf(Glib::wrap(GDK_PIXBUF(g_object_ref(image.pixbuf())), false));
}

int LocalPicture::running() { return inUse; }
int LocalPicture::waiting() { return static_cast<int>(queue.size()); }

} // namespace torvia
