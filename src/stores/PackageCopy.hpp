// SPDX-License-Identifier: GPL-3.0-or-later
// Copies a theme or icon theme folder into the user's theme or icon folder.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <vector>

namespace torvia {

class PackageCopy {
public:
    // "<home>/.themes" for themes, "<home>/.icons" for icon themes.
    static std::string destination(const std::string& home, bool forThemes);
    // Creates dest with its parents when missing, then copies folder into
    // it as "<dest>/<last segment>" with the one tree copy; files of the
    // same names are replaced, others stay. Links that leave the folder are
    // followed only into `allowedRoots` (the system's theme and icon
    // folders by default). Raises when either step fails; a failed copy
    // changes nothing.
    static Task<void> copy(std::string folder, std::string dest);
    static Task<void> copy(std::string folder, std::string dest, std::vector<std::string> allowedRoots);
};

} // namespace torvia
