// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CheckValidity.hpp"

#include "app/TorviaNotInstalled.hpp"
#include "app/WidgetGTK.hpp"
#include "core/Easing.hpp"
#include "platform/Async.hpp"
#include "torvia-resources.h"
#include "ui/Accessible.hpp"
#include "ui/Animator.hpp"
#include "ui/AppFrame.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidsManager.hpp"

#include <gdk/gdk.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/texture.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/snapshot.h>
#include <sigc++/adaptors/track_obj.h>

namespace torvia {

namespace {

// Draws its child through a Gaussian blur.
class Blurred : public Gtk::Widget {
public:
    Blurred(Gtk::Widget& child, double radius) : Glib::ObjectBase("TorviaBlurred"), child_(child), radius_(radius) {
        child.set_parent(*this);
        signal_destroy().connect([this] { release(); });
    }
    ~Blurred() override { release(); }
    void release() {
        if (attached_) child_.unparent();
        attached_ = false;
    }
protected:
    void measure_vfunc(Gtk::Orientation o, int f, int& mn, int& nt, int& mb, int& nb) const override {
        child_.measure(o, f, mn, nt, mb, nb);
    }
    void size_allocate_vfunc(int w, int h, int b) override { child_.size_allocate(Gtk::Allocation(0, 0, w, h), b); }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& s) override {
        gtk_snapshot_push_blur(s->gobj(), radius_);
        snapshot_child(child_, s);
        gtk_snapshot_pop(s->gobj());
    }
private:
    Gtk::Widget& child_;
    double radius_;
    bool attached_ = true;
};

// The program's icon, decoded once: both pictures of the page show the same
// texture (each its own decode would hold another copy while the page
// stays beneath the main window).
Glib::RefPtr<Gdk::Texture> iconTexture() {
    // Referencing the bundle keeps it linked (it registers itself).
    (void)torvia_get_resource();
    return Gdk::Texture::create_from_resource("/io/github/torvia/Torvia/assets/iconfile.png");
}

Gtk::Image* icon(const Glib::RefPtr<Gdk::Texture>& texture, int size) {
    auto* p = Gtk::make_managed<Gtk::Image>();
    p->set(texture);
    p->set_pixel_size(size);
    p->set_size_request(size, size);
    p->set_halign(Gtk::Align::CENTER);
    p->set_valign(Gtk::Align::CENTER);
    return p;
}

// The dependency-check page, shown until it is closed.
Task<void> showDependency() { co_await AppFrame::pushAndWait(pageLinks().dependencyPage()); }

} // namespace

namespace {
void pushMain() {
    if (auto* frame = AppFrame::get()) frame->push(pageLinks().mainWindow(), AppFrame::Transition::Fade);
}
} // namespace

CheckValidity::CheckValidity() : CheckValidity(SplashHooks::defaults()) {}

CheckValidity::CheckValidity(SplashHooks hooks) : Gtk::Box(Gtk::Orientation::VERTICAL) {
    set_name("splash");
    set_hexpand(true);
    set_vexpand(true);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_hexpand(true);
    overlay->set_vexpand(true);
    overlay->set_margin_start(38);
    overlay->set_margin_end(38);
    const auto texture = iconTexture();
    auto* glow = icon(texture, 250);
    auto* blurred = Gtk::make_managed<Blurred>(*glow, 70);
    blurred->set_halign(Gtk::Align::CENTER);
    blurred->set_valign(Gtk::Align::CENTER);
    blurred->set_size_request(250, 250);
    auto* sharp = icon(texture, 150);
    overlay->set_child(*blurred);
    overlay->add_overlay(*sharp);
    // The page background is the palette's "bg".
    auto* page = WidsManager::getContainer({.child = overlay, .colour = "bg", .borderRadius = 0, .pad = 0});
    page->set_name("splash-background");
    page->set_hexpand(true);
    page->set_vexpand(true);
    append(*page);
    ui::setAccessibleLabel(*sharp, "Torvia");

    fadeIn_.start(
        200,
        [blurred, sharp](double t) {
            blurred->set_opacity(0.5 * t);
            sharp->set_opacity(t);
        },
        &linear);

    if (!hooks.showDependencyPage) hooks.showDependencyPage = &showDependency;
    if (!hooks.pushMainWindow) hooks.pushMainWindow = &pushMain;
    // Starts once the page has been drawn on the frame (after the paint of
    // its first frame), so its pushes land above it, and not once its
    // fade-in ended: on a busy machine the fade's frames follow each other
    // without a pause, and a start left to an idle moment, even one of the
    // default priority, waited for all of them.
    add_tick_callback([this, hooks = std::move(hooks)](const Glib::RefPtr<Gdk::FrameClock>& clock) mutable {
        auto once = std::make_shared<sigc::connection>();
        *once = clock->signal_paint().connect(sigc::track_obj(
                                                  [once, hooks = std::move(hooks), page = live_.guard()]() mutable {
                                                      // Disconnecting drops this slot: what it holds is taken out first.
                                                      auto started = SplashSequence::fetchCode(std::move(hooks), page);
                                                      auto connection = std::move(once);
                                                      connection->disconnect();
                                                      spawn(std::move(started), "splash");
                                                  },
                                                  *this),
                                              true);
        return false;
    });
}

CheckValidity::~CheckValidity() = default;

} // namespace torvia
