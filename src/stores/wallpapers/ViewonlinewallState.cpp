// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/ViewonlinewallState.hpp"

#include "stores/wallpapers/PhotoApply.hpp"
#include "ui/WidsManager.hpp"

namespace torvia {

ViewonlinewallState::ViewonlinewallState(Json photo, std::string home, Hooks hooks)
    : photo_(std::move(photo)), home_(std::move(home)), hooks_(std::move(hooks)) {
    watch_ = PhotoApply::watch([this] { hooks_.readyChanged(); });
}

ViewonlinewallState::~ViewonlinewallState() {
    PhotoApply::unwatch(watch_);
    life_.revoke();
}

bool ViewonlinewallState::applyReady() { return PhotoApply::applyReady(); }

void ViewonlinewallState::apply() {
    if (!PhotoApply::applyReady()) return;
    spawn(applyRun(), "Applying the wallpaper");
}

Task<void> ViewonlinewallState::applyRun() {
    auto alive = life_.guard();
    // Copies: the apply goes on after the page has gone.
    Json photo = photo_;
    std::string home = home_;
    PhotoApply::Links links;
    links.notify = [](std::string message) {
        spawn(WidsManager::notify(nullptr, std::move(message), "Info"), "notify");
    };
    // The error is shown on the page while it is there.
    links.showError = [this, alive](std::string message) {
        if (alive) hooks_.showError(std::move(message));
    };
    co_await PhotoApply::apply(std::move(photo), std::move(home), std::move(links));
}

} // namespace torvia
