// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the store's pages share: a question dialog that is awaited,
// opening a web address and pictures from the web.
#pragma once

#include "platform/Task.hpp"

#include <gtkmm/widget.h>

#include <string>

namespace torvia {

class StoreWidgets {
public:
    // Shows a message with a default "Cancel" and a second button; true
    // only when that button was pressed (closing the dialog is Cancel).
    static Task<bool> ask(Gtk::Widget& context, std::string message, std::string title, std::string yes);

    // Opens an http or https address in the default browser; anything
    // else, and a failure, is printed.
    static void openLink(const std::string& address);

    // A picture from the web in a box of its size and the palette's
    // "altbg": the box stays empty while it loads and when it cannot be
    // loaded. blur > 0 shows a blurred copy.
    static Gtk::Widget* webPicture(const std::string& address, int width, int height, double radius,
                                   bool contain = false, double blur = 0);
};

} // namespace torvia
