// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced theme maker page: for the GNOME Shell, GTK 3.0 and GTK 4.0
// stylesheets of a new theme, the sections it shares by name with a source
// theme; a section is replaced by the source's of the same name or by any
// section of the source; the save icon writes the three files.
#pragma once

#include "platform/Task.hpp"
#include "theming/maker/AdvancedThemeMakerState.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace torvia {

class AdvancedThemeMaker : public ui::Bin {
    // Shared with the actions while they run: a save started before the
    // page goes still finishes on a state that exists.
    std::shared_ptr<AdvancedThemeMakerState> shared_;

public:
    AdvancedThemeMaker(std::string oldThemePath, std::string newThemePath);
    ~AdvancedThemeMaker() override;

    // Pushes the page on the app frame and completes once it has gone.
    static Task<void> open(std::string oldThemePath, std::string newThemePath);

    AdvancedThemeMakerState& state;

    void rebuild();
    Task<void> fetchGTKs();
    Task<void> save();
    Task<void> chooseSource(AdvancedThemeMakerState::Part part, std::string themeFolder);
    // "Choose transfer variable" on section i of a part.
    void chooseTransfer(AdvancedThemeMakerState::Part part, int i);

private:
    Gtk::Widget* block(AdvancedThemeMakerState::Part part);
    Liveness alive_;
    Gtk::Box* column_ = nullptr;
};

} // namespace torvia
