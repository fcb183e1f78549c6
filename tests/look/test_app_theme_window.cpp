// SPDX-License-Identifier: GPL-3.0-or-later
// The app theme's provider on a real display: the window is drawn in the
// palette's "bg" and recolours when the palette changes.
#include "core/ThemeDt.hpp"
#include "support/MainLoop.hpp"
#include "support/Render.hpp"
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
    test::waitFor([&] { return win->get_mapped() && win->get_width() > 0; });
    test::pump(100);
    ASSERT_TRUE(win->get_mapped());
    const int cx = win->get_width() / 2, cy = win->get_height() / 2;
    EXPECT_EQ(test::render(*win).at(cx, cy), 0xFF353535u);

    // A new palette: the same provider reloaded recolours the window.
    ThemeDt::themeColors = ColorMap();
    ThemeDt::themeColors.set("bg", 0xFFF5F6F7);
    ThemeDt::themeColors.set("fg", 0xFF5C616C);
    ThemeDt::themeColors.set("sltbg", 0xFF5294E2);
    ThemeDt::generateTheme();
    AppTheme::apply();
    test::pump(100);
    EXPECT_EQ(test::render(*win).at(cx, cy), 0xFFF5F6F7u);

    win.reset();
    test::pump(50);
}

} // namespace
