// SPDX-License-Identifier: GPL-3.0-or-later
// The Icons tab: the icon themes installed for the user as tiles that apply
// them, the undo button that puts the Adwaita icons back, and the pages
// shown when there is no icon folder or no icon theme in it.
#pragma once

#include "platform/Task.hpp"
#include "ui/Animator.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <vector>

namespace torvia {

struct IconPickerState {
    double pageOpacity = 0; // 0 until the icon data has been read, then 1
};

class GetIcons;

class IconPicker : public Gtk::Box, public ui::KeptPage {
public:
    // refresh: the main window's rebuild, handed to every tile.
    explicit IconPicker(std::function<void()> refresh);
    ~IconPicker() override;

    std::function<void()> refresh;
    IconPickerState state;

    // Reads the applied icon theme's name and the icon folders, then shows
    // the page.
    Task<void> getIcoTheme();
    // Recreates the page's children from the state; the tiles of the icon
    // themes still listed stay (drawn in the palette of now, the applied
    // mark moving), so their samples do not load and fade in again, and the
    // grid keeps its scroll position.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;

    // The button actions.
    void createIconFolderPressed();
    void refreshPressed();
    void undoPressed();

    // The number of tile columns the grid uses now.
    int columns() const;

private:
    static Task<void> readIcons(IconPicker* self, Liveness::Guard alive);
    void fadeTo(double opacity);
    std::function<void()> deferredRefresh();
    Gtk::Widget* buildMessage(bool noFolder);
    Gtk::Widget* buildGrid();
    Liveness alive_;
    ui::Animator fade_{*this};
    Gtk::Widget* grid_ = nullptr;
    ui::KeptControls<GetIcons> tiles_; // by icon theme folder
    // The tiles' scroller; during a rebuild the one of the last build (the
    // page holds a reference to it).
    Gtk::Widget *scroll_ = nullptr, *keptScroll_ = nullptr;
};

} // namespace torvia
