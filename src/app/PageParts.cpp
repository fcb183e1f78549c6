/*
 * Supplies the start-up pages' drawing helpers, which take their colours from the theme palette
 * through color() and fall back to fixed values for keys the palette lacks. Colours are packed
 * with alpha in the top byte and red, green and blue below it. css() turns a colour into a CSS
 * rgba() string, and text() turns one into Pango attributes. refreshStyles() rebuilds one style
 * sheet from the palette and loads it into a single display-wide provider, so it can be called
 * again whenever the palette changes. button() and showInfo() build widgets on those classes and
 * labels.
 */
#include "app/PageParts.hpp"

#include "app/Motion.hpp"
#include "core/ThemeDt.hpp"

#include <gdkmm/display.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace torvia::pages {

namespace {

// Each known key has its own fixed value and every other key shares one; these are used only when
// the palette lacks the key.
Color fallback(const std::string& key) {
    if (key == "bg") return 0xFF1E1E2A;
    if (key == "fg") return 0xFFEDEDF2;
    if (key == "altbg") return 0xFF2A2A38;
    if (key == "altfg") return 0xFFCFCFE0;
    if (key == "sltbg") return 0xFF4A5AA8;
    if (key == "sltfg") return 0xFFFFFFFF;
    if (key == "rowSltBG") return 0xFF3A3A50;
    if (key == "rowSltLabel") return 0xFFFFFFFF;
    return 0xFF808080;
}

// Lightness times factor (at most 1), in HSL.
Color lighten(Color c, double factor) {
    // Converts to HSL, scales only the lightness and converts back, keeping hue, saturation and
    // alpha. A grey 0xFF404040 (l about 0.251) times 1.6 gives l about 0.402, which comes back as
    // 0xFF666666.
    double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    if (mx != mn) {
        double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r) h = std::fmod((g - b) / d + 6, 6);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h *= 60;
    }
    // Lightness is capped at 1, so a large factor gives white rather than overflowing.
    l = std::min(1.0, l * factor);
    double C = (1 - std::fabs(2 * l - 1)) * s, X = C * (1 - std::fabs(std::fmod(h / 60, 2) - 1)), m = l - C / 2;
    double rr = 0, gg = 0, bb = 0;
    if (h < 60) { rr = C; gg = X; } else if (h < 120) { rr = X; gg = C; } else if (h < 180) { gg = C; bb = X; }
    else if (h < 240) { gg = X; bb = C; } else if (h < 300) { rr = X; bb = C; } else { rr = C; bb = X; }
    auto to = [](double v) { return static_cast<Color>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (c & 0xFF000000u) | (to(rr + m) << 16) | (to(gg + m) << 8) | to(bb + m);
}

Glib::RefPtr<Gtk::CssProvider>& provider() {
    // One provider for the life of the program, created by the first refreshStyles() call.
    static Glib::RefPtr<Gtk::CssProvider> p;
    return p;
}

} // namespace

Color color(const std::string& key) {
    if (auto c = ThemeDt::themeColors.find(key)) return *c;
    return fallback(key);
}

std::string css(Color c, double opacity) {
    char buf[64];
    // Alpha is the colour's own alpha times opacity: 0xFF102030 at 0.5 gives rgba(16,32,48,0.500).
    double a = ((c >> 24) & 0xFF) / 255.0 * opacity;
    std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3f)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, a);
    return buf;
}

