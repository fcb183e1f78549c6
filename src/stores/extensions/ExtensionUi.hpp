// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Extensions" tab: every installed GNOME Shell extension
// with its name, version, description and switch. A click opens the
// extension's details page, a right click offers to delete it.
#pragma once

#include "stores/extensions/ExtensionUiState.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>

namespace torvia {

class ExtensionRow;

class ExtensionUi : public Gtk::Box, public ui::KeptPage {
public:
    // The tab keeps one state across the main window's refreshes; once
    // another tab is chosen (releaseTab) the next one lists afresh.
    static std::unique_ptr<ExtensionUi> forTab(std::function<void()> refresh);
    static void releaseTab();

    ExtensionUi(std::function<void()> refresh, std::shared_ptr<ExtensionUiState> state);
    ~ExtensionUi() override;

    ExtensionUiState& state() { return *state_; }
    // Recreates the page around its rows; the rows stay (by their place in
    // the list) and are filled again from the state, so they fade in and
    // their placeholders cross-fade once, and a switch moves to its value;
    // the list keeps its scroll position.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;

    // Fills again the one row whose record came or changed.
    void updateRow(int i);
    // How many times a row made its texts (when built, and when its record
    // or the palette changed since): once per row and record as a listing
    // fills the tab.
    int rowFills() const { return rowFills_; }
    void countRowFill() { ++rowFills_; }

    // Right click on a row: the "Delete this extension?" message.
    void confirmDelete(const std::string& uuid);
    // A click on a row: the details page; the tab lists again when it closes.
    void openDetails(const std::string& uuid, const ExtensionRecord& record);

private:
    std::shared_ptr<ExtensionUiState> state_;
    std::function<void()> refresh_;
    ui::KeptControls<ExtensionRow> rows_; // by place in the list
    Gtk::ScrolledWindow* scroll_ = nullptr;
    Gtk::Widget* column_ = nullptr;
    int rowFills_ = 0;
    // What the list was last built for.
    int builtCount_ = -1, builtWidth_ = -1;
    ColorMap builtPalette_;
};

} // namespace torvia
