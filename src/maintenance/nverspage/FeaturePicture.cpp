// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/nverspage/FeaturePicture.hpp"

#include "core/CacheFolder.hpp"
#include "core/Easing.hpp"
#include "core/SystemInfo.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/HttpDownload.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Worker.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/Palette.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>
#include <glib.h>
#include <gtkmm/snapshot.h>

#include <algorithm>

namespace torvia {

FeaturePicture::FeaturePicture(std::string address) : Glib::ObjectBase("TorviaFeaturePicture") {
    set_name("feature-picture");
    set_overflow(Gtk::Overflow::HIDDEN);
    // The download starts as soon as the widget is built; the destructor revokes alive_ so the
    // task stops touching the widget once it is gone.
    spawn(load(std::move(address)), "feature picture");
}

FeaturePicture::~FeaturePicture() { alive_.revoke(); }

Task<void> FeaturePicture::load(std::string address) {
    auto alive = alive_.guard();
    // Kept under the cache folder, one file per address.
    gchar* key = g_compute_checksum_for_string(G_CHECKSUM_SHA256, address.c_str(), -1);
    const std::string dir = CacheFolder::in(SystemInfo::homeDir) + "/releases";
    const std::string file = dir + "/" + key;
    g_free(key);
    // Progress counts only when the total is known and non-zero; e.g. 300 of 1200 bytes gives
    // 0.25, and more bytes than announced is capped at 1.
    auto progress = [this, alive](std::uint64_t got, std::optional<std::uint64_t> total) {
        if (!alive || !total || *total == 0) return;
        loaded_ = std::min(1.0, double(got) / double(*total));
        queue_draw();
    };
    DownloadOptions options;
    options.maxBytes = ImageCodec::maxFileBytes;
    options.cancellable = alive.cancellable(); // the page closing stops the download
    Image image;
    try {
        FileIO::makeDirs(dir);
        co_await HttpDownload::toFile(address, file, progress, options);
        // Decoding runs on a worker and is sized to the 600 by 320 box with Cover fit; it is
        // skipped when the widget is already gone.
        image = co_await Worker::runUnless(
            alive.cancellable(),
            [](std::string path) { return ImageCodec::decodeFileToBox(path, width, height, ImageFit::Cover); }, file);
    } catch (const std::exception& e) {
        // A failure after the widget is gone is neither reported nor drawn; otherwise failed_
        // makes snapshot draw nothing, not even the bar.
        if (alive) {
            reportFailure("Feature picture " + address, e);
            failed_ = true;
            queue_draw();
        }
        co_return;
    }
    // An empty decode leaves no texture, so the progress bar stays where it was.
    if (!alive || image.empty()) co_return;
    texture_ = Gdk::Texture::create_for_pixbuf(Glib::wrap(image.pixbuf(), true));
    fade_.start(
        200,
        [this](double t) {
            opacity_ = t;
            queue_draw();
        },
        [](double t) { return t; });
    // The blur runs from 10 down to 0 over 1500 ms with easeOutCubic; e.g. an eased progress of
    // 0.5 leaves a blur of 5.
    sharpen_.start(
        1500,
        [this](double t) {
            blur_ = 10 * (1 - t);
            queue_draw();
        },
        &easeOutCubic, 100);
}

void FeaturePicture::measure_vfunc(Gtk::Orientation o, int, int& min, int& nat, int& minB, int& natB) const {
    // No baseline; vertically both sizes are 320, so the height is fixed, while horizontally the
    // minimum is 0 and the natural width 600, so it can shrink.
    minB = natB = -1;
    // 600 wide where the card leaves room for it, narrower inside its margin.
    min = o == Gtk::Orientation::HORIZONTAL ? 0 : height;
    nat = o == Gtk::Orientation::HORIZONTAL ? width : height;
}

void FeaturePicture::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    const double w = get_width(), h = get_height();
    GtkSnapshot* s = snap->gobj();
    if (!texture_) {
        if (failed_) return;
        // The loaded share along the bottom, 6 pixels high.
        GdkRGBA fg = ui::toGdk(ui::paletteColor("fg").value_or(0xFFFFFFFF));
        // E.g. a 600-wide widget at loaded_ 0.25 draws a bar 150 pixels wide, starting 6 pixels
        // above the bottom.
        graphene_rect_t bar = GRAPHENE_RECT_INIT(0, float(h - 6), float(w * loaded_), 6);
        gtk_snapshot_append_color(s, &fg, &bar);
        return;
    }
    GskRoundedRect clip = ui::roundedRect(0, 0, w, h, 10);
    gtk_snapshot_push_rounded_clip(s, &clip);
    gtk_snapshot_push_opacity(s, opacity_);
    // The blur is pushed only while noticeable and popped under the same test, keeping pushes and
    // pops paired: clip, opacity and possibly blur.
    if (blur_ > 0.01) gtk_snapshot_push_blur(s, blur_);
    // Filled and cropped: the picture covers the box, centred.
    double tw = texture_->get_width(), th = texture_->get_height();
    // The larger scale covers the box: a 1200 by 400 texture in 600 by 320 gives k = max(0.5, 0.8)
    // = 0.8, drawn 960 by 320 at x = -180.
    double k = std::max(w / tw, h / th);
    graphene_rect_t r =
        GRAPHENE_RECT_INIT(float((w - tw * k) / 2), float((h - th * k) / 2), float(tw * k), float(th * k));
    gtk_snapshot_append_texture(s, texture_->gobj(), &r);
    if (blur_ > 0.01) gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
}

} // namespace torvia
