// SPDX-License-Identifier: GPL-3.0-or-later
// What the New Script form holds while it is open: the path field's text and
// the last text typed into the name field. Nothing is stored until
// addScript.
#pragma once

#include <string>

namespace torvia {

class UserIntState {
public:
    std::string txt;         // the path field
    std::string scriptName;  // the name field

    // "Add Script": with a path, appends the entry (run on) and returns true,
    // so the form closes; with an empty path nothing happens. An empty name
    // becomes the path's last segment, trimmed; a typed name is kept as it
    // is. The path is stored as an absolute path (see
    // CustomScripts::absoluteLocation).
    bool addScript();

    // The last part of the path after the last "/", surrounding white space
    // removed.
    static std::string defaultName(const std::string& path);
};

} // namespace torvia
