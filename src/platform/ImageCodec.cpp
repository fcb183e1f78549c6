// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ImageCodec.hpp"

#include "platform/FileIO.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <semaphore>

namespace torvia {

// ---- Image ----

Image::Image(const Image& o) : p_(o.p_) {
    // Copies share one pixbuf; each Image holds its own reference to it.
    if (p_) g_object_ref(p_);
}

Image& Image::operator=(const Image& o) {
    if (this != &o) {
        // The new reference is taken before the old one is dropped, so two Images sharing one
        // pixbuf never release its last reference here.
        if (o.p_) g_object_ref(o.p_);
        if (p_) g_object_unref(p_);
        p_ = o.p_;
    }
    return *this;
}

// The reference moves across and the source is left empty.
Image& Image::operator=(Image&& o) noexcept {
    if (this != &o) {
        if (p_) g_object_unref(p_);
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

Image::~Image() {
    if (p_) g_object_unref(p_);
}

// An empty Image reports 0 x 0 and no alpha.
int Image::width() const { return p_ ? gdk_pixbuf_get_width(p_) : 0; }
int Image::height() const { return p_ ? gdk_pixbuf_get_height(p_) : 0; }
bool Image::hasAlpha() const { return p_ && gdk_pixbuf_get_has_alpha(p_); }

// ---- Sizes ----

int ImageCodec::scaledSide(int side, double factor) {
    // Truncates; anything below 1, NaN included (the negated test), gives 1, and results over 1e9
    // are clamped. Side 3 with factor 0.25 gives 0.75, so 1; side 1000 with factor 0.333 gives
    // 333.
    const double v = std::trunc(side * factor);
    if (!(v >= 1.0)) return 1;
    return v > 1e9 ? 1000000000 : static_cast<int>(v);
}

void ImageCodec::fitSize(int width, int height, int boxWidth, int boxHeight, ImageFit fit, int& outWidth,
                         int& outHeight) {
    // Sides below 1 count as 1, and the scale is capped at 1, so a picture is never enlarged. For
    // 4000 x 3000 in an 800 x 800 box, Contain takes the smaller ratio 0.2 and gives 800 x 600;
    // any other fit takes 0.2667 and gives 1067 x 800.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const double sw = double(std::max(boxWidth, 1)) / width;
    const double sh = double(std::max(boxHeight, 1)) / height;
    const double s = std::min(1.0, fit == ImageFit::Contain ? std::min(sw, sh) : std::max(sw, sh));
    outWidth = std::max(1, static_cast<int>(std::lround(width * s)));
    outHeight = std::max(1, static_cast<int>(std::lround(height * s)));
}

namespace {

// Decides the size the loader decodes at from the picture's stored size.
using SizeChoice = std::function<void(int storedWidth, int storedHeight, int& width, int& height)>;

// Pictures of more than largePixels decode at most two at a time, so that
// several links to large pictures never hold more than two in memory.
constexpr long long largePixels = 16'000'000;
// Shared by every load in the process; a load that needs a slot waits in acquire until one is
// free.
std::counting_semaphore<2> largeDecodes(2);

// Per-load state for the size handler. The destructor gives the large-decode slot back, so the
// slot is released on every way out of load, thrown errors included.
struct LoaderRun {
    const SizeChoice* choose = nullptr;
    int storedWidth = 0, storedHeight = 0;
    bool refused = false;
    bool holdsLarge = false;
    explicit LoaderRun(const SizeChoice* c) : choose(c) {}
    LoaderRun(const LoaderRun&) = delete;
    LoaderRun& operator=(const LoaderRun&) = delete;
    ~LoaderRun() {
        if (holdsLarge) largeDecodes.release();
    }
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* run = static_cast<LoaderRun*>(data);
    run->storedWidth = width;
    run->storedHeight = height;
    // Refused by its stored size before anything is decoded: a size of
    // nothing makes the format's loader stop.
    if (std::int64_t(width) * std::int64_t(height) > ImageCodec::maxPixels) {
        run->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    // holdsLarge keeps a second size signal from taking a second slot.
    if (std::int64_t(width) * std::int64_t(height) > largePixels && !run->holdsLarge) {
        largeDecodes.acquire();
        run->holdsLarge = true;
    }
    // An empty choice decodes at the stored size.
    if (!run->choose || !*run->choose) return;
    int w = width, h = height;
    (*run->choose)(width, height, w, h);
    // The size is set only when it changes, and never to 0, which would stop the decode as above.
    if (w != width || h != height) gdk_pixbuf_loader_set_size(loader, std::max(w, 1), std::max(h, 1));
}

std::string takeError(GError*& err, const std::string& fallback) {
    std::string msg = err && err->message ? err->message : fallback;
    g_clear_error(&err);
    return msg;
}

// Feeds bytes to a loader; `feed` is called with a writer until it returns.
Image load(const std::function<void(const std::function<void(const guchar*, gsize)>&)>& feed, const SizeChoice& choose,
           bool& transposed, int& storedWidth, int& storedHeight) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    LoaderRun run(&choose);
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &run);
    GError* err = nullptr;
    bool failed = false;
    std::string failure;
    try {
        feed([&](const guchar* data, gsize len) {
            // After a failure or a refusal, the feeder still runs to its end, but its bytes are
            // dropped.
            if (failed || run.refused || len == 0) return;
            if (!gdk_pixbuf_loader_write(loader, data, len, &err)) {
                failed = true;
                failure = takeError(err, "The picture cannot be decoded");
            }
        });
    } catch (...) {
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        throw;
    }
    // Checked before the close, so the message names the stored size; the megapixel count is
    // divided as integers.
    if (run.refused) {
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        throw ImageError("The picture has " + std::to_string(run.storedWidth) + " x " +
                         std::to_string(run.storedHeight) + " pixels, more than " +
                         std::to_string(ImageCodec::maxPixels / 1000000) + " megapixels");
    }
    // The close's error is collected only when nothing failed before, so the first error is the
    // one reported.
    const bool closed = gdk_pixbuf_loader_close(loader, failed ? nullptr : &err);
    if (!failed && !closed) {
        failed = true;
        failure = takeError(err, "The picture cannot be decoded");
    }
    // The loader owns this pixbuf, and it is null when nothing was decoded, which gives "The data
    // is no picture".
    GdkPixbuf* decoded = failed ? nullptr : gdk_pixbuf_loader_get_pixbuf(loader);
    if (!decoded) {
        g_object_unref(loader);
        throw ImageError(failure.empty() ? "The data is no picture" : failure);
    }
    // The EXIF orientation runs from 1 to 8, and values 5 to 8 swap width and height; a missing or
    // unreadable value stays 1.
    const char* orientation = gdk_pixbuf_get_option(decoded, "orientation");
    int o = 1;
    if (orientation) std::from_chars(orientation, orientation + std::strlen(orientation), o);
    transposed = o >= 5 && o <= 8;
    storedWidth = run.storedWidth;
    storedHeight = run.storedHeight;
    // Returns a new reference whether or not it turned the picture, so dropping the loader
    // afterwards leaves the Image with its own reference.
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
    g_object_unref(loader);
    if (!upright) throw ImageError("The picture cannot be turned upright");
    return Image(upright);
}

// Reads a regular file into the loader in pieces.
auto fileFeeder(const std::string& path) {
    // The closure holds its own copy of the path.
    return [path](const std::function<void(const guchar*, gsize)>& write) {
        // Looked at before it is opened, so a FIFO or a device is never
        // opened (opening a FIFO nobody writes blocks for ever); opened
        // without blocking and looked at again below, in case it was swapped.
        try {
            FileIO::requireRegularFile(path, ImageCodec::maxFileBytes);
        } catch (const FileError& e) {
            throw ImageError(e.what());
        }
        const int fd = g_open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (fd < 0) throw ImageError("Cannot open " + path + ": " + std::strerror(errno));
        struct stat st {};
        // fstat checks the object that was actually opened, so a path swapped after the first
        // check is still refused.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            throw ImageError(path + " is not a regular file");
        }
        if (static_cast<unsigned long long>(st.st_size) > ImageCodec::maxFileBytes) {
            close(fd);
            throw ImageError(path + " is too large to be a picture");
        }
        std::size_t total = 0;
        guchar buf[64 * 1024];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0) {
                // A read cut short by a signal is retried.
                if (errno == EINTR) continue;
                const std::string msg = std::strerror(errno);
                close(fd);
                throw ImageError("Cannot read " + path + ": " + msg);
            }
            if (n == 0) break;
            // The running total is checked as well, since the file may grow after fstat.
            total += static_cast<std::size_t>(n);
            if (total > ImageCodec::maxFileBytes) {
                close(fd);
                throw ImageError(path + " is too large to be a picture");
            }
            // Each piece of up to 64 KiB goes to the loader as soon as it is read.
            write(buf, static_cast<gsize>(n));
        }
        close(fd);
    };
}

