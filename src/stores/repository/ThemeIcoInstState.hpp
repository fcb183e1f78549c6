// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the package picker: which of the offered folders are chosen,
// and the copy of the chosen ones into the user's theme or icon folder.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <utility>
#include <vector>

namespace torvia {

class ThemeIcoInstState {
public:
    // Every package is chosen at the start; a path offered twice is one entry.
    ThemeIcoInstState(const std::vector<std::string>& packages, bool forThemes, std::string home);

    std::vector<std::pair<std::string, bool>> selection;
    const bool forThemes;

    void toggle(size_t index);
    // A package's button text: the last segment of its path.
    static std::string label(const std::string& path);
    // "<home>/.themes" or "<home>/.icons".
    std::string destination() const;
    // Copies the chosen packages in order; the first failure ends it.
    Task<void> install() const;

    static constexpr const char* installingText = "Installing...";
    static constexpr const char* installedText = "Installed. Restart Torvia for changes to affect the app.";

private:
    std::string home_;
};

} // namespace torvia
