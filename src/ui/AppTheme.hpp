// SPDX-License-Identifier: GPL-3.0-or-later
// The app theme as one CSS provider on the default display: the window's
// colours and text styles from ThemeDt::themeData, followed by the styled
// controls' CSS. apply() reloads it, so the whole window recolours.
//
// Every provider of the app sits above the user's ~/.config/gtk-4.0/gtk.css
// (GTK_STYLE_PROVIDER_PRIORITY_USER, 800), which holds the applied GTK 4
// theme: under the palette a reset of every property and the toolkit's
// built-in stylesheet, so the window's look comes from the palette alone,
// whatever theme the user applied.
//
// Named colours defined for every stylesheet of the app:
//   torvia_bg, torvia_fg, torvia_altbg, torvia_altfg, torvia_sltbg,
//   torvia_sltfg, torvia_rowSltBG, torvia_rowSltLabel (the palette) and
//   torvia_primary, torvia_on_primary, torvia_secondary, torvia_on_secondary,
//   torvia_error, torvia_on_error, torvia_surface, torvia_on_surface.
// Text style classes: headline-large, headline-medium, headline-small,
//   body-large, body-medium, body-small, display-small, label-large,
//   label-medium.
#pragma once

#include "core/ThemeDt.hpp"

#include <string>

namespace torvia {

class AppTheme {
public:
    // Style provider priorities, lowest first.
    static constexpr unsigned resetPriority = 810;   // every property back to its initial value
    static constexpr unsigned builtInPriority = 811; // the toolkit's built-in stylesheet
    static constexpr unsigned palettePriority = 820; // this provider
    static constexpr unsigned controlPriority = 825; // the controls' own rules (ui::DynCss)
    static constexpr unsigned pagePriority = 826;    // a page's own provider

    // The provider's whole text for a theme (no display needed).
    static std::string css(const AppThemeData& theme);
    // The window's own part, without the controls' CSS.
    static std::string baseCss(const AppThemeData& theme);
    // A colour in CSS: "#rrggbb", or "rgba(r, g, b, a)" when not opaque or
    // when opacity is below 1.
    static std::string cssColor(Color c, double opacity = 1.0);

    // Installs (first call) or reloads the provider from ThemeDt::themeData
    // when the theme changed since, and keeps the layers under it in place.
    // The main window's refresh runs it, so every apply recolours the whole
    // window. Needs a default display.
    static void apply();
    // The serial of the theme the provider was last built from (0: never).
    static unsigned appliedSerial();
};

} // namespace torvia
