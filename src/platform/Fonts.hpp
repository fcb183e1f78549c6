// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts shipped beside the program: their folder is added to the process's
// font set at start, so the text toolkit finds them by family name. When a
// folder is missing the system fonts stand in.
#pragma once

#include <string>
#include <vector>

namespace torvia {

class Fonts {
public:
    // Adds the font files of dir (woff2, woff, ttf, otf) to this process's
    // font set. False when the folder is missing or holds no usable font.
    // Call it before the window toolkit starts: font maps made earlier keep
    // the font set they were made with.
    static bool addFolder(const std::string& dir);
    // Adds the first folder of dirs that holds fonts; returns it (empty when
    // none did).
    static std::string addFirst(const std::vector<std::string>& dirs);
    // Whether a family is known to the font set.
    static bool hasFamily(const std::string& family);
};

} // namespace torvia
