// SPDX-License-Identifier: GPL-3.0-or-later
// The repository page: name, owner, counters, licence, dates, description
// and screenshots of one repository, with Install, "Clone Repo" and
// "Open Repo". Closing the page removes the clone its install made.
#pragma once

#include "stores/StoreContext.hpp"
#include "stores/StoreWidgets.hpp"
#include "stores/repository/ThemeicoInfoState.hpp"
#include "ui/WidgetTimers.hpp"

#include <gtkmm/box.h>

#include <memory>

namespace torvia {

class ThemeicoInfo : public Gtk::Box {
public:
    ThemeicoInfo(nlohmann::json repo, bool forThemes, StoreContext context = StoreContext::production());
    ~ThemeicoInfo() override;

    ThemeicoInfoState& state() { return *state_; }
    // Recreates the page from the state (at the next idle moment).
    void rebuild();

    // The menu's actions.
    Task<void> cloneRepo();
    void openRepo();

    static constexpr const char* cloningText = "Cloning in progress... Please wait.";

private:
    void rebuildNow();
    Gtk::Widget* header();
    Gtk::Widget* actions();
    Gtk::Widget* menuBody();
    Gtk::Widget* screenshotStrip();

    StoreContext context_;
    std::unique_ptr<ThemeicoInfoState> state_;
    ui::IdleRebuild idle_{*this, [this] { rebuildNow(); }};
    Liveness alive_;
};

} // namespace torvia
