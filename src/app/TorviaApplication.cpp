#include "app/TorviaApplication.hpp"

#include "app/MyApp.hpp"
#include "app/PageWiring.hpp"
#include "core/AppData.hpp"
#include "platform/Fonts.hpp"
#include "ui/DialogLayer.hpp"

#include "torvia_config.h"

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

namespace torvia {

int runTorvia(const std::string& argv0, std::function<void(Gtk::Window&)> onWindow) {
    // The app's fonts: installed beside the program, else fetched into the
    // source tree; without either the system font stands in.
    Fonts::addFirst({TORVIA_FONTS_DIR, TORVIA_SOURCE_FONTS_DIR});
    wirePageLinks();
    auto app = Gtk::Application::create("io.github.torvia.Torvia", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app, onWindow] {
        auto* win = new Gtk::ApplicationWindow(app);
        win->set_title("Torvia");
        win->set_default_size(1100, 720);
        // The pages at the bottom, message dialogs above them in the window.
        win->set_child(*Gtk::make_managed<DialogLayer>(Gtk::make_managed<MyApp>()));
        appWindow::setCloser([win] { win->close(); });
        win->present();
        if (onWindow) onWindow(*win);
    });
    char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
    return app->run(1, argv);
}

} // namespace torvia
