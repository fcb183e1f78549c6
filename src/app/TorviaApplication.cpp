#include "app/TorviaApplication.hpp"

#include "app/MyApp.hpp"
#include "core/AppData.hpp"

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

namespace torvia {

int runTorvia(const std::string& argv0) {
    auto app = Gtk::Application::create("io.github.torvia.Torvia", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app] {
        auto* win = new Gtk::ApplicationWindow(app);
        win->set_title("Torvia");
        win->set_default_size(1100, 720);
        win->set_child(*Gtk::make_managed<MyApp>());
        appWindow::setCloser([win] { win->close(); });
        win->present();
    });
    char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
    return app->run(1, argv);
}

} // namespace torvia
