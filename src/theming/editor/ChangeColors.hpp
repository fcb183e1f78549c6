// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor page: every distinct colour of one stylesheet as a tile;
// a picked colour (or a group edit) is written at once into the working
// copy "<css>-new", and the app takes its palette from that copy unless told
// otherwise. "Apply (System)" makes the working copy the file and applies
// the theme again; "Reset" throws the working copy away.
#pragma once

#include "platform/Task.hpp"
#include "theming/editor/ChangeColorsState.hpp"
#include "theming/editor/ColourTileGrid.hpp"
#include "ui/WindowWidth.hpp"

#include "core/Color.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvia {

class GetPopMenuButton;

class ChangeColors : public ui::Bin {
    // Shared with the writes while they run: a write started before the
    // page goes still finishes on a state that exists.
    std::shared_ptr<ChangeColorsState> shared_;

public:
    explicit ChangeColors(std::string cssPath, std::optional<bool> updateAppColours = std::nullopt,
                          std::optional<bool> keepSystem = std::nullopt);
    ~ChangeColors() override;

    // Pushes the page on the app frame and completes once it has gone.
    static Task<void> open(std::string cssPath, bool updateAppColours, bool keepSystem);

    ChangeColorsState& state;

    // Redraws the page from the state (the menus stay open).
    void refreshPage();
    // Only the tiles' marks, after a filter step.
    void refreshMarks();
    // The colour panel: the picker and its buttons.
    Gtk::Widget* colourPick();

    // Closes the colour dialog when it is open, else the page.
    void closeTop();
    Gtk::Window* colourDialog() const { return dialog_.get(); }
    ColourTileGrid* tiles() const { return grid_; }
    GetPopMenuButton* filterMenu() const { return filterMenu_; }
    GetPopMenuButton* hsvMenu() const { return hsvMenu_; }

    int windowWidth() const;
    bool veryWide() const { return WindowWidth::isVeryWide(windowWidth()); }

    static const std::string invalidText; // "The GTK Theme is invalid"
    static const std::string infoText;
    static const std::string updateFailedText; // "Theme could not be updated."

protected:
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    Gtk::Widget* buildAppBar();
    Gtk::Widget* buildBody();
    void tileTapped(int index);
    void openColourDialog();
    void showInvalid();
    // What the state's actions report.
    ChangeColorsState::Hooks stateHooks();
    void showLoaded();
    void showInvalidOnce();
    void redraw(bool newPalette);
    std::vector<ColourTileGrid::Tile> marks() const;

    Liveness alive_;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* bodyHolder_ = nullptr;
    ColourTileGrid* grid_ = nullptr;
    GetPopMenuButton* filterMenu_ = nullptr;
    GetPopMenuButton* hsvMenu_ = nullptr;
    Gtk::Widget* resetChanges_ = nullptr;
    std::unique_ptr<Gtk::Window> dialog_;
    bool wasVeryWide_ = false;
    int laidOutWidth_ = -1;
    bool closed_ = false; // popped: nothing is reloaded any more
    bool invalidShown_ = false;
};

} // namespace torvia
