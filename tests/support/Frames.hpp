// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the frames a window's frame clock runs, for tests that check that
// a page which shows nothing moving lets the clock rest.
#pragma once

#include "support/MainLoop.hpp"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace torvia::test {

// The frames the clock of w's window ran (its update phase) while the main
// loop was pumped for ms.
inline int framesIn(Gtk::Widget& w, unsigned ms) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(w.gobj());
    if (!clock) return 0;
    int frames = 0;
    gulong id = g_signal_connect(clock, "update",
                                 G_CALLBACK(+[](GdkFrameClock*, gpointer n) { ++*static_cast<int*>(n); }), &frames);
    pump(ms);
    g_signal_handler_disconnect(clock, id);
    return frames;
}

// Whether the window comes to rest: a stretch of ms with at most one frame
// (a late redraw), looked for until deadlineMs. A page whose clock never
// stops never gets there.
inline bool comesToRest(Gtk::Widget& w, unsigned ms = 600, unsigned deadlineMs = 8000) {
    for (unsigned waited = 0; waited < deadlineMs; waited += ms)
        if (framesIn(w, ms) <= 1) return true;
    return false;
}

} // namespace torvia::test
