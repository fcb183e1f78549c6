// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WidgetTimers.hpp"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <utility>

namespace torvia::ui {

// sigc::track_obj ties each slot to the widget's wrapper (a sigc::trackable):
// the wrapper's destruction, which follows the widget's, disconnects the
// source before it can fire again.

sigc::connection everyWhileAlive(Gtk::Widget& w, unsigned intervalMs, std::function<bool()> tick) {
    return Glib::signal_timeout().connect(sigc::track_obj([tick = std::move(tick)] { return tick(); }, w), intervalMs);
}

sigc::connection afterWhileAlive(Gtk::Widget& w, unsigned delayMs, std::function<void()> fn) {
    return Glib::signal_timeout().connect(sigc::track_obj(
                                              [fn = std::move(fn)] {
                                                  fn();
                                                  return false;
                                              },
                                              w),
                                          delayMs);
}

sigc::connection idleWhileAlive(Gtk::Widget& w, std::function<void()> fn) {
    return Glib::signal_idle().connect(sigc::track_obj(
        [fn = std::move(fn)] {
            fn();
            return false;
        },
        w));
}

void IdleRebuild::queue() {
    if (queued_) return;
    queued_ = true;
    // This is a member of the owner: the owner's end, which stops the call,
    // comes right after its own.
    idleWhileAlive(owner_, [this] {
        queued_ = false;
        rebuild_();
    });
}

} // namespace torvia::ui
