// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppTheme.hpp"

#include "ui/ControlStyles.hpp"
#include "ui/DynCss.hpp"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace torvia {

namespace {

// Only the lowest of the app's priorities is checked; the others in the header are larger.
static_assert(AppTheme::resetPriority > GTK_STYLE_PROVIDER_PRIORITY_USER,
              "the app's look must sit above the user's ~/.config/gtk-4.0/gtk.css");

// Function-local static: empty until apply() first creates it, then shared by every later call.
Glib::RefPtr<Gtk::CssProvider>& provider() {
    static Glib::RefPtr<Gtk::CssProvider> p;
    return p;
}

// Under the palette: every property of every node set back to its initial
// (or inherited) value, then the toolkit's built-in stylesheet, both above
// the user's file. So whatever ~/.config/gtk-4.0/gtk.css or the desktop's
// GTK theme styles, the window is drawn from the built-in look and the
// palette alone.
struct BaseLayer {
    // Both providers are added to the display once; variant records which resource builtIn last
    // loaded.
    Glib::RefPtr<Gtk::CssProvider> reset, builtIn;
    std::string variant;
};

BaseLayer& baseLayer() {
    static BaseLayer b;
    return b;
}

void printParsingErrors(const Glib::RefPtr<Gtk::CssProvider>& p, const std::string& what) {
    p->signal_parsing_error().connect([what](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& e) {
        std::cout << what << ": " << (section ? std::string(section->to_string()) : std::string()) << ": " << e.what()
                  << std::endl;
    });
}

// The toolkit's own stylesheet in the variant it would pick for Adwaita.
std::string builtInStylesheet(const Glib::RefPtr<Gtk::Settings>& settings) {
    // Without settings the light variant is chosen.
    const bool dark = settings && settings->property_gtk_application_prefer_dark_theme().get_value();
    return dark ? "/org/gtk/libgtk/theme/Default/Default-dark.css" : "/org/gtk/libgtk/theme/Default/Default-light.css";
}

void installBaseLayer(const Glib::RefPtr<Gdk::Display>& display) {
    auto settings = Gtk::Settings::get_for_display(display);
    // The desktop's theme name would make the toolkit load (and restyle the
    // window with) the theme just applied; the layer above hides it anyway,
    // so the name stays on the built-in theme and nothing is parsed for it.
    if (settings && settings->property_gtk_theme_name().get_value() != "Adwaita")
        settings->property_gtk_theme_name() = "Adwaita";
    auto& b = baseLayer();
    // The reset text does not depend on the theme, so it is loaded a single time.
    if (!b.reset) {
        b.reset = Gtk::CssProvider::create();
        printParsingErrors(b.reset, "App theme CSS (reset)");
        b.reset->load_from_data("* { all: unset; }\n");
        Gtk::StyleContext::add_provider_for_display(display, b.reset, AppTheme::resetPriority);
    }
    const std::string variant = builtInStylesheet(settings);
    // Same variant as loaded: nothing is reparsed, so repeated apply() calls cost little unless
    // the dark preference changed.
    if (b.builtIn && b.variant == variant) return;
    if (!b.builtIn) {
        b.builtIn = Gtk::CssProvider::create();
        printParsingErrors(b.builtIn, "App theme CSS (built-in)");
        Gtk::StyleContext::add_provider_for_display(display, b.builtIn, AppTheme::builtInPriority);
    }
    // Loading replaces the provider's previous stylesheet while the provider keeps its place and
    // priority on the display.
    b.builtIn->load_from_resource(variant);
    b.variant = variant;
}

unsigned& serialBuilt() {
    // Zero until the first build; appliedSerial() reports it.
    static unsigned s = 0;
    return s;
}

std::string num(double v, int precision) { return ui::cssNumber(v, precision); }

// A key missing from the palette takes the fallback.
Color colorOr(const ColorMap& m, const char* key, Color fallback) { return m.find(key).value_or(fallback); }

} // namespace

std::string AppTheme::cssColor(Color c, double opacity) {
    // The top byte is alpha, then red, green, blue; e.g. 0x80102030 gives a 128, r 16, g 32, b 48.
    const unsigned a = (c >> 24) & 0xFF, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    char buf[64];
    // Example: 0xFF102030 at opacity 1 gives "#102030"; at opacity 0.2 it takes the rgba branch
    // with alpha 255/255 × 0.2.
    if (a == 255 && opacity >= 1.0) {
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
    } else {
        std::snprintf(buf, sizeof buf, "rgba(%u, %u, %u, ", r, g, b);
        // The buffer holds only the "rgba(r, g, b, " prefix; the alpha is appended as text from
        // cssNumber with precision 3.
        return buf + num((a / 255.0) * opacity, 3) + ")";
    }
    return buf;
}

