// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up benchmark's probe (not part of the program): the program
// itself, as its main() starts it.
//   startup-probe
// It prints "mark NAME [COUNT]" on the first frame after each step of the
// start-up became visible, beside whatever the program prints (its echo of
// every command), and stays open until its standard input closes, so the
// benchmark can read its resident memory at a time of its choice.
// Marks: "window" (the window's first frame), "splash", "main-window",
// "theme-rows" (the Theme tab shows its theme rows) and "album COUNT"
// (every picture tile of the wallpaper album in view holds its picture).
// A line "trips N" on its standard input makes it go N times from the Theme
// tab to the Icons tab and back, as a user taps the tab buttons, each time
// once the tab shown has settled; after each return it prints
// "mark visit I KB": the I-th visit of the Theme tab settled with KB
// kilobytes resident. The baseline (bench-bare-window) is a program of its
// own.
#include "app/TorviaApplication.hpp"
#include "theming/appearances/AppearancesWidgets.hpp"

#include "ui/Buttons.hpp"

#include <gtkmm/application.h>

#include <glib-unix.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

void mark(const std::string& name, int count = -1) {
    if (count >= 0) std::printf("mark %s %d\n", name.c_str(), count);
    else std::printf("mark %s\n", name.c_str());
    std::fflush(stdout);
}

struct Input {
    std::function<void(const std::string&)> line;
    std::function<void()> quit;
    std::string buf;
};

// Each line of the standard input goes to `line`; the probe ends when the
// benchmark closes it.
void readInput(std::function<void(const std::string&)> line, std::function<void()> quit) {
    auto* in = new Input{std::move(line), std::move(quit), {}};
    g_unix_fd_add(
        0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
            auto* in = static_cast<Input*>(data);
            char buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                in->buf.append(buf, size_t(n));
                for (size_t at; (at = in->buf.find('\n')) != std::string::npos;) {
                    const std::string l = in->buf.substr(0, at);
                    in->buf.erase(0, at + 1);
                    in->line(l);
                }
                return G_SOURCE_CONTINUE;
            }
            in->quit();
            return G_SOURCE_REMOVE;
        },
        in);
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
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

// The album's tiles below root: how many, how many of them the user sees
// (those in or near the album's view; the others are decoded once scrolled
// to), and how many of those hold their picture.
void countTiles(Gtk::Widget* root, int& tiles, int& seen, int& pictures) {
    if (!root) return;
    if (auto* tile = dynamic_cast<torvia::AlbumTile*>(root); tile && shown(tile)) {
        ++tiles;
        if (tile->nearView()) {
            ++seen;
            if (tile->hasPicture()) ++pictures;
        }
    }
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) countTiles(c, tiles, seen, pictures);
}

// The Theme tab shows its rows and every album tile in view its picture.
bool themeSettled(Gtk::Widget* win) {
    if (!findShown(win, "themeRows")) return false;
    int tiles = 0, seen = 0, pictures = 0;
    countTiles(win, tiles, seen, pictures);
    return (seen > 0 && pictures == seen) || findShown(win, "chooseAlbum") != nullptr;
}

Gtk::Widget* findNamed(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name().raw() == name) return root;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* hit = findNamed(c, name)) return hit;
    return nullptr;
}

bool tap(Gtk::Widget* win, const std::string& tab) {
    auto* button = dynamic_cast<torvia::TabButton*>(findNamed(win, "tab-" + tab));
    if (button) button->click();
    return button != nullptr;
}

// Theme -> Icons -> Theme, n times, each step once the tab shown settled.
void roundTrips(Gtk::Window& win, int n) {
    struct Trip {
        int left;
        int visit = 0;
        bool toIcons = true; // the next tap
        bool waiting = false;
    };
    auto* t = new Trip{n};
    // Visit 0: the Theme tab as the start left it.
    std::printf("mark visit 0 %ld\n", residentKb());
    std::fflush(stdout);
    win.add_tick_callback([&win, t](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (!t->waiting) {
            if (!tap(&win, t->toIcons ? "Icons" : "Theme")) {
                mark("no-tab-button");
                delete t;
                return false;
            }
            t->waiting = true;
            return true;
        }
        if (t->toIcons) {
            // The icon grid (or its message when there is none) is drawn.
            if (!findShown(&win, "iconGrid") && !findShown(&win, "iconMessage")) return true;
            t->toIcons = false;
            t->waiting = false;
            return true;
        }
        if (!themeSettled(&win)) return true;
        std::printf("mark visit %d %ld\n", ++t->visit, residentKb());
        std::fflush(stdout);
        t->toIcons = true;
        t->waiting = false;
        if (--t->left > 0) return true;
        delete t;
        return false;
    });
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
        int tiles = 0, inView = 0, pictures = 0;
        countTiles(&win, tiles, inView, pictures);
        // An empty album offers "Choose an Album" instead of tiles.
        once("album", themeSettled(&win), tiles);
        return seen->count("album") == 0 || seen->count("theme-rows") == 0;
    });
}

} // namespace

int main(int, char** argv) {
    return torvia::runTorvia(argv[0], [](Gtk::Window& win) {
        readInput(
            [&win](const std::string& line) {
                int n = 0;
                if (line.rfind("trips ", 0) == 0 &&
                    std::from_chars(line.data() + 6, line.data() + line.size(), n).ec == std::errc())
                    roundTrips(win, n);
            },
            [&win] { win.get_application()->quit(); });
        watch(win);
    });
}
