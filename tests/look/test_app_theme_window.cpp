// The app theme's provider on a real display: the window is drawn in the
// palette's "bg" and recolours when the palette changes.
#include "core/ThemeDt.hpp"
#include "ui/AppTheme.hpp"

#include <gtest/gtest.h>

#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace torvia;

// Fontconfig keeps a cache for the life of the process; under the leak
// checker of sanitized builds that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void iterate(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, false)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The pixel at (x, y) of the widget as drawn now, as 0xAARRGGBB.
Color pixelAt(Gtk::Widget& w, int x, int y) {
    const int width = w.get_width(), height = w.get_height();
    GdkPaintable* paintable = gtk_widget_paintable_new(w.gobj());
    GtkSnapshot* snap = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snap), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snap);
    GskRenderer* renderer = gtk_native_get_renderer(w.get_native()->gobj());
    graphene_rect_t rect = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* tex = gsk_renderer_render_texture(renderer, node, &rect);
    std::vector<guchar> data(size_t(width) * height * 4);
    gdk_texture_download(tex, data.data(), size_t(width) * 4);
    const guchar* p = &data[(size_t(y) * width + x) * 4]; // B, G, R, A (native-endian ARGB32)
    Color c = (Color(p[3]) << 24) | (Color(p[2]) << 16) | (Color(p[1]) << 8) | Color(p[0]);
    g_object_unref(tex);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
    return c;
}

TEST(AppThemeWindow, BackgroundFollowsThePalette) {
    ASSERT_TRUE(gtk_init_check());
    Gtk::init_gtkmm_internals();

    ThemeDt::initiateFallbackTheme();
    AppTheme::apply();
    EXPECT_EQ(AppTheme::appliedSerial(), ThemeDt::themeData.serial);

    auto win = std::make_unique<Gtk::Window>();
    win->set_default_size(200, 150);
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(200, 150);
    win->set_child(*box);
    win->present();
    for (int i = 0; i < 200 && !(win->get_mapped() && win->get_width() > 0); ++i) iterate(10);
    iterate(100);
    ASSERT_TRUE(win->get_mapped());
    const int cx = win->get_width() / 2, cy = win->get_height() / 2;
    EXPECT_EQ(pixelAt(*win, cx, cy), 0xFF353535u);

    // A new palette: the same provider reloaded recolours the window.
    ThemeDt::themeColors = ColorMap();
    ThemeDt::themeColors.set("bg", 0xFFF5F6F7);
    ThemeDt::themeColors.set("fg", 0xFF5C616C);
    ThemeDt::themeColors.set("sltbg", 0xFF5294E2);
    ThemeDt::generateTheme();
    AppTheme::apply();
    iterate(100);
    EXPECT_EQ(pixelAt(*win, cx, cy), 0xFFF5F6F7u);

    win.reset();
    iterate(50);
}

} // namespace
