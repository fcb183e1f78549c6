// SPDX-License-Identifier: GPL-3.0-or-later
// The new-theme page: a new theme in the user's theme folder as a copy of
// an installed theme whose GTK 3, GTK 4 and Shell parts can each come from
// another theme. "Create Theme" builds it; "Advanced Mode" builds it and
// then opens the advanced theme maker on it.
#pragma once

#include "platform/Task.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"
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

    const std::string baseThemePath;
    // The page's choices: name, base ("MOD of") and the three parts.
    NewThemeLogic::Choices state;

    void rebuild();
    // Builds the theme; true when it was built. Shows the failure, and with
    // report the success, in a message.
    Task<bool> generateTheme(bool report = true);
    Task<void> createPressed();
    Task<void> advancedPressed();
    // A choice made in one of the four menus.
    enum class Field { ModOf,
                       Gtk3,
                       Gtk4,
                       Shell };
    void choose(Field field, const std::string& folder);

    static const std::string successText; // "Theme successfully created"

private:
    Gtk::Widget* choiceMenu(Field field, const std::string& label);
    Liveness alive_;
    Gtk::Box* column_ = nullptr;
    bool closed_ = false;
};

} // namespace torvia
