// SPDX-License-Identifier: GPL-3.0-or-later
// Icons in a palette colour and the buttons that show one: the styled icon
// button of the pages (a GetButtons) and a flat toolkit button. An icon
// button's tooltip is its accessible name.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include <functional>
#include <optional>
#include <string>

namespace torvia::ui {

// A symbolic icon drawn in the palette colour of key, size pixels high
// (its own size when size is not above 0).
Gtk::Image* paletteIcon(const std::string& icon, int size, const std::string& key = "fg");

// How a styled icon button looks.
struct IconButtonLook {
    int size = 20;
    // The tooltip as the styled bubble (WidsManager::getTooltip), the button
    // centred in it; else the toolkit's tooltip on the button itself.
    bool bubble = true;
    bool rounded = false;
    // Lightens on hover by this factor.
    std::optional<double> lighten;
    bool border = false;
};

// A styled button (GetButtons) showing a palette "fg" icon, named name (where
// tests find it), with tooltip as its tooltip and accessible name. The
// bubble look returns the bubble's holder, which holds the button.
Gtk::Widget* iconButton(const std::string& icon, const std::string& tooltip, const std::string& name,
                        std::function<void()> onTap, IconButtonLook look = {});

// A flat toolkit button showing a palette "fg" icon; name is its tooltip and
// its accessible label.
Gtk::Button* flatIconButton(const std::string& icon, const std::string& name, int pixelSize = 20);

} // namespace torvia::ui
