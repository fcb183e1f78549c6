// SPDX-License-Identifier: GPL-3.0-or-later
// The theme and icon store page: an app bar with the search box and either
// the quick searches (home view) or Back, Forward, Refresh and Home, and
// under it the home view's sections and the result list. Tapping a result
// or a suggestion opens the repository page.
#pragma once

#include "stores/StoreContext.hpp"
#include "stores/StoreWidgets.hpp"
#include "stores/themestore/ThemeIconInstallerState.hpp"
#include "ui/WidgetTimers.hpp"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <memory>
#include <string>

namespace Gtk {
class ScrolledWindow;
}

namespace torvia {

class GetTextBox;

class ThemeIconInstaller : public Gtk::Box {
public:
    // type: "Themes" or "Icons".
    explicit ThemeIconInstaller(std::string type, StoreContext context = StoreContext::production());
    ~ThemeIconInstaller() override;

    const std::string type;
    ThemeIconInstallerState& state() { return *state_; }
    GetTextBox* searchBox() const { return box_; }

    // Recreates the page below the search box from the state (at the next
    // idle moment, once for any number of changes).
    void rebuild();
    // Pushes the repository page for a record.
    void openRepository(const nlohmann::json& record);

private:
    void rebuildNow();
    Gtk::Widget* barTail();
    // The search box's width: a 3.5th of the window's.
    double searchWidth() const;
    Gtk::Widget* body();
    Gtk::Widget* resultArea(int height);
    Gtk::Widget* resultTile(const nlohmann::json& record);

    StoreContext context_;
    Glib::RefPtr<Gtk::EntryBuffer> txcont_;
    GetTextBox* box_ = nullptr;
    Gtk::Box* bar_ = nullptr;
    Gtk::Widget* tail_ = nullptr;
    Gtk::ScrolledWindow* scroll_ = nullptr;
    int builtFor_ = -1;       // the window width the body was laid out for
    int builtForHeight_ = -1; // and the window height
    std::unique_ptr<ThemeIconInstallerState> state_;
    ui::IdleRebuild idle_{*this, [this] { rebuildNow(); }};
    Liveness alive_;
};

} // namespace torvia
