// SPDX-License-Identifier: GPL-3.0-or-later
// The picture codec against pictures made by ImageMagick: sizes, the
// recorded orientation, odd files, JPEG output.
#include "platform/ImageCodec.hpp"

#include "platform/FileIO.hpp"
#include "support/TempHome.hpp"
#include "support/ThemeFixtures.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace torvia;
using torvia::test::TempHome;

namespace {

// Runs ImageMagick's convert through the shell; ASSERT in a helper returns only from the helper,
// so a failed command fails the test but the caller keeps running.
void magick(const std::string& args) {
    const std::string cmd = "convert " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A JPEG whose EXIF block records an orientation (ImageMagick 6 does not
// write one itself): the APP1 segment goes right after the start marker.
std::string withOrientation(std::string jpeg, int orientation) {
    // Only the low byte of the orientation is written, so it must fit in one byte.
    const unsigned char app1[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,
        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Offset 2 keeps the two-byte start-of-image marker first.
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    return jpeg;
}

// Red channel of one pixel.
int redAt(const Image& img, int x, int y) {
    // Rows are indexed by rowstride, which may exceed width times channels, and pixels by the
    // channel count, so RGB and RGBA both work; the first byte of a pixel is red.
    const guchar* px = gdk_pixbuf_read_pixels(img.pixbuf());
    return px[y * gdk_pixbuf_get_rowstride(img.pixbuf()) + x * gdk_pixbuf_get_n_channels(img.pixbuf())];
}

} // namespace

TEST(ImageCodec, ScaledDecodeCutsEachSideAndKeepsAtLeastOnePixel) {
    TempHome home;
    struct Case {
        std::string make, file;
        double factor;
        int w, h;
    };
    const Case cases[] = {
        {"-size 3840x2160 gradient:red-blue", "4k.jpg", 0.1, 384, 216},
        {"-size 1366x768 xc:gray", "laptop.png", 0.1, 136, 76},
        {"-size 1366x768 xc:gray -depth 16", "deep.png", 0.1, 136, 76},
        {"-size 5x8 xc:white", "tiny.gif", 0.1, 1, 1},
        {"-size 640x480 xc:green", "half.bmp", 0.5, 320, 240},
    };
    for (const auto& c : cases) {
        const std::string path = home.at(c.file);
        magick(c.make + " " + path);
        Image img = ImageCodec::decodeFileScaled(path, c.factor);
        EXPECT_EQ(img.width(), c.w) << c.file;
        EXPECT_EQ(img.height(), c.h) << c.file;
    }
}

TEST(ImageCodec, RecordedOrientationTurnsThePictureUpright) {
    TempHome home;
    // Stored: red left half, blue right half, 200 x 100. Orientation 6 means
    // "turn a quarter clockwise to view": upright it is 100 x 200, red on top.
    const std::string plain = home.at("plain.jpg");
    magick("-size 100x100 xc:red -size 100x100 xc:blue +append -quality 95 " + plain);
    const std::string turned = home.at("turned.jpg");
    writeFile(turned, withOrientation(readFile(plain), 6));

    // The 200x100 stored picture decodes upright at 100x200; near the top it is red, near the
    // bottom it is not.
    Image full = ImageCodec::decodeFile(turned);
    EXPECT_EQ(full.width(), 100);
    EXPECT_EQ(full.height(), 200);
    EXPECT_GT(redAt(full, 50, 10), 200);
    EXPECT_LT(redAt(full, 50, 190), 60);

    // Scaling applies to the upright size: 100x200 at 0.1 gives 10x20.
    Image small = ImageCodec::decodeFileScaled(turned, 0.1);
    EXPECT_EQ(small.width(), 10);
    EXPECT_EQ(small.height(), 20);

    // Contain fits the whole 100x200 picture in 50x50 at a scale of 0.25, giving 25x50; Cover
    // fills the box at 0.5, giving 50x100 without cropping.
    Image contained = ImageCodec::decodeFileToBox(turned, 50, 50, ImageFit::Contain);
    EXPECT_EQ(contained.width(), 25);
    EXPECT_EQ(contained.height(), 50);
    Image covering = ImageCodec::decodeFileToBox(turned, 50, 50, ImageFit::Cover);
    EXPECT_EQ(covering.width(), 50);
    EXPECT_EQ(covering.height(), 100);
    // Never enlarged.
    Image same = ImageCodec::decodeFileToBox(plain, 1000, 1000, ImageFit::Cover);
    // A box larger than the picture keeps 200x100 even under Cover.
    EXPECT_EQ(same.width(), 200);
    EXPECT_EQ(same.height(), 100);
}

// Text, an empty file, a folder, a missing path and a PNG cut to 60 bytes all raise ImageError
// from both decodes, as do empty bytes and encoding an empty Image.
TEST(ImageCodec, WhatIsNoPictureRaises) {
    TempHome home;
    home.write("notes.jpg", "this is text, not a picture\n");
    home.write("empty.png", "");
    home.write("folder/keep", "");
    magick("-size 50x50 xc:red " + home.at("whole.png"));
    writeFile(home.at("cut.png"), readFile(home.at("whole.png")).substr(0, 60));
    for (const char* name : {"notes.jpg", "empty.png", "folder", "missing.jpg", "cut.png"}) {
        EXPECT_THROW(ImageCodec::decodeFile(home.at(name)), ImageError) << name;
        EXPECT_THROW(ImageCodec::decodeFileScaled(home.at(name), 0.1), ImageError) << name;
    }
    EXPECT_THROW(ImageCodec::decode(""), ImageError);
    EXPECT_THROW(ImageCodec::encodeJpeg(Image(), 50), ImageError);
}

TEST(ImageCodec, JpegOutputDecodesBackAtItsSizeAndQualityCounts) {
    TempHome home;
    const std::string path = home.at("noise.png");
    // The fixed seed gives the same plasma each run, so the size comparison between qualities is
    // repeatable.
    magick("-seed 7 -size 300x200 plasma:fractal " + path);
    Image img = ImageCodec::decodeFile(path);
    const std::string low = ImageCodec::encodeJpeg(img, 50);
    const std::string high = ImageCodec::encodeJpeg(img, 95);
    ASSERT_GE(low.size(), 3u);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(static_cast<unsigned char>(low[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(low[1]), 0xD8);
    EXPECT_LT(low.size(), high.size());
    Image back = ImageCodec::decode(low);
    EXPECT_EQ(back.width(), 300);
    EXPECT_EQ(back.height(), 200);

    // A picture with transparency is written without it.
    magick("-size 20x10 xc:'rgba(30,144,255,0.5)' " + home.at("alpha.png"));
    // Half-transparent colour makes a PNG with alpha; JPEG carries none, so the decoded result has
    // no alpha.
    Image alpha = ImageCodec::decodeFile(home.at("alpha.png"));
    EXPECT_TRUE(alpha.hasAlpha());
    EXPECT_FALSE(ImageCodec::decode(ImageCodec::encodeJpeg(alpha, 50)).hasAlpha());
}

TEST(ImageCodec, FadeRowsRampsTheAlphaDownThePicture) {
    TempHome home;
    const std::string file = home.at("grey.png");
    magick("-size 4x11 xc:gray " + file);
    const Image plain = ImageCodec::decodeFile(file);
    ASSERT_FALSE(plain.hasAlpha());
    // The numbers fit a ramp from row 5 (0.5 of the last row index 10) down to row 10: row 8 is
    // 3/5 of the way, so alpha is 255 × 0.4 = 102, and row 10 reaches 0.
    const Image faded = ImageCodec::fadeRows(plain, 0.5, 1, 0);
    ASSERT_TRUE(faded.hasAlpha());
    ASSERT_EQ(faded.width(), 4);
    ASSERT_EQ(faded.height(), 11);
    auto alphaAt = [&](int y) {
        // Byte 3 of a row is the alpha of its first pixel, since an RGBA pixbuf stores four bytes
        // per pixel.
        return gdk_pixbuf_read_pixels(faded.pixbuf())[y * gdk_pixbuf_get_rowstride(faded.pixbuf()) + 3];
    };
    // Opaque down to the middle row, then evenly clear to the last.
    EXPECT_EQ(alphaAt(0), 255);
    EXPECT_EQ(alphaAt(5), 255);
    EXPECT_EQ(alphaAt(8), 102);
    EXPECT_EQ(alphaAt(10), 0);
    // The colours stay; the source keeps no alpha.
    EXPECT_EQ(redAt(faded, 0, 10), redAt(plain, 0, 10));
    EXPECT_FALSE(plain.hasAlpha());
    // The other way round: clear at the top, showing towards the bottom.
    const Image rising = ImageCodec::fadeRows(plain, 0, 0, 1);
    EXPECT_EQ(gdk_pixbuf_read_pixels(rising.pixbuf())[3], 0);
    EXPECT_EQ(gdk_pixbuf_read_pixels(rising.pixbuf())[10 * gdk_pixbuf_get_rowstride(rising.pixbuf()) + 3], 255);
}

TEST(ImageCodec, APictureOfTooManyPixelsIsRefusedBeforeItIsDecoded) {
    TempHome home;
    // pixelBomb writes a file under 4 MB that claims 30000 x 30000 pixels; file and memory decodes
    // must both refuse it by that size, and the 3 s bound shows the refusal comes before decoding.
    const std::string bomb = test::pixelBomb(home.at("bomb.png"));
    EXPECT_LT(FileIO::readTextSync(bomb, 64u << 20).size(), 4u << 20);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0) ImageCodec::decodeFile(bomb);
            else ImageCodec::decode(FileIO::readTextSync(bomb, 64u << 20));
            ADD_FAILURE() << "decoded";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find("30000 x 30000 pixels"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ImageCodec::decodeFileToBox(bomb, 100, 100, ImageFit::Cover), ImageError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ImageCodec, GnomesOwnWallpapersDecode) {
    // WebP (through webp-pixbuf-loader) and SVG, as GNOME ships them.
    int tried = 0;
    // Only wallpapers present on the machine are tried, and at least one must be; Cover makes each
    // side at least the box's.
    for (const char* name : {"adwaita-l.webp", "adwaita-d.webp", "blobs-l.svg"}) {
        const std::string path = std::string("/usr/share/backgrounds/gnome/") + name;
        if (!FileIO::exists(path)) continue;
        ++tried;
        const Image small = ImageCodec::decodeFileToBox(path, 320, 200, ImageFit::Cover);
        EXPECT_GE(small.width(), 320) << name;
        EXPECT_GE(small.height(), 200) << name;
    }
    EXPECT_GT(tried, 0) << "gnome-backgrounds (tools/packages.txt) is not installed";
}
