// SPDX-License-Identifier: GPL-3.0-or-later
// The package picker: the theme and icon folders found in a repository as
// buttons that choose them, and "Install", which copies the chosen ones
// into "~/.themes" or "~/.icons".
#pragma once

#include "stores/StoreWidgets.hpp"
#include "stores/repository/ThemeIcoInstState.hpp"
#include "ui/WidgetTimers.hpp"

#include <gtkmm/box.h>

#include <string>
#include <vector>

namespace torvia {

class ThemeIcoInst : public Gtk::Box {
public:
    ThemeIcoInst(std::vector<std::string> packages, bool forThemes, std::string home = {});
    ~ThemeIcoInst() override;

    ThemeIcoInstState& state() { return state_; }
    void rebuild();
    Task<void> installPressed();

    static constexpr const char* noticeText =
        "The following packages were found. This may not be the official way of installation. Proceed with "
        "caution!\nSelect theme packages to install.";

private:
    void rebuildNow();
    ThemeIcoInstState state_;
    ui::IdleRebuild idle_{*this, [this] { rebuildNow(); }};
    Liveness alive_;
};

} // namespace torvia
