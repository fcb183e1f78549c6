// SPDX-License-Identifier: GPL-3.0-or-later
// The photo page's state object: the photo shown, whether its "Apply
// Wallpaper" is offered (one apply at a time in the whole program), and the
// apply itself, which downloads the full-size picture into
// "<home>/PexelWallpapers" and makes it the wallpaper.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace torvia {

class ViewonlinewallState {
public:
    using Json = nlohmann::ordered_json;

    struct Hooks {
        // An apply started or ended somewhere in the program.
        std::function<void()> readyChanged;
        // The apply failed: its "Error" message, while the page is there.
        std::function<void(std::string message)> showError;
    };

    ViewonlinewallState(Json photo, std::string home, Hooks hooks);
    ~ViewonlinewallState();
    ViewonlinewallState(const ViewonlinewallState&) = delete;
    ViewonlinewallState& operator=(const ViewonlinewallState&) = delete;

    const Json& photo() const { return photo_; }
    // Set while no apply runs: only then is the button offered.
    static bool applyReady();
    // "Apply Wallpaper"; runs to its end also when the page is closed (its
    // notification then still comes).
    void apply();

private:
    Task<void> applyRun();

    Json photo_;
    std::string home_;
    Hooks hooks_;
    int watch_ = 0;
    Liveness life_;
};

} // namespace torvia
