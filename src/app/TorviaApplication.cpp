// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TorviaApplication.hpp"

#include "app/MyApp.hpp"
#include "app/PageWiring.hpp"
#include "core/AppData.hpp"
#include "platform/Fonts.hpp"
#include "platform/Task.hpp"
#include "platform/Worker.hpp"
#include "ui/DialogLayer.hpp"
#include "ui/WidsManager.hpp"

#include "torvia_config.h"

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/headerbar.h>

#include <memory>

namespace torvia {

void dressHostWindow(Gtk::Window& win) {
    win.set_title("Torvia");
    win.set_default_size(1100, 720);
    // The compact title bar the toolkit would make itself, but always drawn
    // by the app (also where a window manager would draw one), so its look
    // is the palette's.
    auto* bar = Gtk::make_managed<Gtk::HeaderBar>();
    bar->add_css_class("default-decoration");
    win.set_titlebar(*bar);
}

void registerHostWindow(Gtk::Window* win) {
    // The title bar's close button, the window manager and the program
    // itself all end through appWindow::close, which writes data.json
    // first; its own closer lets the window's close request through.
    auto closing = std::make_shared<bool>(false);
    appWindow::setCloser(
        [win, closing] {
            *closing = true;
            win->close();
        },
        [win](std::string text) {
            if (auto* content = win->get_child())
                WidsManager::showMessage(*content, text, "Error")->set_name("error-dialog");
        });
    win->signal_close_request().connect(
        [closing] {
            if (*closing) return false;
            spawn(appWindow::close(), "closing");
            return true;
        },
        false);
}

int runTorvia(const std::string& argv0, std::function<void(Gtk::Window&)> onWindow) {
    Worker::limitMemory();
    // The app's fonts: installed beside the program, else fetched into the
    // source tree; without either the system font stands in.
    Fonts::addFirst({TORVIA_FONTS_DIR, TORVIA_SOURCE_FONTS_DIR});
    wirePageLinks();
    auto app = Gtk::Application::create("io.github.torvia.Torvia", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app, onWindow] {
        auto* win = new Gtk::ApplicationWindow(app);
        dressHostWindow(*win);
        // The pages at the bottom, message dialogs above them in the window.
        win->set_child(*Gtk::make_managed<DialogLayer>(Gtk::make_managed<MyApp>()));
        registerHostWindow(win);
        win->present();
        if (onWindow) onWindow(*win);
    });
    char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
    return app->run(1, argv);
}

} // namespace torvia
