// SPDX-License-Identifier: GPL-3.0-or-later
// Timers and idle callbacks bound to the widget they touch. A page that is
// rebuilt makes new controls and drops the old ones; a timer that still
// held an old control would then work on a freed widget. These end with
// the widget: once it is destroyed its callbacks never run again.
// A call for state held by a shared pointer ends with that state instead.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace torvia::ui {

// Calls tick every intervalMs milliseconds until it returns false or w is
// destroyed.
sigc::connection everyWhileAlive(Gtk::Widget& w, unsigned intervalMs, std::function<bool()> tick);
// Calls fn once after delayMs milliseconds, unless w is gone by then.
sigc::connection afterWhileAlive(Gtk::Widget& w, unsigned delayMs, std::function<void()> fn);
// Calls fn at the next idle moment, unless w is gone by then.
sigc::connection idleWhileAlive(Gtk::Widget& w, std::function<void()> fn);

// Calls fn with the owner at the next idle moment, unless the owner is gone
// by then (for state that outlives the controls that were tapped).
template <class T>
sigc::connection idleWhileAlive(std::weak_ptr<T> owner, std::type_identity_t<std::function<void(T&)>> fn) {
    return Glib::signal_idle().connect([owner = std::move(owner), fn = std::move(fn)] {
        if (auto o = owner.lock()) fn(*o);
        return false;
    });
}
template <class T>
sigc::connection idleWhileAlive(const std::shared_ptr<T>& owner, std::type_identity_t<std::function<void(T&)>> fn) {
    return idleWhileAlive(std::weak_ptr<T>(owner), std::move(fn));
}

// A page's rebuild, run once at the next idle moment however often it is
// asked for: a tap that changes the state may come from a control the
// rebuild replaces, so the page is redrawn once that tap has returned.
// Nothing runs once the owner (the widget that holds this) is gone.
class IdleRebuild {
public:
    IdleRebuild(Gtk::Widget& owner, std::function<void()> rebuild) : owner_(owner), rebuild_(std::move(rebuild)) {}
    IdleRebuild(const IdleRebuild&) = delete;
    IdleRebuild& operator=(const IdleRebuild&) = delete;
    void queue();

private:
    Gtk::Widget& owner_;
    std::function<void()> rebuild_;
    bool queued_ = false;
};

} // namespace torvia::ui
