// SPDX-License-Identifier: GPL-3.0-or-later
// The Icons tab's state object: whether the page shows yet, and the actions
// of its buttons (reading the icon themes, making the icon folder, undo).
// The icon data it reads (the applied icon theme, the icon folders) is
// process-wide and stays for the whole run.
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <string>

namespace torvia {

class IconPickerState {
public:
    struct Hooks {
        // The main window's refresh, run after the tap that asked for it has
        // returned (the refresh may discard the page).
        std::function<void()> refresh;
        // The icon data has been read: the page draws it and fades in.
        std::function<void()> shown;
    };

    IconPickerState(std::string home, Hooks hooks);
    ~IconPickerState();
    IconPickerState(const IconPickerState&) = delete;
    IconPickerState& operator=(const IconPickerState&) = delete;

    double pageOpacity = 0; // 0 until the icon data has been read, then 1

    // The page's start: reads the icon data (without waiting) when the
    // applied icon theme's name is not known yet, else the page shows at once.
    void start();
    // Reads the applied icon theme's name and the icon folders, then shows
    // the page.
    Task<void> getIcoTheme();
    // "Create icon folder": makes "<home>/.icons" and reads the icon data again.
    void createIconFolder();
    // "Refresh": reads the icon data again.
    void reread();
    // The undo button: the Adwaita icons back, then the main window's refresh.
    void undo();

    // The main window's refresh as the tiles get it.
    const std::function<void()>& refresh() const { return hooks_.refresh; }

private:
    std::string home_;
    Hooks hooks_;
    Liveness life_;
};

} // namespace torvia
