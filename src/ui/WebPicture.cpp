// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WebPicture.hpp"

#include "core/CacheFolder.hpp"
#include "core/SystemInfo.hpp"
#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/HttpDownload.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/Worker.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace torvia {

namespace {

// The longest side a picture of unknown shown size is decoded at.
constexpr int kLargest = 2048;
// From this blur (sigma, pixels) on, a picture is decoded this small and
// stretched instead of blurred.
constexpr double kTinyBlur = 20;
constexpr int kTinySide = 24;

bool webAddress(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const std::string scheme = g_uri_get_scheme(uri);
    const bool host = g_uri_get_host(uri) && *g_uri_get_host(uri);
    g_uri_unref(uri);
    return host && (scheme == "http" || scheme == "https");
}

// The picture of a file fitted to the box; an empty Image when it is none.
Image decodeAt(std::string path, int width, int height) {
    try {
        if (width <= 0 && height <= 0) return ImageCodec::decodeFileToBox(path, kLargest, kLargest, ImageFit::Contain);
        if (width <= 0 || height <= 0) {
            const int side = std::max(width, height);
            return ImageCodec::decodeFileToBox(path, width > 0 ? side : kLargest * 4, height > 0 ? side : kLargest * 4,
                                               ImageFit::Contain);
        }
        return ImageCodec::decodeFileToBox(path, width, height, ImageFit::Cover);
    } catch (const std::exception&) {
        return {};
    }
}

// Downloads in flight, by address: a second picture of the same address
// waits for the first download instead of starting its own. When the
// picture that started it goes first, its download stops and a waiting one
// starts its own.
struct Flight {
    bool done = false;
    bool cancelled = false;
    std::vector<CallbackAwaiter<bool>::Completion> waiters;
};
std::map<std::string, std::shared_ptr<Flight>>& flights() {
    static std::map<std::string, std::shared_ptr<Flight>> f;
    return f;
}

CallbackAwaiter<bool> landed(std::shared_ptr<Flight> f) {
    return CallbackAwaiter<bool>([f](CallbackAwaiter<bool>::Completion done) {
        if (f->done) invokeOnMainLoop([done] { done(true); });
        else f->waiters.push_back(done);
    });
}

void land(const std::string& url, bool cancelled) {
    auto it = flights().find(url);
    if (it == flights().end()) return;
    auto f = it->second;
    flights().erase(it);
    f->done = true;
    f->cancelled = cancelled;
    for (auto& w : f->waiters) invokeOnMainLoop([w] { w(true); });
    f->waiters.clear();
}

// A picture fitted to a width and cut at a height keeps only the rows it
// shows, and gets its opacity ramp over them. Runs on a worker.
Image prepare(Image image, int width, int height, PictureFit fit, std::optional<VerticalFade> fade) {
    if (image.empty()) return image;
    if (fit == PictureFit::FitWidth && width > 0 && height > 0) {
        const int rows = static_cast<int>(std::ceil(static_cast<double>(height) * image.width() / width));
        if (rows < image.height()) {
            GdkPixbuf* top = gdk_pixbuf_new_subpixbuf(image.pixbuf(), 0, 0, image.width(), std::max(rows, 1));
            image = Image(gdk_pixbuf_copy(top));
            g_object_unref(top);
        }
    }
    if (fade) image = ImageCodec::fadeRows(image, fade->from, fade->top, fade->bottom);
    return image;
}

Glib::RefPtr<Gdk::Texture> toTexture(const Image& image) {
    if (image.empty()) return {};
    return Gdk::Texture::create_for_pixbuf(Glib::wrap(GDK_PIXBUF(g_object_ref(image.pixbuf())), false));
}

} // namespace

WebPicture::WebPicture(std::string url, WebPictureOptions options) : url_(std::move(url)), o_(std::move(options)) {
    set_overflow(Gtk::Overflow::HIDDEN);
    spawn(load(), "Loading a picture");
}

WebPicture::~WebPicture() { life_.revoke(); }

std::string WebPicture::cacheFile(const std::string& url) {
    gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, url.c_str(), -1);
    std::string name(sum);
    g_free(sum);
    return CacheFolder::in(SystemInfo::homeDir) + "/pictures/" + name;
}

Task<Glib::RefPtr<Gdk::Texture>> WebPicture::fetch(std::string url, int width, int height,
                                                   WebPictureOptions::Progress progress,
                                                   Glib::RefPtr<Gio::Cancellable> cancellable) {
    Image image = co_await fetchImage(std::move(url), width, height, std::move(progress), std::move(cancellable));
    co_return toTexture(image);
}

Task<Image> WebPicture::fetchImage(std::string url, int width, int height, WebPictureOptions::Progress progress,
                                   Glib::RefPtr<Gio::Cancellable> cancellable) {
    if (!webAddress(url)) throw std::runtime_error("Not a web address: " + url);
    const std::string file = cacheFile(url);
    for (auto f = flights().find(url); f != flights().end(); f = flights().find(url)) {
        std::shared_ptr<Flight> flight = f->second;
        co_await landed(flight);
        if (cancellable && cancellable->is_cancelled()) throw Cancelled("the picture is no longer shown");
        if (flight->cancelled) continue; // its picture went: download it here
        if (!FileIO::exists(file)) throw std::runtime_error("The picture at " + url + " could not be loaded");
        break;
    }
    if (FileIO::exists(file)) {
        Image cached = co_await Worker::runUnless(cancellable, &decodeAt, file, width, height);
        if (!cached.empty()) co_return cached;
        FileIO::removeFile(file);
    }
    FileIO::makeDirs(FileIO::parent(file));
    const std::string part = file + ".part";
    flights()[url] = std::make_shared<Flight>();
    DownloadOptions options;
    options.maxBytes = FileIO::pictureCap;
    options.cancellable = cancellable;
    Image image;
    std::exception_ptr failure;
    try {
        co_await HttpDownload::toFile(url, part, std::move(progress), options);
        image = co_await Worker::runUnless(cancellable, &decodeAt, part, width, height);
        if (image.empty()) throw std::runtime_error("The picture at " + url + " cannot be decoded");
        FileIO::rename(part, file);
    } catch (...) {
        failure = std::current_exception();
        FileIO::removeFile(part);
    }
    land(url, failure && cancellable && cancellable->is_cancelled());
    if (failure) std::rethrow_exception(failure);
    co_return image;
}

