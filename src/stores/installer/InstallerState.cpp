// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/installer/InstallerState.hpp"

#include "core/ThemeManager.hpp"
#include "platform/Failure.hpp"
#include "platform/Worker.hpp"

namespace torvia {

// currentDir is initialised from home before home_ moves it away; this depends on currentDir being
// declared before home_.
InstallerState::InstallerState(std::string home, std::function<void()> rebuild)
    : currentDir(home), home_(std::move(home)), rebuild_(std::move(rebuild)) {}

// After revoking, a listing still running on a worker sees its guard as dead and leaves the state
// alone.
InstallerState::~InstallerState() { alive_.revoke(); }

void InstallerState::start() {
    currentDir = home_;
    spawn(listDirs(), "Local installer listing");
}

Task<void> InstallerState::listDirs() {
    auto alive = alive_.guard();
    // Each listing gets a new serial, and only the latest one started may store its result. For
    // example, goTo(A) takes 1 and goTo(B) takes 2; if A finishes last, 1 != 2 and A's result is
    // dropped.
    const std::uint64_t serial = ++serial_;
    InstallerLogic::Listing l = co_await Worker::run(&InstallerLogic::listDirs, currentDir, filterOn);
    // Dropped when the page went or a newer listing replaced this one.
    if (!alive || serial != serial_) co_return;
    listing = std::move(l);
    rebuild_();
}

void InstallerState::goTo(const std::string& dir) {
    currentDir = dir;
    spawn(listDirs(), "Local installer listing");
}

void InstallerState::back() { goTo(InstallerLogic::parentOf(currentDir)); }

bool InstallerState::atPlace(int index) const {
    auto places = InstallerLogic::places(home_);
    // An index out of range is false, not an error; a match needs an identical string.
    return index >= 0 && index < static_cast<int>(places.size()) && currentDir == places[index];
}

void InstallerState::place(int index) {
    auto places = InstallerLogic::places(home_);
    // Pressing the place already shown does nothing, so no listing is started.
    if (index < 0 || index >= static_cast<int>(places.size()) || atPlace(index)) return;
    goTo(places[index]);
}

void InstallerState::toggleFilter() {
    filterOn = !filterOn;
    spawn(listDirs(), "Local installer listing");
    // Rebuilds at once so the filter's new setting shows while the old listing stays until the new
    // one arrives.
    rebuild_();
}

Task<bool> InstallerState::install(size_t index) {
    // An index past the end of the current listing gives false without installing.
    if (index >= listing.size()) co_return false;
    // Path and kind are read before the await, because a listing that arrives during the install
    // may replace listing.
    const std::string folder = listing.dirs[index];
    const int kind = listing.kinds[index];
    try {
        co_await InstallerLogic::install(home_, folder, kind);
    } catch (const std::exception& e) {
        // The failure is reported and turned into false; it does not propagate.
        reportFailure("Install of " + folder + " failed", e);
        co_return false;
    }
    co_return true;
}

Task<void> InstallerState::close(std::function<void()> onClose) {
    (void)co_await ThemeManager::populateThemeList();
    if (onClose) onClose();
}

} // namespace torvia
