// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the store's pages share: palette-coloured icons, icon
// buttons with their accessible name, the window's size, a question
// dialog that is awaited, and opening a web address.
#pragma once

#include "platform/Task.hpp"

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

namespace torvia {

class GetButtons;

class StoreWidgets {
public:
    // A symbolic icon in the palette's "fg" (or another palette key).
    static Gtk::Widget* icon(const std::string& name, int size, const std::string& colour = "fg");
    // A styled button showing an icon; its tooltip is its accessible name.
    static GetButtons* iconButton(const std::string& iconName, const std::string& tooltip, std::function<void()> onTap,
                                  int size = 17, std::optional<double> lightenFactor = std::nullopt,
                                  bool border = false);
    // The size of the window the widget is in (its default size before it
    // is shown; 0 without a window).
    static int windowWidth(const Gtk::Widget& w);
    static int windowHeight(const Gtk::Widget& w);

    // Shows a message with a default "Cancel" and a second button; true
    // only when that button was pressed (closing the dialog is Cancel).
    static Task<bool> ask(Gtk::Widget& context, std::string message, std::string title, std::string yes);

    // Opens an http or https address in the default browser; anything
    // else, and a failure, is printed.
    static void openLink(const std::string& address);
};

} // namespace torvia
