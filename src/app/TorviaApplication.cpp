#include "app/TorviaApplication.hpp"

#include "ui/AppFrame.hpp"

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/label.h>

namespace torvia {

int runTorvia(const std::string& argv0) {
    auto app = Gtk::Application::create("io.github.torvia.Torvia", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app] {
        auto* win = new Gtk::ApplicationWindow(app);
        win->set_title("Torvia");
        win->set_default_size(1100, 720);
        auto* frame = Gtk::make_managed<AppFrame>();
        frame->setHome(std::make_unique<Gtk::Label>("Torvia"));
        win->set_child(*frame);
        win->present();
    });
    char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
    return app->run(1, argv);
}

} // namespace torvia
