// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SvgRaster.hpp"

#include "platform/FileIO.hpp"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace torvia {

namespace {

// librsvg is loaded when the first SVG is drawn, not at start: most runs of
// the program never draw one, and the library's pages cost some 6 MB.
struct Rsvg {
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSize = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    // Empty when the library and all three functions were found. Otherwise it holds the reason,
    // which render puts into every ImageError.
    std::string failure;
};

// Loads the library on the first call only. std::call_once makes concurrent first calls from
// workers wait for the single load, and a failed load is remembered, not retried. The handle is a
// local of the lambda and is never closed, so the pointers stay valid.
const Rsvg& rsvg() {
    static Rsvg r;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            r.failure = why ? why : "librsvg-2.so.2 cannot be loaded";
            return;
        }
        r.newFromData = reinterpret_cast<decltype(r.newFromData)>(dlsym(lib, "rsvg_handle_new_from_data"));
        r.intrinsicSize =
            reinterpret_cast<decltype(r.intrinsicSize)>(dlsym(lib, "rsvg_handle_get_intrinsic_size_in_pixels"));
        r.renderDocument = reinterpret_cast<decltype(r.renderDocument)>(dlsym(lib, "rsvg_handle_render_document"));
        if (!r.newFromData || !r.intrinsicSize || !r.renderDocument) r.failure = "librsvg-2.so.2 lacks a function";
    });
    return r;
}

// Cairo's premultiplied native-endian ARGB into a pixbuf's straight RGBA.
GdkPixbuf* toPixbuf(cairo_surface_t* surface) {
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    if (!pb) return nullptr;
    const int outStride = gdk_pixbuf_get_rowstride(pb);
    guchar* out = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < h; ++y) {
        // Cairo rows may be padded, so each source row starts at y times stride, and each pixbuf
        // row at its own rowstride. The size_t cast keeps the offset out of int arithmetic.
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * stride);
        guchar* o = out + std::size_t(y) * outStride;
        for (int x = 0; x < w; ++x, o += 4) {
            const std::uint32_t p = row[x];
            // Each pixel is read as one 32-bit word, so the channels come out by shifting whatever
            // the byte order: alpha in the top byte, then red, green and blue.
            const std::uint32_t a = p >> 24;
            auto un = [a](std::uint32_t c) -> guchar {
                // Undoes premultiplication with rounding: a=128 and c=64 give (16320+64)/128 =
                // 128. A fully transparent pixel gets colour 0, and min keeps a channel larger
                // than its alpha within 255.
                return a == 0 ? 0 : guchar(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            o[0] = un((p >> 16) & 0xFF);
            o[1] = un((p >> 8) & 0xFF);
            o[2] = un(p & 0xFF);
            o[3] = guchar(a);
        }
    }
    return pb;
}

} // namespace

Image SvgRaster::render(const std::string& path, int width) {
    std::string bytes;
    try {
        bytes = FileIO::readTextSync(path, maxFileBytes);
    } catch (const FileError& e) {
        throw ImageError(e.what());
    }
    const Rsvg& lib = rsvg();
    if (!lib.failure.empty()) throw ImageError("Cannot draw " + path + ": " + lib.failure);
    GError* err = nullptr;
    // No base file: references to other files are not resolved.
    RsvgHandle* handle = lib.newFromData(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &err);
    if (!handle) {
        std::string why = err ? err->message : "not an SVG document";
        g_clear_error(&err);
        throw ImageError("Cannot read " + path + ": " + why);
    }
    double iw = 0, ih = 0;
    // Without a usable intrinsic size (the call fails, or a side is zero or not a number), the
    // ratio falls back to 1:1, so the picture is drawn square.
    if (!lib.intrinsicSize(handle, &iw, &ih) || !(iw > 0) || !(ih > 0)) iw = ih = 1;
    const int outW = std::clamp(width, 1, maxWidth);
    // The height follows the document's proportions. Width 300 for a 100x50 document gives 150. A
    // 10x100 document at width 100 gives 1000, which is cut to maxAspect x 100 = 400.
    const double tall = std::round(outW * ih / iw);
    const int outH = int(std::clamp(tall, 1.0, double(maxAspect) * outW));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
    cairo_t* cr = cairo_create(surface);
    // The document is fitted into this viewport covering the whole surface, at the size computed
    // above.
    RsvgRectangle viewport{0, 0, double(outW), double(outH)};
    const bool drawn = lib.renderDocument(handle, cr, &viewport, &err);
    cairo_destroy(cr);
    g_object_unref(handle);
    // A surface that failed to allocate shows as a bad status, so it is checked together with the
    // draw result.
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string why = err ? err->message : "librsvg could not draw it";
        g_clear_error(&err);
        cairo_surface_destroy(surface);
        throw ImageError("Cannot draw " + path + ": " + why);
    }
    g_clear_error(&err);
    // Flushed before its pixels are read directly, after cairo has drawn into it.
    cairo_surface_flush(surface);
    GdkPixbuf* pb = toPixbuf(surface);
    cairo_surface_destroy(surface);
    if (!pb) throw ImageError("Cannot draw " + path + ": out of memory");
    // Image adopts the single reference gdk_pixbuf_new returned.
    return Image(pb);
}

} // namespace torvia
