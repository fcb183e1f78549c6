// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files that writes stopped half-way (the program killed or
// the machine off) leave beside the files the program writes: data.json,
// the stylesheets of the user's themes, GTK 4's own stylesheet, the
// downscaled wallpaper; and the files in which earlier versions handed the
// photo service's API key to wget ("torvia-wget-XXXXXX" in the temporary
// folder), which a kill during a search left there, key and all. Removed
// once at start.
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
    // Whether a name is that of an earlier version's key file for wget.
    static bool isKeyFileName(const std::string& name);
    // Removes the stale temporary files of those folders, and the stale key
    // files directly in tempDir (the system's temporary folder), on a
    // worker, and prints one line when it removed any. Raises nothing.
    static Task<void> sweep(std::string homeDir, std::string tempDir);
};

} // namespace torvia
