// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up benchmark's baseline: a bare gtkmm window with a label, linked
// with gtkmm only. Prints "mark window" on its first frame and stays open
// until its standard input closes.
#include <cstdio>
#include <glib-unix.h>
#include <gtkmm.h>
#include <unistd.h>

int main() {
    auto app = Gtk::Application::create("io.github.torvia.BareWindow", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app] {
        auto* win = new Gtk::ApplicationWindow(app);
        win->set_default_size(1100, 720);
        win->set_child(*Gtk::make_managed<Gtk::Label>("Torvia"));
        win->add_tick_callback(
            [](const Glib::RefPtr<Gdk::FrameClock>&) { return std::puts("mark window"), std::fflush(stdout), false; });
        g_unix_fd_add(
            0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
            [](gint fd, GIOCondition, gpointer a) -> gboolean {
                char buf[64];
                if (read(fd, buf, sizeof buf) > 0) return G_SOURCE_CONTINUE;
                static_cast<Gtk::Application*>(a)->quit();
                return G_SOURCE_REMOVE;
            },
            app.get());
        win->present();
    });
    return app->run();
}
