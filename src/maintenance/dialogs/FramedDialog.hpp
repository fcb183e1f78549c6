// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog that floats a panel over the window: the New Script form in its
// frame, the About page's release notes.
#pragma once

#include "platform/Task.hpp"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace torvia {

// A modal window over the context's window and as large as it (as the
// screen when the context is in no window): a page around a centred panel.
// Escape closes it; so does a tap beside the panel when the look says so.
class FramedDialog : public Gtk::Window {
public:
    // makePanel receives the window's size and the dialog's close action.
    using PanelMaker = std::function<Gtk::Widget*(int width, int height, std::function<void()> close)>;
    struct Look {
        std::string title;       // the window's title and name
        std::string backdropCss; // the page around the panel
        bool tapOutsideCloses = false;
        bool appear = false; // the page comes in with AppearEffect
    };
    FramedDialog(Gtk::Window* parent, const PanelMaker& makePanel, const Look& look);

    // Shows a dialog and completes when it has closed.
    static Task<void> run(Gtk::Widget& context, PanelMaker makePanel, Look look);
};

} // namespace torvia
