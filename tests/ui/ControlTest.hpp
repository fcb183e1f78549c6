// SPDX-License-Identifier: GPL-3.0-or-later
// Window-test helpers for the styled controls: the toolkit started once, a
// window to place a control in, the main loop pumped, and the control
// rendered to pixels.
#pragma once

#include "core/AppData.hpp"
#include "core/ThemeDt.hpp"
#include "support/MainLoop.hpp"
#include "support/Render.hpp"
#include "ui/AppTheme.hpp"
#include "ui/ControlStyles.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <cstdint>
#include <string>
#include <vector>

namespace torvia::test {

inline void setDarkPalette() {
    ColorMap& p = ThemeDt::themeColors;
    p.clear();
    p.set("bg", 0xFF353535);
    p.set("fg", 0xFFFFFFFF);
    p.set("altbg", 0xFF595757);
    p.set("altfg", 0xFFDCDCDC);
    p.set("sltbg", 0xFF565656);
    p.set("sltfg", 0xFFFFFFFF);
    p.set("rowSltBG", 0xFF727272);
    p.set("rowSltLabel", 0xFFE3EEFF);
}

inline void setLightPalette() {
    ColorMap& p = ThemeDt::themeColors;
    p.clear();
    p.set("bg", 0xFFF6F5F4);
    p.set("fg", 0xFF2E3436);
    p.set("altbg", 0xFFDEDDDA);
    p.set("altfg", 0xFF5E5C64);
    p.set("sltbg", 0xFFC0BFBC);
    p.set("sltfg", 0xFF000000);
    p.set("rowSltBG", 0xFF3584E4);
    p.set("rowSltLabel", 0xFFFFFFFF);
}

// Starts GTK and gtkmm once per test program.
inline void startGtkOnce() {
    static bool started = false;
    if (!started) {
        gtk_init();
        Gtk::init_gtkmm_internals();
        started = true;
    }
}

class ControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startGtkOnce(); }
    void SetUp() override {
        setDarkPalette();
        AppData::DataFile = nlohmann::ordered_json::object();
        ThemeDt::d = 300;
        window = new Gtk::Window();
        window->set_default_size(600, 400);
        window->set_decorated(false);
        css = Gtk::CssProvider::create();
        css->load_from_data(ControlStyles::css(ThemeDt::themeData));
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css, AppTheme::palettePriority);
    }
    void TearDown() override {
        Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), css);
        window->destroy();
        delete window;
        window = nullptr;
        pump(10);
    }
    // Places w alone in the window (at its natural size, top-left) and shows it.
    void show(Gtk::Widget* w) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        box->set_halign(Gtk::Align::START);
        box->set_valign(Gtk::Align::START);
        box->append(*w);
        window->set_child(*box);
        window->present();
        for (int i = 0; i < 200 && (!w->get_mapped() || w->get_width() == 0); ++i) pump(5);
        pump(30);
    }
    // The control drawn to pixels (saved as a PNG where TORVIA_DUMP_RENDER
    // names a file).
    Pixels render(Gtk::Widget& w) {
        const char* dump = g_getenv("TORVIA_DUMP_RENDER");
        return test::render(w, dump ? dump : "");
    }
    Gtk::Window* window = nullptr;
    Glib::RefPtr<Gtk::CssProvider> css;
};

// Colours equal within tol on each channel.
inline bool near(std::uint32_t a, std::uint32_t b, int tol = 3) {
    for (int s = 0; s < 32; s += 8) {
        int x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
        if (std::abs(x - y) > tol) return false;
    }
    return true;
}

inline std::string hex(std::uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", c);
    return b;
}

// The accessible label check of the toolkit's test API (empty when it matches).
inline std::string accessibleLabelMismatch(Gtk::Widget& w, const std::string& label) {
    char* v =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(w.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str());
    if (!v) return {};
    std::string out = v;
    g_free(v);
    return out.empty() ? "(unset)" : out;
}

// Depth-first search for a widget by name below root.
inline Gtk::Widget* findByName(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (std::string(root->get_name()) == name) return root;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* f = findByName(c, name)) return f;
    return nullptr;
}

template <typename T>
T* findType(Gtk::Widget* root) {
    if (!root) return nullptr;
    if (auto* t = dynamic_cast<T*>(root)) return t;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* f = findType<T>(c)) return f;
    return nullptr;
}

} // namespace torvia::test
