// Start-up probes for the start-up benchmark: with "main" the program builds
// the main window (as after the splash) and prints one line on its first
// frame; with "bare" a plain gtkmm window with a label does the same. Each
// line carries the resident memory at that moment. Not part of the program.
#include "app/PageWiring.hpp"
#include "app/WidgetGTK.hpp"
#include "core/AppData.hpp"
#include "ui/AppFrame.hpp"

#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/label.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void report(Glib::RefPtr<Gtk::Application> app) {
    std::printf("first-frame rss_kb=%ld\n", rssKb());
    std::fflush(stdout);
    app->quit();
}

torvia::Task<void> noFetch() { co_return; }

} // namespace

int main(int argc, char** argv) {
    bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    auto app = Gtk::Application::create("io.github.torvia.StartupProbe", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app, bare] {
        auto* win = new Gtk::ApplicationWindow(app);
        win->set_default_size(1100, 720);
        if (bare) {
            win->set_child(*Gtk::make_managed<Gtk::Label>("Torvia"));
            win->add_tick_callback([app](const Glib::RefPtr<Gdk::FrameClock>&) {
                report(app);
                return false;
            });
        } else {
            torvia::wirePageLinks();
            torvia::AppData::DataFile = {{"DONE", "TRUE"}};
            torvia::WidgetGTK::onFirstFrame = [app] { report(app); };
            auto hooks = torvia::WidgetGTKState::Hooks::defaults();
            hooks.suggestionsFetch = &noFetch;
            hooks.notify = [](std::string, std::string) {};
            auto* frame = Gtk::make_managed<torvia::AppFrame>();
            frame->setHome(std::make_unique<torvia::WidgetGTK>(hooks));
            win->set_child(*frame);
        }
        win->present();
    });
    char* args[] = {argv[0], nullptr};
    return app->run(1, args);
}
