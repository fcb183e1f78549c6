// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DynCss.hpp"

#include "ui/AppTheme.hpp"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <charconv>
#include <cstdio>
#include <map>

namespace torvia::ui {

// std::to_chars ignores the locale, so 0.5 at precision 2 gives "0.50" everywhere; the string is
// the characters up to r.ptr, with no terminator needed.
std::string cssNumber(double v, int precision) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    return std::string(buf, r.ptr);
}

std::string cssPx(double v) { return cssNumber(v, 2) + "px"; }

// The colour is read as alpha, red, green and blue from the high byte down. For example,
// 0x80FF0000 gives "rgba(255,0,0,0.5020)", the alpha being 128/255 to four places.
std::string cssColor(Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    return buf + cssNumber(((c >> 24) & 0xFF) / 255.0, 4) + ")";
}

// Rules are keyed by selector tail plus declarations, so equal requests share one class. A new
// rule is named by the count of rules before it (the first is "tvd0"), and the whole accumulated
// text is reloaded into the provider.
std::string DynCss::klass(const std::string& declarations, const std::string& selectorTail) {
    static std::map<std::string, std::string> rules; // key -> class name
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static std::string text;
    std::string key = selectorTail + "{" + declarations + "}";
    auto it = rules.find(key);
    if (it != rules.end()) return it->second;
    std::string name = "tvd" + std::to_string(rules.size());
    rules.emplace(key, name);
    text += "." + name + selectorTail + " {" + declarations + "}\n";
    auto display = Gdk::Display::get_default();
    // With no display yet, the rule waits in the text and is loaded with the next new rule once a
    // display exists.
    if (!display) return name;
    if (!provider) {
        provider = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_display(display, provider, AppTheme::controlPriority);
    }
    provider->load_from_data(text);
    return name;
}

} // namespace torvia::ui