Image loadFile(const std::string& path, const SizeChoice& choose, bool& transposed, int& w, int& h) {
    return load(fileFeeder(path), choose, transposed, w, h);
}

} // namespace

// ---- Decoding ----

Image ImageCodec::decode(std::string_view bytes) {
    bool transposed = false;
    int w = 0, h = 0;
    auto feed = [bytes](const std::function<void(const guchar*, gsize)>& write) {
        // The whole buffer goes in one write. With no size choice it decodes at the stored size,
        // within maxPixels.
        write(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    };
    return load(feed, SizeChoice{}, transposed, w, h);
}

// Decodes at the stored size, with the same file checks as the other file loads.
Image ImageCodec::decodeFile(const std::string& path) {
    bool transposed = false;
    int w = 0, h = 0;
    return loadFile(path, SizeChoice{}, transposed, w, h);
}

Image ImageCodec::decodeFileScaled(const std::string& path, double factor) {
    // The decoder is asked for the factor applied to the stored size.
    SizeChoice choose = [factor](int sw, int sh, int& w, int& h) {
        w = scaledSide(sw, factor);
        h = scaledSide(sh, factor);
    };
    bool transposed = false;
    int sw = 0, sh = 0;
    Image img = loadFile(path, choose, transposed, sw, sh);
    // The expected upright size swaps the stored sides when the picture was turned. For 4000 x
    // 3000 at 0.5 with orientation 6, the decoder gives 2000 x 1500, which turns to 1500 x 2000;
    // that matches, so there is no second scaling.
    int w = scaledSide(transposed ? sh : sw, factor);
    int h = scaledSide(transposed ? sw : sh, factor);
    if (img.width() == w && img.height() == h) return img;
    return scale(img, w, h);
}

namespace {

// Decodes what `feed` gives fitted to the box. The orientation is known only
// once the picture is decoded, so the decoder is asked for a size that suits
// both ways round; the exact size follows once the picture is upright.
template <typename Feed>
Image loadToBox(const Feed& feed, int width, int height, ImageFit fit) {
    // aw is the stored width fitted as it is stored, and bw the same side fitted with the picture
    // turned. The larger ratio, rounded up, keeps the decode at least as large as either final
    // fit. For 4000 x 3000 in an 800 x 400 box: aw 533, bw 400, s 0.13325, decode 533 x 400.
    SizeChoice choose = [=](int sw, int sh, int& w, int& h) {
        int aw, ah, bw, bh;
        ImageCodec::fitSize(sw, sh, width, height, fit, aw, ah);
        ImageCodec::fitSize(sh, sw, width, height, fit, bh, bw);
        const double s = std::min(1.0, std::max(double(aw) / sw, double(bw) / sw));
        w = std::min(sw, std::max(1, static_cast<int>(std::ceil(sw * s))));
        h = std::min(sh, std::max(1, static_cast<int>(std::ceil(sh * s))));
    };
    bool transposed = false;
    int sw = 0, sh = 0;
    Image img = load(feed, choose, transposed, sw, sh);
    int w, h;
    // Fits the upright sides exactly; for the example above this gives 533 x 400 again, so no
    // second scaling.
    ImageCodec::fitSize(transposed ? sh : sw, transposed ? sw : sh, width, height, fit, w, h);
    if (img.width() == w && img.height() == h) return img;
    return ImageCodec::scale(img, w, h);
}

} // namespace

Image ImageCodec::decodeFileToBox(const std::string& path, int width, int height, ImageFit fit) {
    return loadToBox(fileFeeder(path), width, height, fit);
}

Image ImageCodec::scale(const Image& image, int width, int height) {
    // Sizes below 1 are raised to 1; the result is a new pixbuf scaled bilinearly.
    if (image.empty()) throw ImageError("No picture to scale");
    GdkPixbuf* out =
        gdk_pixbuf_scale_simple(image.pixbuf(), std::max(width, 1), std::max(height, 1), GDK_INTERP_BILINEAR);
    if (!out) throw ImageError("Not enough memory to scale the picture");
    return Image(out);
}

Image ImageCodec::fadeRows(const Image& image, double fromFraction, double topAlpha, double bottomAlpha) {
    if (image.empty()) throw ImageError("No picture to fade");
    // The copy always has 4 bytes per pixel, so byte 3 of each pixel is its alpha.
    GdkPixbuf* out = gdk_pixbuf_add_alpha(image.pixbuf(), FALSE, 0, 0, 0);
    if (!out) throw ImageError("Not enough memory to fade the picture");
    const int w = gdk_pixbuf_get_width(out), h = gdk_pixbuf_get_height(out);
    const int stride = gdk_pixbuf_get_rowstride(out);
    guchar* pixels = gdk_pixbuf_get_pixels(out);
    // from is the row where fading starts. For 101 rows and a fraction of 0.5, from is 50, and row
    // 75 gets the alpha halfway between top and bottom.
    const double from = std::clamp(fromFraction, 0.0, 1.0) * (h - 1);
    const double top = std::clamp(topAlpha, 0.0, 1.0), bottom = std::clamp(bottomAlpha, 0.0, 1.0);
    for (int y = 0; y < h; ++y) {
        double a = top;
        // Rows down to from keep top, and the last row gets bottom. The h - 1 > from test avoids
        // dividing by zero when from is the last row.
        if (y > from && h - 1 > from) a = top + (bottom - top) * (y - from) / ((h - 1) - from);
        guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        // Existing alpha is multiplied by the factor, not replaced.
        for (int x = 0; x < w; ++x) row[x * 4 + 3] = static_cast<guchar>(std::lround(row[x * 4 + 3] * a));
    }
    return Image(out);
}

// ---- Encoding ----

std::string ImageCodec::encodeJpeg(const Image& image, int quality) {
    if (image.empty()) throw ImageError("No picture to encode");
    // Quality is clamped to 0..100 and passed to the saver as a text option.
    const std::string q = std::to_string(std::clamp(quality, 0, 100));
    char* keys[] = {const_cast<char*>("quality"), nullptr};
    char* values[] = {const_cast<char*>(q.c_str()), nullptr};
    gchar* buf = nullptr;
    gsize len = 0;
    GError* err = nullptr;
    if (!gdk_pixbuf_save_to_bufferv(image.pixbuf(), &buf, &len, "jpeg", keys, values, &err))
        throw ImageError(takeError(err, "The picture cannot be encoded as JPEG"));
    // The buffer is copied into the string and then freed.
    std::string out(buf, len);
    g_free(buf);
    return out;
}

} // namespace torvia
