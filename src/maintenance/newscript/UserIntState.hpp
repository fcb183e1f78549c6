// SPDX-License-Identifier: GPL-3.0-or-later
// What the New Script form holds while it is open: the path field's text and
// the last text typed into the name field. Nothing is stored until
// addScript.
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <string>

namespace Gtk {
class Window;
}

namespace torvia {

class UserIntState {
public:
    // redraw: shows the state again (after a file was chosen).
    explicit UserIntState(std::function<void()> redraw = {});
    ~UserIntState();
    UserIntState(const UserIntState&) = delete;
    UserIntState& operator=(const UserIntState&) = delete;

    std::string txt;        // the path field
    std::string scriptName; // the name field

    // The file button: the chooser for one file (pageLinks().pickFile); a
    // chosen file's path becomes the path text and the form redraws, a
    // chooser that is cancelled or fails changes nothing.
    Task<void> chooseFile(Gtk::Window* parent);

    // "Add Script": with a path, appends the entry (run on) and returns true,
    // so the form closes; with an empty path nothing happens. An empty name
    // becomes the path's last segment, trimmed; a typed name is kept as it
    // is. The path is stored as an absolute path (see
    // CustomScripts::absoluteLocation).
    bool addScript();

    // The last part of the path after the last "/", surrounding white space
    // removed.
    static std::string defaultName(const std::string& path);

private:
    std::function<void()> redraw_;
    Liveness life_;
};

} // namespace torvia
