// SPDX-License-Identifier: GPL-3.0-or-later
// The new-theme page: a new theme in the user's theme folder as a copy of
// an installed theme whose GTK 3, GTK 4 and Shell parts can each come from
// another theme. "Create Theme" builds it; "Advanced Mode" builds it and
// then opens the advanced theme maker on it.
#pragma once

#include "platform/Task.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"
#include "theming/newtheme/NewThemeState.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>

#include <string>

namespace torvia {

class NewTheme : public ui::Bin {
public:
    explicit NewTheme(std::string baseThemePath);
    ~NewTheme() override;

    // Pushes the page on the app frame and completes once it has gone.
    static Task<void> open(std::string baseThemePath);

    NewThemeState& state() { return state_; }

    void rebuild();

    static const std::string successText; // "Theme successfully created"

private:
    using Field = NewThemeState::Field;
    Gtk::Widget* choiceMenu(Field field, const std::string& label);
    // The build's outcome, in a message.
    void showFailure(const std::string& failure);
    void showCreated();

    NewThemeState state_;
    Liveness alive_; // the success message's "Close"
    Gtk::Box* column_ = nullptr;
    bool closed_ = false; // closed from the success message
};

} // namespace torvia
