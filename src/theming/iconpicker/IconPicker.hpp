// SPDX-License-Identifier: GPL-3.0-or-later
// The Icons tab: the icon themes installed for the user as tiles that apply
// them, the undo button that puts the Adwaita icons back, and the pages
// shown when there is no icon folder or no icon theme in it.
#pragma once

#include "platform/Task.hpp"
#include "theming/iconpicker/IconPickerState.hpp"
#include "ui/Animator.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace torvia {

class GetIcons;

class IconPicker : public Gtk::Box, public ui::KeptPage {
public:
    // refresh: the main window's rebuild, handed to every tile.
    explicit IconPicker(std::function<void()> refresh);
    ~IconPicker() override;

    IconPickerState& state() { return *state_; }

    // Recreates the page's children from the state; the tiles of the icon
    // themes still listed stay (drawn in the palette of now, the applied
    // mark moving), so their samples do not load and fade in again, and the
    // grid keeps its scroll position.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;

    // The number of tile columns the grid uses now.
    int columns() const;

private:
    void fadeTo(double opacity);
    // The main window's refresh, run after the tap that asked for it has
    // returned unless the page is gone by then; asked for while the page is
    // there (by its undo button and its tiles).
    std::function<void()> deferredRefresh();
    Gtk::Widget* buildMessage(bool noFolder);
    Gtk::Widget* buildGrid();
    std::function<void()> refresh_;
    std::unique_ptr<IconPickerState> state_;
    ui::Animator fade_{*this};
    Gtk::Widget* grid_ = nullptr;
    ui::KeptControls<GetIcons> tiles_; // by icon theme folder
    // The tiles' scroller; during a rebuild the one of the last build (the
    // page holds a reference to it).
    Gtk::Widget *scroll_ = nullptr, *keptScroll_ = nullptr;
};

} // namespace torvia
