// SPDX-License-Identifier: GPL-3.0-or-later
// Timers and idle callbacks bound to the widget they touch. A page that is
// rebuilt makes new controls and drops the old ones; a timer that still
// held an old control would then work on a freed widget. These end with
// the widget: once it is destroyed its callbacks never run again.
#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <functional>

namespace torvia::ui {

// Calls tick every intervalMs milliseconds until it returns false or w is
// destroyed.
sigc::connection everyWhileAlive(Gtk::Widget& w, unsigned intervalMs, std::function<bool()> tick);
// Calls fn once after delayMs milliseconds, unless w is gone by then.
sigc::connection afterWhileAlive(Gtk::Widget& w, unsigned delayMs, std::function<void()> fn);
// Calls fn at the next idle moment, unless w is gone by then.
sigc::connection idleWhileAlive(Gtk::Widget& w, std::function<void()> fn);

} // namespace torvia::ui
