// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up benchmark's probe (not part of the program), in two modes:
//   startup-probe bare     a plain gtkmm window with a label
//   startup-probe torvia   the program itself, as its main() starts it
// It prints "mark NAME [COUNT]" on the first frame after each step of the
// start-up became visible, beside whatever the program prints (its echo of
// every command), and stays open until its standard input closes, so the
// benchmark can read its resident memory at a time of its choice.
// Marks: "window" (the window's first frame), "splash", "main-window",
// "theme-rows" (the Theme tab shows its theme rows) and "album COUNT"
// (every picture tile of the wallpaper album holds its picture).
#include "app/TorviaApplication.hpp"
#include "theming/appearances/AppearancesWidgets.hpp"

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/label.h>

#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

void mark(const std::string& name, int count = -1) {
    if (count >= 0) std::printf("mark %s %d\n", name.c_str(), count);
    else std::printf("mark %s\n", name.c_str());
    std::fflush(stdout);
}

// The probe ends when the benchmark closes its standard input.
void quitWhenInputCloses(std::function<void()> quit) {
    auto* q = new std::function<void()>(std::move(quit));
    g_unix_fd_add(
        0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
            char buf[64];
            if (read(fd, buf, sizeof buf) > 0) return G_SOURCE_CONTINUE;
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        q);
}

bool shown(Gtk::Widget* w) { return w && w->get_mapped() && w->get_width() > 0 && w->get_height() > 0; }

// The first shown widget of that name below root.
Gtk::Widget* findShown(Gtk::Widget* root, const char* name) {
    if (!root) return nullptr;
    if (root->get_name() == name && shown(root)) return root;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* hit = findShown(c, name)) return hit;
    return nullptr;
}

// The album's tiles below root: how many, and how many hold their picture.
void countTiles(Gtk::Widget* root, int& tiles, int& pictures) {
    if (!root) return;
    if (auto* tile = dynamic_cast<torvia::AlbumTile*>(root); tile && shown(tile)) {
        ++tiles;
        if (tile->hasPicture()) ++pictures;
    }
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) countTiles(c, tiles, pictures);
}

// Looks at the window on every frame and marks each step once; the widget
// tree of these pages is small, so a walk per frame costs next to nothing.
void watch(Gtk::Window& win) {
    auto* seen = new std::set<std::string>();
    win.add_tick_callback([&win, seen](const Glib::RefPtr<Gdk::FrameClock>&) {
        auto once = [seen](const std::string& name, bool now, int count = -1) {
            if (now && seen->insert(name).second) mark(name, count);
        };
        once("window", true);
        once("splash", findShown(&win, "splash") != nullptr);
        once("main-window", findShown(&win, "main-window") != nullptr);
        once("theme-rows", findShown(&win, "themeRows") != nullptr);
        int tiles = 0, pictures = 0;
        countTiles(&win, tiles, pictures);
        // An empty album offers "Choose an Album" instead of tiles.
        once("album", (tiles > 0 && pictures == tiles) || findShown(&win, "chooseAlbum") != nullptr, tiles);
        return seen->count("album") == 0 || seen->count("theme-rows") == 0;
    });
}

} // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    if (!bare) {
        return torvia::runTorvia(argv[0], [](Gtk::Window& win) {
            quitWhenInputCloses([&win] { win.get_application()->quit(); });
            watch(win);
        });
    }
    auto app = Gtk::Application::create("io.github.torvia.StartupProbe", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app] {
        auto* win = new Gtk::ApplicationWindow(app);
        win->set_default_size(1100, 720);
        win->set_child(*Gtk::make_managed<Gtk::Label>("Torvia"));
        win->add_tick_callback([](const Glib::RefPtr<Gdk::FrameClock>&) {
            mark("window");
            return false;
        });
        quitWhenInputCloses([app] { app->quit(); });
        win->present();
    });
    char* args[] = {argv[0], nullptr};
    return app->run(1, args);
}
