// SPDX-License-Identifier: GPL-3.0-or-later
// Draws Torvia's own controls in the dark fallback palette, the way the
// program installs its look: the program's window with its title bar, a text box
// and an opened menu, and saves them as pictures for
// test_user_theme_window.cpp. Run it with HOME and XDG_CONFIG_HOME pointing
// at a temporary home, which may hold an applied GTK 4 theme in
// ~/.config/gtk-4.0 (GTK reads it once, when it starts).
//
//   own-look-probe OUT_DIR
//
// OUT_DIR receives app-window.png (the whole window), app-titlebar.png,
// app-textbox.png, app-menu.png (the opened menu), plain-titlebar.png and
// regions.txt ("entry x y width height": the text field in the text box).
// The plain title bar is the same kind of window's on a second connection to
// the display, where the app's providers are not installed: what the user's
// file does to a window that is not guarded against it.
#include "app/TorviaApplication.hpp"
#include "core/ThemeDt.hpp"
#include "support/MainLoop.hpp"
#include "support/Render.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidsManager.hpp"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include <fstream>
#include <iostream>
#include <string>

using namespace torvia;

namespace {

// The window's title bar.
GtkWidget* titleBar(GtkWidget* window) { return gtk_window_get_titlebar(GTK_WINDOW(window)); }

bool region(std::ostream& out, const char* name, GtkWidget* w, GtkWidget* in) {
    graphene_rect_t r;
    if (!w || !gtk_widget_compute_bounds(w, in, &r)) {
        std::cerr << "own-look-probe: no " << name << std::endl;
        return false;
    }
    out << name << " " << int(r.origin.x) << " " << int(r.origin.y) << " " << int(r.size.width) << " "
        << int(r.size.height) << "\n";
    return true;
}

bool shown(GtkWidget* w) {
    return test::waitFor([&] { return gtk_widget_get_mapped(w) && gtk_widget_get_width(w) > 0; }, 20000);
}

bool shown(Gtk::Widget& w) { return shown(w.gobj()); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: own-look-probe OUT_DIR" << std::endl;
        return 2;
    }
    const std::string out = argv[1];
    if (!gtk_init_check()) {
        std::cerr << "own-look-probe: no display" << std::endl;
        return 2;
    }
    Gtk::init_gtkmm_internals();
    ThemeDt::d = 0; // no animations: the pictures show the settled controls
    ThemeDt::initiateFallbackTheme();
    AppTheme::apply();

    std::ofstream regions(out + "/regions.txt");
    bool ok = true;

    auto* win = new Gtk::Window();
    dressHostWindow(*win);
    win->set_default_size(480, 260);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 20);
    column->set_margin(20);
    auto* box = Gtk::make_managed<GetTextBox>(TextBoxOptions{.width = 300.0, .height = 60.0});
    column->append(*box);
    auto* menu = Gtk::make_managed<GetPopMenuButton>(WidsManager::getText("Menu entry"), WidsManager::getText("More"));
    menu->set_halign(Gtk::Align::START);
    column->append(*menu);
    win->set_child(*column);
    win->present();
    ok = shown(*win) && ok;
    // No text cursor: nothing in the picture depends on the time it is taken.
    menu->menuButton()->grab_focus();
    test::pump(200);
    ok = region(regions, "entry", GTK_WIDGET(box->entry()->gobj()), GTK_WIDGET(box->gobj())) && ok;
    test::render(*win, out + "/app-window.png");
    test::render(*box, out + "/app-textbox.png");
    if (GtkWidget* bar = titleBar(GTK_WIDGET(win->gobj()))) {
        test::render(*Glib::wrap(bar), out + "/app-titlebar.png");
    } else {
        std::cerr << "own-look-probe: no title bar" << std::endl;
        ok = false;
    }

    menu->open();
    Gtk::Popover* popover = menu->popover();
    if (shown(*popover)) {
        test::pump(200);
        test::render(*popover, out + "/app-menu.png");
    } else {
        std::cerr << "own-look-probe: the menu did not open" << std::endl;
        ok = false;
    }
    menu->close();

    // The same kind of window on a display connection without the app's look.
    GdkDisplay* second = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
    if (!second) {
        std::cerr << "own-look-probe: no second display connection" << std::endl;
        return 1;
    }
    GtkWidget* plain = gtk_window_new();
    gtk_window_set_display(GTK_WINDOW(plain), second);
    gtk_window_set_title(GTK_WINDOW(plain), "Torvia");
    GtkWidget* plainBar = gtk_header_bar_new();
    gtk_widget_add_css_class(plainBar, "default-decoration");
    gtk_window_set_titlebar(GTK_WINDOW(plain), plainBar);
    gtk_window_set_default_size(GTK_WINDOW(plain), 480, 260);
    gtk_window_present(GTK_WINDOW(plain));
    // Read through GTK itself: a C++ wrapper of this window would outlive it.
    ok = shown(plain) && ok;
    test::pump(200);
    test::render(*Glib::wrap(gtk_window_get_titlebar(GTK_WINDOW(plain))), out + "/plain-titlebar.png");

    gtk_window_destroy(GTK_WINDOW(plain));
    win->destroy();
    delete win;
    test::pump(50);
    return ok ? 0 : 1;
}
