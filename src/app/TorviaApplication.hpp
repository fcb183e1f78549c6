// The application object and its one window.
#pragma once

#include <functional>
#include <string>

namespace Gtk { class Window; }

namespace torvia {

// Initialises the toolkit, shows the root screen and runs the main loop.
// onWindow, when given, sees the window once it is presented (the start-up
// benchmark watches it); the program passes nothing.
int runTorvia(const std::string& argv0, std::function<void(Gtk::Window&)> onWindow = {});

} // namespace torvia
