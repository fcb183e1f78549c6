// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and its one window.
#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Window;
}

namespace torvia {

// Initialises the toolkit, shows the root screen and runs the main loop.
// onWindow, when given, sees the window once it is presented (the start-up
// benchmark watches it); the program passes nothing.
int runTorvia(const std::string& argv0, std::function<void(Gtk::Window&)> onWindow = {});

// The window's title, size and title bar (drawn by the app on every
// backend, so it takes the app's look).
void dressHostWindow(Gtk::Window& win);

// Makes win the window that appWindow::close closes, and the one that shows
// a failure of the settings write at close in an "Error" message.
void registerHostWindow(Gtk::Window* win);

} // namespace torvia
