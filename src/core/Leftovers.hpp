// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files that writes stopped half-way (the program killed or
// the machine off) leave beside the files the program writes: data.json,
// the stylesheets of the user's themes, GTK 4's own stylesheet, the
// downscaled wallpaper. Removed once at start.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <vector>

namespace torvia {

class Leftovers {
public:
    // The folders holding files the program writes: "<home>/.RuoData/Torvia",
    // "<home>/.RuoData/compressed", "<home>/.config/gtk-4.0", and each theme
    // of "<home>/.themes" and "<home>/.local/share/themes" with its
    // "gtk-3.0", "gtk-4.0" and "gnome-shell".
    static std::vector<std::string> folders(const std::string& homeDir);
    // Removes the stale temporary files of those folders on a worker and
    // prints one line when it removed any. Raises nothing.
    static Task<void> sweep(std::string homeDir);
};

} // namespace torvia
