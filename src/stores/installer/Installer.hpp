// SPDX-License-Identifier: GPL-3.0-or-later
// The local installer: a folder browser starting in the home folder that
// marks GTK themes and icon themes, can hide everything else, and copies a
// chosen theme into "~/.themes" or "~/.icons". Closing it reloads the theme
// inventory and calls onClose.
#pragma once

#include "stores/StoreWidgets.hpp"
#include "stores/installer/InstallerState.hpp"
#include "ui/Bin.hpp"
#include "ui/WidgetTimers.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace torvia {

class Installer : public Gtk::Box {
public:
    explicit Installer(std::function<void()> onClose, std::string home = {});
    ~Installer() override;

    InstallerState& state() { return state_; }
    void rebuild();
    // A tile: opens a plain folder, asks before installing a theme.
    void tap(size_t index);
    Task<void> installConfirmed(size_t index);
    // The close button.
    void closePressed();

    // Grid columns for a window width (width / 120, at least 1).
    static int columns(int windowWidth);

private:
    void rebuildNow();
    Gtk::Widget* topBar(int width);
    Gtk::Widget* grid(int width);

    std::function<void()> onClose_;
    InstallerState state_;
    ui::IdleRebuild idle_{*this, [this] { rebuildNow(); }};
    // Holds the page's content and tells when the page's width changes; the
    // content is laid out for givenWidth_ (0 before the page is in a window).
    ui::WidthWatch* watch_ = nullptr;
    int givenWidth_ = 0;
    Liveness alive_;
};

} // namespace torvia
