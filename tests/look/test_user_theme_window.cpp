// SPDX-License-Identifier: GPL-3.0-or-later
// A GTK 4 theme applied by the user (Materia-light's gtk-4.0, copied into
// ~/.config/gtk-4.0 the way the program applies it) leaves Torvia's own
// window in its palette: the title bar, a text box and a menu are drawn pixel
// for pixel as in a home without it. GTK reads that file once at start, so
// each home is drawn by its own run of own-look-probe (run under Xvfb).
#include "core/ThemeDt.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace torvia;

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px; // 0xAARRGGBB
    std::uint32_t at(int x, int y) const { return px[size_t(y) * width + x]; }
};

Picture load(const std::string& file) {
    Picture p;
    GError* err = nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(file.c_str(), &err);
    if (!pb) {
        ADD_FAILURE() << file << ": " << (err ? err->message : "unreadable");
        g_clear_error(&err);
        return p;
    }
    p.width = gdk_pixbuf_get_width(pb);
    p.height = gdk_pixbuf_get_height(pb);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* d = gdk_pixbuf_read_pixels(pb);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const guchar* q = d + size_t(y) * stride + size_t(x) * n;
            std::uint32_t a = n == 4 ? q[3] : 255;
            p.px.push_back(a << 24 | std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2]);
        }
    g_object_unref(pb);
    return p;
}

// What one run of the probe drew.
struct Drawn {
    Picture window, titlebar, textbox, menu, plain;
    std::map<std::string, Rect> regions;
};

Drawn draw(const test::TempHome& home) {
    Drawn d;
    const char* probe = g_getenv("TORVIA_OWN_LOOK_PROBE");
    if (!probe) {
        ADD_FAILURE() << "TORVIA_OWN_LOOK_PROBE is not set";
        return d;
    }
    const std::string out = home.at("drawn");
    g_mkdir_with_parents(out.c_str(), 0755);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", home.path().c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", home.at(".config").c_str(), TRUE);
    const char* argv[] = {probe, out.c_str(), nullptr};
    gchar* printed = nullptr;
    gint status = -1;
    GError* err = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr, nullptr, &printed,
                                  nullptr, &status, &err);
    g_strfreev(env);
    EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << (err ? err->message : "") << printed;
    g_clear_error(&err);
    g_free(printed);
    d.window = load(out + "/app-window.png");
    d.titlebar = load(out + "/app-titlebar.png");
    d.textbox = load(out + "/app-textbox.png");
    d.menu = load(out + "/app-menu.png");
    d.plain = load(out + "/plain-titlebar.png");
    std::ifstream in(out + "/regions.txt");
    std::string name;
    Rect r;
    while (in >> name >> r.x >> r.y >> r.w >> r.h) d.regions[name] = r;
    return d;
}

std::string hex(std::uint32_t c) {
    char b[16];
    g_snprintf(b, sizeof b, "%08x", c);
    return b;
}

// Every channel within 4 of the other's (the frosted panel's tint varies
// by a step or two).
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 4 || d < -4) return false;
    }
    return true;
}

// Pixels of two pictures that differ inside a region (all of it when empty);
// pictures of different sizes differ everywhere.
int differing(const Picture& a, const Picture& b, Rect r = {}) {
    if (a.width != b.width || a.height != b.height) return std::max(a.width * a.height, b.width * b.height);
    if (r.w == 0) r = {0, 0, a.width, a.height};
    int n = 0;
    for (int y = r.y; y < r.y + r.h && y < a.height; ++y)
        for (int x = r.x; x < r.x + r.w && x < a.width; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(OwnLook, AnAppliedGtk4ThemeLeavesTheWindowInItsPalette) {
    const std::string source = "/usr/share/themes/Materia-light";
    ASSERT_TRUE(g_file_test((source + "/gtk-4.0/gtk.css").c_str(), G_FILE_TEST_IS_REGULAR))
        << "materia-gtk-theme (tools/packages.txt) is not installed";
    test::TempHome plain, themed;
    // The theme copied into the temporary home, then applied as the Theme tab
    // applies a GTK 4 theme.
    const std::string themes = themed.at(".themes");
    g_mkdir_with_parents(themes.c_str(), 0755);
    const char* cp[] = {"cp", "-r", "--", source.c_str(), themes.c_str(), nullptr};
    gint status = -1;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(cp), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                             nullptr, &status, nullptr) &&
                g_spawn_check_wait_status(status, nullptr));
    runUntilDone(ThemeDt::setGTK4Isolate(themed.at(".themes/Materia-light"), themed.path()));
    ASSERT_TRUE(themed.exists(".config/gtk-4.0/gtk.css"));
    ASSERT_TRUE(themed.exists(".config/gtk-4.0/theme-info.json"));

    const Drawn before = draw(plain), after = draw(themed);
    ASSERT_FALSE(before.window.px.empty());
    ASSERT_FALSE(after.window.px.empty());
    ASSERT_FALSE(after.menu.px.empty());
    ASSERT_EQ(after.regions.count("entry"), 1u);

    // The file is in effect: a window without the app's look takes the
    // theme's title bar.
    EXPECT_GT(differing(before.plain, after.plain), 0)
        << "the applied theme changed nothing, so this test shows nothing";

    // Torvia's window and its menu are drawn exactly as without the theme.
    EXPECT_EQ(differing(before.window, after.window), 0);
    EXPECT_EQ(differing(before.menu, after.menu), 0);

    // And in the palette's colours (the fallback palette: "bg" 353535).
    const Picture& bar = after.titlebar;
    ASSERT_GT(bar.height, 10);
    EXPECT_EQ(hex(bar.at(bar.width / 4, bar.height / 2)), "ff353535") << "title bar";
    // The text box's field draws nothing of its own over the frosted panel:
    // no fill, frame or underline.
    const Rect field = after.regions.at("entry");
    const Picture& box = after.textbox;
    ASSERT_GT(field.w, 20);
    ASSERT_LE(field.x + field.w, box.width);
    ASSERT_LE(field.y + field.h, box.height);
    // (The field starts at the panel's rounded frame: 4 pixels of it left out.)
    const std::uint32_t panel = box.at(field.x + field.w / 2, field.y + field.h / 2);
    int other = 0;
    for (int y = field.y; y < field.y + field.h; ++y)
        for (int x = field.x + 4; x < field.x + field.w - 4; ++x) other += !near(box.at(x, y), panel);
    EXPECT_EQ(other, 0) << "the field is not one colour (" << hex(panel) << ")";
}

} // namespace
