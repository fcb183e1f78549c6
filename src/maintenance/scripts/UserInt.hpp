// SPDX-License-Identifier: GPL-3.0-or-later
// The New Script form: a name, a script path typed or chosen, and "Add
// Script".
#pragma once

#include "maintenance/scripts/UserIntState.hpp"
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
    Glib::RefPtr<Gtk::EntryBuffer> txt;  // the path field's text

    void addPressed();
    void choosePressed();

private:
    static Task<void> choose(UserInt* self, Liveness::Guard alive);
    std::function<void()> done_;
    Liveness alive_;
};

} // namespace torvia
