// SPDX-License-Identifier: GPL-3.0-or-later
// The framed dialog that holds the New Script form.
#pragma once

#include "platform/Task.hpp"

#include <gtkmm/widget.h>

#include <utility>

namespace torvia {

class Dialogs {
public:
    // Opens the New Script form and completes when the dialog has closed.
    static Task<void> newFrame(Gtk::Widget& context);
    // The panel's size for a window of w by h: w / 1.1 but at most 450
    // wide, h / 2 but at most 300 high.
    static std::pair<double, double> panelSize(double w, double h);
};

} // namespace torvia
