// SPDX-License-Identifier: GPL-3.0-or-later
// The size of the window (and screen) a widget is in, and laying a page out
// again when that size changes.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <utility>

namespace torvia::ui {

// Lays w out again (relayout, at the next idle moment) whenever the window
// it is in has another size than the one w was last laid out for: once w is
// in a window (it may have been built for none, or for another size) and on
// each change of that window's size, however long w stays in it. A page
// whose layout follows the window's size calls this once, in its
// constructor; it lasts as long as w.
void followWindowSize(Gtk::Widget& w, std::function<void()> relayout);

// The width of the window w is in (its default width while it has not been
// shown yet); 0 while w is in no window. A page that lays itself out from it
// follows the window's size (followWindowSize or a WidthWatch), so a layout
// made before the page is in a window is made again once it is there.
int windowWidth(const Gtk::Widget& w);
// The same for its height.
int windowHeight(const Gtk::Widget& w);
// The size of the window w is in, or w's own before that window has a size.
std::pair<int, int> windowOrOwnSize(const Gtk::Widget& w);

// The size of the screen (monitor) the window of w is on, the display's
// first screen while that window is on none yet; {0, 0} without a screen.
// A window that has no window to take its size from fits this.
std::pair<int, int> screenSize(const Gtk::Widget& w);

} // namespace torvia::ui
