// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ControlStyles.hpp"

#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"

namespace torvia {

std::string ControlStyles::css(const AppThemeData& theme) {
    auto colour = [&theme](const std::string& key) {
        auto c = theme.colors.find(key);
        if (!c) c = ui::fallbackPalette().find(key);
        return ui::cssColor(c.value_or(0xFF000000));
    };
    std::string fg = colour("fg");
    std::string bg = colour("bg");
    std::string altbg = colour("altbg");
    std::string css;
    // The window's title bar in the palette, focused or not.
    css += "window > headerbar.titlebar, window > headerbar.titlebar:backdrop { background-color: " + bg +
           "; background-image: none; color: " + fg + "; }\n";
    css += "window > headerbar.titlebar windowcontrols > button { color: " + fg + "; }\n";
    // A plain text tooltip: a bubble in the palette (the styled tooltips
    // bring their own face, deeper inside the tooltip).
    css += "tooltip > box > label { background-color: " + altbg + "; color: " + fg +
           "; padding: 6px 10px; border-radius: 5px; }\n";
    // The tooltip's own frame: transparent, so only the bubble shows.
    css += "tooltip { background: transparent; border-radius: 5px; padding: 0; margin: 0;"
           " border: none; box-shadow: none; }\n";
    // Pop-up panels and the transient bar draw their own faces.
    css += "popover.torvia-popmenu > contents { background: transparent;"
           " border: none; box-shadow: none; padding: 0; border-radius: 10px; }\n";
    css += "popover.torvia-bar > contents { background: transparent;"
           " border: none; box-shadow: none; padding: 0; border-radius: 0; }\n";
    css += "popover.torvia-popmenu, popover.torvia-bar { background: transparent; box-shadow: none; }\n";
    css += "menubutton.torvia-popmenu-button > button { padding: 0; min-height: 0; min-width: 0;"
           " background: none; border: none; box-shadow: none; color: inherit; }\n";
    // The text box's field: no frame of its own.
    css += "entry.torvia-entry { background: transparent; border: none; box-shadow: none; outline: none;"
           " min-height: 0; color: " +
           fg + "; }\n";
    css += "entry.torvia-entry > text > selection { background-color: alpha(" + fg + ", 0.3); }\n";
    return css;
}

} // namespace torvia
