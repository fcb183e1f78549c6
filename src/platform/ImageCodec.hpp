// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures through gdk-pixbuf: the common formats recognised by their
// content, decoded at the size they are needed and turned upright by their
// recorded (EXIF) orientation, scaled, and encoded as JPEG.
//
// Everything here is a plain function with no shared state, so it can run on
// a background worker; an Image may be handed from the worker to the main
// loop (the UI wraps image.pixbuf() in a texture there).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

typedef struct _GdkPixbuf GdkPixbuf;

namespace torvia {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded picture; holds one reference to its pixbuf. Copies share it.
class Image {
public:
    Image() = default;
    // Takes over the caller's reference.
    explicit Image(GdkPixbuf* adopted) : p_(adopted) {}
    Image(const Image& o);
    Image& operator=(const Image& o);
    Image(Image&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Image& operator=(Image&& o) noexcept;
    ~Image();

    bool empty() const { return p_ == nullptr; }
    int width() const;
    int height() const;
    bool hasAlpha() const;
    // Borrowed; take a reference (g_object_ref) to keep it beyond the Image.
    GdkPixbuf* pixbuf() const { return p_; }

private:
    GdkPixbuf* p_ = nullptr;
};

// How a picture is fitted to a box: inside it (both sides at most the box's)
// or covering it (both sides at least the box's), the aspect ratio kept.
enum class ImageFit { Contain, Cover };

class ImageCodec {
public:
    // Files bigger than this are not read (no wallpaper comes near it).
    static constexpr std::size_t maxFileBytes = std::size_t(256) << 20;
    // Pictures of more pixels than this are refused by the size they record,
    // before they are decoded (a small file can hold a huge picture).
    static constexpr long long maxPixels = 50'000'000;

    // The picture at full size, upright. Raises ImageError when the bytes
    // are no picture gdk-pixbuf knows.
    static Image decode(std::string_view bytes);
    // The same from a regular file of at most maxFileBytes (anything else,
    // a FIFO or a device, is refused before it is opened).
    static Image decodeFile(const std::string& path);

    // The upright picture with each side multiplied by factor and cut to a
    // whole number (towards zero), at least 1 pixel. The decoder works at the
    // reduced size where the format allows it (JPEG), so a large picture is
    // never held at full size.
    static Image decodeFileScaled(const std::string& path, double factor);

    // The upright picture fitted to a box of width x height pixels; never
    // enlarged.
    static Image decodeFileToBox(const std::string& path, int width, int height, ImageFit fit);

    // Scaled to exactly width x height (bilinear); each side at least 1.
    static Image scale(const Image& image, int width, int height);

    // A copy with an alpha channel whose rows keep topAlpha down to
    // fromFraction of the height, then change evenly to bottomAlpha at the
    // last row (the picture's own alpha multiplied by it).
    static Image fadeRows(const Image& image, double fromFraction, double topAlpha, double bottomAlpha);

    // JPEG bytes at the given quality (0 to 100); a picture with alpha loses it.
    static std::string encodeJpeg(const Image& image, int quality);

    // The size a side gets from a factor: cut towards zero, at least 1.
    static int scaledSide(int side, double factor);
    // The size of a picture fitted to a box (see decodeFileToBox).
    static void fitSize(int width, int height, int boxWidth, int boxHeight, ImageFit fit, int& outWidth,
                        int& outHeight);
};

} // namespace torvia