std::string AppTheme::baseCss(const AppThemeData& theme) {
    const ColorMap& m = theme.colors;
    const Color bg = colorOr(m, "bg", 0xFF353535);
    const Color fg = colorOr(m, "fg", 0xFFFFFFFF);
    const Color altbg = colorOr(m, "altbg", 0xFF595757);
    const Color altfg = colorOr(m, "altfg", 0xFFDCDCDC);
    const Color sltbg = colorOr(m, "sltbg", 0xFF565656);
    // sltfg falls back to the resolved altfg, not to a fixed colour.
    const Color sltfg = colorOr(m, "sltfg", altfg);
    const Color rowSltBG = colorOr(m, "rowSltBG", 0xFF727272);
    const Color rowSltLabel = colorOr(m, "rowSltLabel", 0xFFE3EEFF);
    const double s = theme.textScale;

    std::ostringstream o;
    // Each line reads "@define-color torvia_<name> <css colour>;", which later stylesheets can
    // refer to by name.
    auto def = [&](const char* name, Color c) { o << "@define-color torvia_" << name << " " << cssColor(c) << ";\n"; };
    def("bg", bg);
    def("fg", fg);
    def("altbg", altbg);
    def("altfg", altfg);
    def("sltbg", sltbg);
    def("sltfg", sltfg);
    def("rowSltBG", rowSltBG);
    def("rowSltLabel", rowSltLabel);
    // Colour scheme (light brightness).
    def("primary", altbg);
    def("on_primary", altfg);
    def("secondary", rowSltBG);
    def("on_secondary", rowSltLabel);
    def("error", 0xFFC62828);
    def("on_error", 0xFFFFCDD2);
    def("surface", altbg);
    def("on_surface", altfg);
    o << "\n";

    // Page background and default text (the body medium style).
    o << "window, window.background {\n"
      << "  background-color: " << cssColor(bg) << ";\n"
      << "  color: " << cssColor(fg) << ";\n"
      << "  font-size: " << ui::cssPx(30.0 / 1.3 / 1.6 * s) << ";\n"
      << "  font-weight: 300;\n"
      << "}\n";
    // Selected text is tinted with altfg at 20% opacity.
    o << "text selection, label selection, entry selection, textview text selection {\n"
      << "  background-color: " << cssColor(altfg, 0.2) << ";\n"
      << "}\n";
    o << "button.text-button {\n"
      << "  min-width: 88px;\n"
      << "  min-height: 36px;\n"
      << "}\n";

    struct Style {
        const char* cls;
        double size;
        int weight;
        Color color;
        double lineHeight;
    };
    // Sizes step down from 30 by factors of 1.3 and 1.6; e.g. body-large is 30 / 1.6 = 18.75 and
    // label-large 30 / 2.56 ≈ 11.72, each times textScale.
    const Style styles[] = {
        {"headline-large", 30.0, 700, fg, 0},
        {"headline-medium", 30.0 / 1.3, 600, fg, 0},
        {"headline-small", 30.0 / 1.3 / 1.3, 600, fg, 0},
        {"body-large", 30.0 / 1.6, 400, fg, 0},
        {"body-medium", 30.0 / 1.3 / 1.6, 300, fg, 0},
        {"body-small", 30.0 / 1.3 / 1.3 / 1.6, 300, fg, 0.96},
        {"display-small", 30.0 / 1.3 / 1.6 / 1.6, 300, fg, 0},
        {"label-large", 30.0 / 1.6 / 1.6, 300, rowSltLabel, 0},
        {"label-medium", 30.0 / 1.3 / 1.6 / 1.6, 300, fg, 0},
    };
    for (const auto& st : styles) {
        o << "." << st.cls << " {\n"
          << "  font-size: " << ui::cssPx(st.size * s) << ";\n"
          << "  font-weight: " << st.weight << ";\n"
          << "  color: " << cssColor(st.color) << ";\n";
        // A lineHeight of 0 means no line-height rule; only body-small sets one.
        if (st.lineHeight > 0) o << "  line-height: " << num(st.lineHeight, 2) << ";\n";
        o << "}\n";
    }
    return o.str();
}

// The controls' rules come after the base text, so at equal specificity they win within this
// provider.
std::string AppTheme::css(const AppThemeData& theme) { return baseCss(theme) + "\n" + ControlStyles::css(theme); }

void AppTheme::apply() {
    auto display = Gdk::Display::get_default();
    // Without a display nothing is installed and the built serial stays as it was.
    if (!display) return;
    // The base layer is checked on every call, so a change of dark preference swaps the built-in
    // variant even when the palette serial has not moved.
    installBaseLayer(display);
    auto& p = provider();
    // A provider already built from the current theme serial is not reparsed.
    if (p && serialBuilt() == ThemeDt::themeData.serial) return;
    if (!p) {
        p = Gtk::CssProvider::create();
        printParsingErrors(p, "App theme CSS");
        Gtk::StyleContext::add_provider_for_display(display, p, palettePriority);
    }
    // The whole text of the single provider is replaced, so every widget on the display restyles
    // from it.
    p->load_from_data(css(ThemeDt::themeData));
    serialBuilt() = ThemeDt::themeData.serial;
}

unsigned AppTheme::appliedSerial() { return serialBuilt(); }

} // namespace torvia
