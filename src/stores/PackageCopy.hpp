// SPDX-License-Identifier: GPL-3.0-or-later
// Copies a theme or icon theme folder into the user's theme or icon folder.
#pragma once

#include "platform/Task.hpp"

#include <string>

namespace torvia {

class PackageCopy {
public:
    // "<home>/.themes" for themes, "<home>/.icons" for icon themes.
    static std::string destination(const std::string& home, bool forThemes);
    // Creates dest with its parents when missing, then copies folder into
    // it as "<dest>/<last segment>"; files of the same names are replaced,
    // others stay. Raises when either step fails; a folder the failed copy
    // made is removed again.
    static Task<void> copy(std::string folder, std::string dest);
};

} // namespace torvia
