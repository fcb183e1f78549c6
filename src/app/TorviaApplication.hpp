// The application object and its one window.
#pragma once

#include <string>

namespace torvia {

// Initialises the toolkit, shows the root screen and runs the main loop.
int runTorvia(const std::string& argv0);

} // namespace torvia
