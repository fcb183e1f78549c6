// SPDX-License-Identifier: GPL-3.0-or-later
// A picture from a web address: downloaded once into the picture cache
// ("<home>/.RuoData/cache/pictures", through a part file that becomes the
// cached file only when it decodes), decoded at the size it is shown on a
// worker, then faded in. While it loads the widget is an empty box; a picture
// that cannot be loaded leaves it empty, or shows the fallback resource.
// Only http and https addresses are fetched.
#pragma once

#include "platform/ImageCodec.hpp"
#include "platform/Task.hpp"
#include "ui/Animator.hpp"

#include <gdkmm/texture.h>
#include <giomm/cancellable.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace torvia {

enum class PictureFit { Cover, Contain, FitWidth };

// The picture's opacity down its height: `top` down to `from` (a fraction of
// the height), then evenly to `bottom` at the last row.
struct VerticalFade {
    double from = 0, top = 1, bottom = 1;
};

struct WebPictureOptions {
    using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;
    int width = 0, height = 0; // the size asked for (0: from the picture)
    PictureFit fit = PictureFit::Cover;
    double radius = 0; // corner radius
    double opacity = 1;
    double blur = 0;                  // Gaussian sigma in pixels
    unsigned fadeMs = 300;            // the fade-in once it has loaded
    std::optional<VerticalFade> fade; // an opacity ramp baked into the picture
    // A blur (sigma) that clears over clearBlurMs once the picture shows.
    double clearingBlur = 0;
    unsigned clearBlurMs = 0;
    // A resource path ("/io/github/torvia/Torvia/assets/...") shown when the
    // address cannot be loaded.
    std::string fallback;
    // Bytes received and announced (nullopt: not announced), while it loads.
    Progress progress;
    // Called once the picture has loaded or failed.
    std::function<void()> onDone;
};

class WebPicture : public Gtk::Widget {
public:
    explicit WebPicture(std::string url, WebPictureOptions options = {});
    ~WebPicture() override;

    const std::string& url() const { return url_; }
    // The picture once loaded; empty before and after a failure.
    Glib::RefPtr<Gdk::Texture> texture() const { return texture_; }
    bool loaded() const { return state_ == State::Loaded; }
    bool failed() const { return state_ == State::Failed; }

    // The cached file of an address.
    static std::string cacheFile(const std::string& url);
    // Fetches the picture (cache first) and decodes it to fit w x h
    // (0: full size); raises when it cannot, and Cancelled (or HttpError of
    // kind Cancelled) once the cancellable is cancelled. A widget's own
    // download stops when the widget is destroyed.
    static Task<Glib::RefPtr<Gdk::Texture>> fetch(std::string url, int width, int height,
                                                  WebPictureOptions::Progress progress = {},
                                                  Glib::RefPtr<Gio::Cancellable> cancellable = {});
    // The same as a decoded picture, for work on a worker before it shows.
    static Task<Image> fetchImage(std::string url, int width, int height, WebPictureOptions::Progress progress = {},
                                  Glib::RefPtr<Gio::Cancellable> cancellable = {});

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    enum class State { Loading, Loaded, Failed };
    Task<void> load();
    void show(Glib::RefPtr<Gdk::Texture> texture);

    std::string url_;
    WebPictureOptions o_;
    State state_ = State::Loading;
    Glib::RefPtr<Gdk::Texture> texture_;
    double shown_ = 0;    // fade-in progress
    double clearing_ = 1; // what is left of the clearing blur
    ui::Animator fade_{*this};
    ui::Animator clear_{*this};
    Liveness life_;
};

} // namespace torvia
