// SPDX-License-Identifier: GPL-3.0-or-later
// The administrator password asked in an "Authenticator" message dialog: one
// obscured "Password" box; Enter closes the dialog and hands the text on.
// Closing the dialog any other way hands nothing on. Used by every step
// that runs a command through sudo (the Flatpak theme of an apply).
#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace torvia {

class MessageDialog;

class PasswordDialog {
public:
    // Shows the dialog over the window of context. boxName names the
    // password box (tests and assistive technologies find it by it).
    static MessageDialog* ask(Gtk::Widget& context, const std::string& message,
                              std::function<void(std::string password)> onSubmit,
                              const std::string& boxName = "password");
};

} // namespace torvia