Task<void> WebPicture::load() {
    auto alive = life_.guard();
    Glib::RefPtr<Gdk::Texture> texture;
    try {
        // A strong blur is drawn as a tiny copy stretched over the place:
        // it looks the same and costs nothing to draw.
        const bool tiny = o_.blur >= kTinyBlur;
        Image image = co_await fetchImage(url_, tiny ? kTinySide : o_.width, tiny ? kTinySide : o_.height, o_.progress,
                                          alive.cancellable());
        // A decode already under way when the picture went still answers.
        if (!alive) co_return;
        if (o_.fade || o_.fit == PictureFit::FitWidth)
            image =
                co_await Worker::runUnless(alive.cancellable(), &prepare, image, o_.width, o_.height, o_.fit, o_.fade);
        texture = toTexture(image);
    } catch (const std::exception& e) {
        // A picture taken off the screen stops loading: nothing failed then.
        if (alive) reportFailure("Picture not loaded", e);
    }
    if (!alive) co_return;
    if (!texture && !o_.fallback.empty()) {
        try {
            texture = Gdk::Texture::create_from_resource(o_.fallback);
        } catch (const Glib::Error&) {}
    }
    if (!texture) {
        state_ = State::Failed;
        queue_draw();
    } else {
        show(texture);
    }
    if (o_.onDone) o_.onDone();
}

void WebPicture::show(Glib::RefPtr<Gdk::Texture> texture) {
    texture_ = std::move(texture);
    state_ = State::Loaded;
    queue_resize();
    fade_.start(o_.fadeMs, [this](double t) {
        shown_ = t;
        queue_draw();
    });
    if (o_.clearingBlur > 0) {
        clear_.start(o_.clearBlurMs, [this](double t) {
            clearing_ = 1 - t;
            queue_draw();
        });
    }
}

Gtk::SizeRequestMode WebPicture::get_request_mode_vfunc() const {
    return o_.fit == PictureFit::FitWidth ? Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH
                                          : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void WebPicture::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    const bool horizontal = o == Gtk::Orientation::HORIZONTAL;
    const int tw = texture_ ? texture_->get_intrinsic_width() : 0;
    const int th = texture_ ? texture_->get_intrinsic_height() : 0;
    if (o_.fit == PictureFit::FitWidth) {
        if (horizontal) {
            min = 0;
            nat = o_.width > 0 ? o_.width : (tw > 0 ? tw : 10);
        } else {
            const int w = forSize > 0 ? forSize : (o_.width > 0 ? o_.width : tw);
            const int h = tw > 0 ? static_cast<int>(static_cast<double>(w) * th / tw) : 10;
            min = nat = o_.height > 0 ? std::min(o_.height, h) : h;
        }
        return;
    }
    // A size asked for is kept; otherwise the picture follows the room it
    // is given (it covers or fits it) and only wishes for its own size.
    const int asked = horizontal ? o_.width : o_.height;
    const int own = horizontal ? tw : th;
    nat = asked > 0 ? asked : (own > 0 ? own : 10);
    min = asked > 0 ? asked : 0;
}

void WebPicture::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!texture_ || shown_ <= 0) return;
    const double w = get_width(), h = get_height();
    const double tw = texture_->get_intrinsic_width(), th = texture_->get_intrinsic_height();
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0) return;
    double scale = 1;
    switch (o_.fit) {
    case PictureFit::Cover: scale = std::max(w / tw, h / th); break;
    case PictureFit::Contain: scale = std::min(w / tw, h / th); break;
    case PictureFit::FitWidth: scale = w / tw; break;
    }
    const double dw = tw * scale, dh = th * scale;
    graphene_rect_t dest = GRAPHENE_RECT_INIT(static_cast<float>((w - dw) / 2), static_cast<float>((h - dh) / 2),
                                              static_cast<float>(dw), static_cast<float>(dh));
    graphene_rect_t box = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(w), static_cast<float>(h));
    graphene_rect_t clipArea;
    graphene_rect_intersection(&box, &dest, &clipArea);

    GtkSnapshot* s = snapshot->gobj();
    GskRoundedRect clip;
    gsk_rounded_rect_init_from_rect(&clip, &clipArea, static_cast<float>(o_.radius));
    gtk_snapshot_push_rounded_clip(s, &clip);
    gtk_snapshot_push_opacity(s, std::clamp(o_.opacity * shown_, 0.0, 1.0));
    // The steady blur and what is left of the clearing one.
    const double sigma = (o_.blur < kTinyBlur ? o_.blur : 0) + o_.clearingBlur * clearing_;
    const bool blur = sigma > 0.05;
    if (blur) gtk_snapshot_push_blur(s, sigma * 2);
    gtk_snapshot_append_texture(s, texture_->gobj(), &dest);
    if (blur) gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
}

} // namespace torvia
