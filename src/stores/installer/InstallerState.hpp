// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the local installer: the folder being browsed with its
// classified sub-folders, the filter, the navigation and the install of
// one entry. A listing started while an earlier one runs replaces it.
#pragma once

#include "platform/Task.hpp"
#include "stores/installer/InstallerLogic.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace torvia {

class InstallerState {
public:
    InstallerState(std::string home, std::function<void()> rebuild);
    ~InstallerState();
    InstallerState(const InstallerState&) = delete;
    InstallerState& operator=(const InstallerState&) = delete;

    std::string currentDir;
    InstallerLogic::Listing listing;
    bool filterOn = false;

    // The page's start: lists the home folder.
    void start();
    // Lists and classifies currentDir on a worker, then rebuilds.
    Task<void> listDirs();

    // Navigation: each sets currentDir and lists it.
    void goTo(const std::string& dir);
    void back();
    // A place button (0 home, 1 documents, 2 downloads, 3 root); nothing
    // when it is already shown.
    void place(int index);
    bool atPlace(int index) const;
    void toggleFilter();

    // Installs entry index (kind 1 or 2); false when it failed.
    Task<bool> install(size_t index);
    // The close button: reloads the theme inventory, then calls onClose.
    static Task<void> close(std::function<void()> onClose);

private:
    std::string home_;
    std::function<void()> rebuild_;
    std::uint64_t serial_ = 0;
    Liveness alive_;
};

} // namespace torvia
