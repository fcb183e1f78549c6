// SPDX-License-Identifier: GPL-3.0-or-later
// Adding a custom script: the New Script form in its framed dialog.
#pragma once

#include "platform/Task.hpp"

#include <gtkmm/widget.h>

namespace torvia {

class NewScript {
public:
    // Opens the form and completes when it has closed (a script added or
    // not).
    static Task<void> addNewScript(Gtk::Widget& context);
};

} // namespace torvia
