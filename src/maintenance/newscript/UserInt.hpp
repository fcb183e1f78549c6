// SPDX-License-Identifier: GPL-3.0-or-later
// The New Script form: a name, a script path typed or chosen, and "Add
// Script".
#pragma once

#include "maintenance/newscript/UserIntState.hpp"
#include "platform/Task.hpp"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <functional>

namespace torvia {

class NewTextField;

class UserInt : public Gtk::Box {
public:
    // done: closes the dialog (after a script was added).
    explicit UserInt(std::function<void()> done);
    ~UserInt() override;

    UserIntState state;
    Glib::RefPtr<Gtk::EntryBuffer> txt; // the path field's text

    void addPressed();
    void choosePressed();
    // Shows the state's path in the path field.
    void redraw();

private:
    std::function<void()> done_;
    sigc::connection pathConn_;
};

} // namespace torvia
