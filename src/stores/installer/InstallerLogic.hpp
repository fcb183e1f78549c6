// SPDX-License-Identifier: GPL-3.0-or-later
// What the local installer does apart from its widgets: the listing and
// classification of a folder's sub-folders, the filter, the navigation
// targets and the install of one theme or icon theme folder.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <vector>

namespace torvia {

class InstallerLogic {
public:
    // The shown sub-folders of a folder, three parallel lists.
    struct Listing {
        std::vector<std::string> dirs;  // folder paths
        std::vector<std::string> names; // their last segments
        std::vector<int> kinds;         // 0 plain folder, 1 GTK theme, 2 icon theme
        size_t size() const { return dirs.size(); }
    };

    // The folders directly inside dir (links to folders count, files are
    // skipped) with their kinds; a folder whose kind cannot be found is
    // plain. A folder that cannot be listed gives an empty listing. With
    // filterOn only themes and icon themes stay. Synchronous: run it on a
    // worker.
    static Listing listDirs(const std::string& dir, bool filterOn);
    // The entries of kind 1 or 2.
    static Listing filterList(const Listing& all);

    // The parent folder ("/" stays "/").
    static std::string parentOf(const std::string& dir);
    // The four place buttons' folders, in order: home, documents, downloads, root.
    static std::vector<std::string> places(const std::string& home);

    // Installs the folder of kind 1 into "<home>/.themes", of kind 2 into
    // "<home>/.icons". Raises on failure and for a plain folder.
    static Task<void> install(std::string home, std::string folder, int kind);

    static constexpr const char* confirmText = "Are you sure you want to install this theme/icon-pack?";
    static constexpr const char* successText =
        "Installed Successfully. Please restart the app for everything to function normally. Remember, icon themes "
        "often depend on other icon-packs, install all of them under one pack to avoid corruption.";
    static constexpr const char* failureText = "Installation was unsuccessful";
    static constexpr const char* emptyText = "Nothing to see here!";
};

} // namespace torvia
