// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's native file chooser, awaited: the picked path, or nullopt
// when the user cancels.
#pragma once

#include "platform/Task.hpp"

#include <optional>
#include <string>

namespace Gtk {
class Window;
}

namespace torvia {

class FileChooser {
public:
    // One file.
    static Task<std::optional<std::string>> pickFile(Gtk::Window* parent);
    // One folder (the wallpaper album).
    static Task<std::optional<std::string>> pickFolder(Gtk::Window* parent);
    // One folder, the chooser opening in `start` (the backup folder).
    static Task<std::optional<std::string>> pickFolderAt(Gtk::Window* parent, std::string start);
};

} // namespace torvia
