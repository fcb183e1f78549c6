// SPDX-License-Identifier: GPL-3.0-or-later
// The photo page: one photo of the wallpaper search large, with its
// photographer and description, and "Apply Wallpaper", which downloads the
// full-size picture into "~/PexelWallpapers" and makes it the wallpaper.
#pragma once

#include "stores/wallpapers/ViewonlinewallState.hpp"

#include <gtkmm/box.h>
#include <nlohmann/json.hpp>

namespace torvia {

class Viewonlinewall : public Gtk::Box {
public:
    explicit Viewonlinewall(nlohmann::ordered_json photo);
    ~Viewonlinewall() override;

    ViewonlinewallState& state() { return state_; }
    void rebuild();

private:
    // Only the button's place follows the program-wide apply.
    void fillButton();
    // The picture beside its column in a window wide enough for both, above
    // it in a narrower one.
    void fitRow();

    ViewonlinewallState state_;
    Gtk::Box* button_ = nullptr;
    Gtk::Box* row_ = nullptr;
    Gtk::Widget* pictures_ = nullptr;
};

} // namespace torvia