void refreshStyles() {
    auto display = Gdk::Display::get_default();
    // Without a default display, nothing is built or installed.
    if (!display) return;
    std::string bg = css(color("bg")), fg = css(color("fg")), altbg = css(color("altbg"));
    std::string sheet;
    sheet += ".torvia-page { background-color: " + bg + "; color: " + fg + "; }\n";
    sheet += ".torvia-card { background-color: " + altbg + "; border-radius: 10px; }\n";
    sheet += ".torvia-row { background-color: " + bg + "; border-radius: 10px; padding: 10px; }\n";
    sheet += ".torvia-side { background-color: " + css(color("bg"), 0.94) + "; }\n";
    sheet += ".torvia-line { background-color: " + css(color("fg"), 0.18) + "; }\n";
    sheet += ".torvia-dim { background-color: rgba(0,0,0,0.2); }\n";
    sheet += ".torvia-pending { background-color: " + css(color("fg"), 0.25) + "; border-radius: 10px; }\n";
    sheet += ".torvia-tile { border-radius: 10px; color: #10221a; min-width: 0; min-height: 0; padding: 0; border: none; box-shadow: none; }\n";
    sheet += ".torvia-tile.met { background-image: radial-gradient(circle 108px at top left, #BDF6C2, #405047); }\n";
    sheet += ".torvia-tile.missing { background-image: radial-gradient(circle 108px at top left, #F65E3D, #C10707); color: white; }\n";
    sheet += ".torvia-tile.missing-ext { background-image: radial-gradient(circle 108px at top left, #F69D3D, #C10707); color: white; }\n";
    sheet += ".torvia-btn { background: " + css(lighten(color("bg"), 1.6)) + "; color: " + fg +
             "; border: 2px solid transparent; border-radius: 10px; padding: 8px; box-shadow: none; }\n";
    sheet += ".torvia-btn:hover { background: " + css(lighten(color("altbg"), 1.6)) + "; }\n";
    sheet += ".torvia-btn:active { background: " + css(lighten(color("sltbg"), 1.6)) + "; border-color: " + fg + "; }\n";
    sheet += ".torvia-icon-btn { background: " + altbg + "; color: " + fg +
             "; border-radius: 10px; padding: 10px; border: none; box-shadow: none; }\n";
    sheet += ".torvia-tab { border-radius: 8px; padding: 10px; border: 2px solid transparent; background: none; box-shadow: none; }\n";
    sheet += ".torvia-tab:hover { background-color: " + css(color("fg"), 0.1) + "; }\n";
    sheet += ".torvia-tab.selected { background-color: " + css(color("rowSltBG")) + "; }\n";
    sheet += ".torvia-dialog { background-color: " + altbg + "; color: " + fg + "; border: 1.2px solid " +
             css(color("fg"), 0.2) + "; border-radius: 10px; padding: 20px; }\n";
    auto& p = provider();
    // The provider is added to the display only once; later calls reload its sheet, so the new
    // rules replace the old ones instead of stacking providers.
    if (!p) {
        p = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_display(display, p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    p->load_from_data(sheet);
}

Gtk::Label* text(const std::string& s, const TextStyle& st) {
    auto* l = Gtk::make_managed<Gtk::Label>(s);
    PangoAttrList* attrs = pango_attr_list_new();
    // The size is absolute, in pixels times PANGO_SCALE, not in points.
    pango_attr_list_insert(attrs, pango_attr_size_new_absolute(static_cast<int>(st.size * PANGO_SCALE)));
    pango_attr_list_insert(attrs, pango_attr_weight_new(static_cast<PangoWeight>(st.weight)));
    Color c = color(st.color);
    // Pango channels are 16-bit; multiplying by 257 maps 255 to exactly 65535.
    pango_attr_list_insert(attrs, pango_attr_foreground_new(((c >> 16) & 0xFF) * 257, ((c >> 8) & 0xFF) * 257, (c & 0xFF) * 257));
    // Text alpha combines the style's opacity with the colour's own alpha, clamped to 0..1.
    // Opacity 0.5 on a fully opaque colour gives 32767.
    pango_attr_list_insert(attrs, pango_attr_foreground_alpha_new(
        static_cast<guint16>(std::clamp(st.opacity * ((c >> 24) & 0xFF) / 255.0, 0.0, 1.0) * 65535)));
    if (st.letterSpacing)
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(*st.letterSpacing * PANGO_SCALE)));
    gtk_label_set_attributes(l->gobj(), attrs);
    // The label keeps its own reference to the list, so this one is dropped.
    pango_attr_list_unref(attrs);
    if (st.center) l->set_justify(Gtk::Justification::CENTER);
    // Wrapping is turned on only for a positive width limit; the default -1 leaves the label
    // unwrapped.
    if (st.maxWidthChars > 0) {
        l->set_wrap(true);
        l->set_max_width_chars(st.maxWidthChars);
    }
    l->set_xalign(st.center ? 0.5f : 0.0f);
    return l;
}

Gtk::Button* button(const std::string& label, std::function<void()> onTap, double) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_child(*text(label));
    b->add_css_class("torvia-btn");
    // The label also serves as the widget name and the accessible name.
    b->set_name(label);
    setAccessibleName(*b, label);
    b->signal_clicked().connect(std::move(onTap));
    return b;
}

Gtk::Window* showInfo(Gtk::Widget& context, const std::string& message, const std::string& buttonLabel,
                      std::function<void(Gtk::Window&)> onButton, const std::string& name,
                      const std::string& title) {
    // The window has no owner: it is deleted on the idle after its close request, and the returned
    // pointer must not be used after that.
    auto* win = new Gtk::Window();
    win->set_name(name);
    win->set_title(title);
    win->set_modal(true);
    win->set_decorated(false);
    // The window is made transient only when context sits inside a Gtk::Window.
    if (auto* root = dynamic_cast<Gtk::Window*>(context.get_root())) win->set_transient_for(*root);
    win->set_default_size(480, 350);
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    panel->add_css_class("torvia-dialog");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    // The icon follows the title: Error and Warning get their own icons, and any other title gets
    // the information icon.
    icon->set_from_icon_name(title == "Error" ? "dialog-error-symbolic" : title == "Warning" ? "dialog-warning-symbolic" : "dialog-information-symbolic");
    icon->set_pixel_size(40);
    head->append(*icon);
    head->append(*text(title, {.size = 22, .weight = 500}));
    panel->append(*head);
    auto* body = text(message, {.size = 13, .maxWidthChars = 52});
    body->set_vexpand(true);
    body->set_valign(Gtk::Align::START);
    body->set_selectable(false);
    panel->append(*body);
    // The button hands the window to onButton and does not close the window itself.
    auto* btn = button(buttonLabel, [win, onButton] { onButton(*win); });
    btn->set_halign(Gtk::Align::END);
    panel->append(*btn);
    win->set_child(*panel);
    // Returning false lets the close proceed, and the handler runs before the default one. The
    // delete waits for idle so the window is not freed during its own signal.
    win->signal_close_request().connect([win] {
        Glib::signal_idle().connect_once([win] { delete win; });
        return false;
    }, false);
    win->present();
    return win;
}

} // namespace torvia::pages
