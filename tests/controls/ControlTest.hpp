// Window-test helpers for the styled controls: the toolkit started once, a
// window to place a control in, the main loop pumped, and the control
// rendered to pixels.
#pragma once

#include "core/AppData.hpp"
#include "core/ThemeDt.hpp"
#include "ui/ControlStyles.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <cstdint>
#include <string>
#include <vector>

namespace torvia::test {

// Premultiplied-free pixels of a rendered control, 0xAARRGGBB.
struct Pixels {
    // Size comes from the downloaded texture; data holds width*height pixels row by row.
    int width = 0, height = 0;
    std::vector<std::uint32_t> data;
    // Row-major index y*width+x, so x must lie in [0,width) and y in [0,height).
    std::uint32_t at(int x, int y) const { return data[size_t(y) * width + x]; }
};

// Runs the default main context until ms milliseconds have passed on the monotonic clock, which
// counts microseconds (hence the factor 1000). Between drains it sleeps 1 ms, and a last drain
// after the deadline handles events queued near the end.
inline void pump(unsigned ms) {
    gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {}
        g_usleep(1000);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// Clearing first replaces the whole colour map, so no key from an earlier palette survives; every
// colour here is opaque 0xAARRGGBB.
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
    // The function-local flag makes gtk_init run once per process, even though each test suite
    // calls this from SetUpTestSuite.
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
    // Each test starts from the dark palette, an empty data object and d set to 300. It then gets
    // a fresh undecorated 600x400 window and a CSS provider built from the theme data, added at
    // application priority on the default display.
    void SetUp() override {
        setDarkPalette();
        AppData::DataFile = nlohmann::ordered_json::object();
        ThemeDt::d = 300;
        window = new Gtk::Window();
        window->set_default_size(600, 400);
        window->set_decorated(false);
        css = Gtk::CssProvider::create();
        css->load_from_data(ControlStyles::css(ThemeDt::themeData));
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // Removing the provider keeps providers from piling up across tests, and the 10 ms pump lets
    // the window's pending destruction run before the next test.
    void TearDown() override {
        Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), css);
        window->destroy();
        delete window;
        window = nullptr;
        pump(10);
    }
    // Places w alone in the window (at its natural size, top-left) and shows it.
    void show(Gtk::Widget* w) {
        // START alignment keeps the control at its natural size instead of stretching it to the
        // window.
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        box->set_halign(Gtk::Align::START);
        box->set_valign(Gtk::Align::START);
        box->append(*w);
        window->set_child(*box);
        window->present();
        // Waits up to 200 rounds of 5 ms (about one second) for the widget to be mapped with a
        // non-zero width, then 30 ms more for layout and drawing to settle.
        for (int i = 0; i < 200 && (!w->get_mapped() || w->get_width() == 0); ++i) pump(5);
        pump(30);
    }
    // Snapshots the widget's paintable at its current size into a render node, renders that with
    // the window's renderer into a texture and downloads it. When the snapshot yields no node, the
    // result is all-zero pixels of the widget's size.
    Pixels render(Gtk::Widget& w) {
        Pixels px;
        int width = w.get_width(), height = w.get_height();
        GdkPaintable* paintable = gtk_widget_paintable_new(w.gobj());
        GtkSnapshot* s = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, s, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(s);
        g_object_unref(paintable);
        if (!node) {
            px.width = width;
            px.height = height;
            px.data.assign(size_t(width) * height, 0u);
            return px;
        }
        GskRenderer* r = gtk_native_get_renderer(gtk_widget_get_native(w.gobj()));
        graphene_rect_t vp = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
        GdkTexture* tex = gsk_renderer_render_texture(r, node, &vp);
        gsk_render_node_unref(node);
        px.width = gdk_texture_get_width(tex);
        px.height = gdk_texture_get_height(tex);
        px.data.resize(size_t(px.width) * px.height);
        // The stride is width*4 bytes; the default download layout is premultiplied, so the loop
        // below divides it back out.
        gdk_texture_download(tex, reinterpret_cast<guchar*>(px.data.data()), size_t(px.width) * 4);
        // Setting TORVIA_DUMP_RENDER to a path also saves the texture there as a PNG for
        // inspection.
        if (const char* dump = g_getenv("TORVIA_DUMP_RENDER")) gdk_texture_save_to_png(tex, dump);
        g_object_unref(tex);
        // Undo the premultiplication.
        for (auto& p : px.data) {
            std::uint32_t a = p >> 24;
            // Alpha 0 is skipped to avoid dividing by zero, and 255 needs no change.
            if (a == 0 || a == 255) continue;
            // Rounded division by alpha, e.g. a=128 and stored 64 gives (16320+64)/128 = 128; the
            // min clamps results above 255.
            auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
            p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
        return px;
    }
    Gtk::Window* window = nullptr;
    Glib::RefPtr<Gtk::CssProvider> css;
};

// Colours equal within tol on each channel.
inline bool near(std::uint32_t a, std::uint32_t b, int tol = 3) {
    // Shifts 0, 8, 16 and 24 compare all four channels, alpha included; with tol 3, 0xFF101010 is
    // near 0xFF131313 but not near 0xFF141414.
    for (int s = 0; s < 32; s += 8) {
        int x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
        if (std::abs(x - y) > tol) return false;
    }
    return true;
}

inline std::string hex(std::uint32_t c) {
    char b[16];
    // Eight zero-padded uppercase digits, e.g. 0xFF00 gives "0000FF00".
    std::snprintf(b, sizeof b, "%08X", c);
    return b;
}

// The accessible label check of the toolkit's test API (empty when it matches).
inline std::string accessibleLabelMismatch(Gtk::Widget& w, const std::string& label) {
    // A null result means the label matches; otherwise the allocated actual value is freed, and an
    // empty one becomes "(unset)" so a mismatch is never returned as empty.
    char* v = gtk_test_accessible_check_property(GTK_ACCESSIBLE(w.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str());
    if (!v) return {};
    std::string out = v;
    g_free(v);
    return out.empty() ? "(unset)" : out;
}

// Depth-first search for a widget by name below root.
inline Gtk::Widget* findByName(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    // Pre-order search: root first, then children in order, returning the first match.
    if (std::string(root->get_name()) == name) return root;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* f = findByName(c, name)) return f;
    return nullptr;
}

template <typename T>
T* findType(Gtk::Widget* root) {
    if (!root) return nullptr;
    // dynamic_cast also matches subclasses of T, and root is tested before its children.
    if (auto* t = dynamic_cast<T*>(root)) return t;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* f = findType<T>(c)) return f;
    return nullptr;
}

} // namespace torvia::test
