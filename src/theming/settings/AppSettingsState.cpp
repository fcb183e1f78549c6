// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/settings/AppSettingsState.hpp"

#include "core/AppData.hpp"
#include "platform/Async.hpp"
#include "theming/settings/AppSettingsLogic.hpp"

namespace torvia {

AppSettingsState::AppSettingsState(std::string home, Hooks hooks) : home_(std::move(home)), hooks_(std::move(hooks)) {}

// Revoking makes the guards taken by running tasks read false, so those tasks stop before touching
// the destroyed state.
AppSettingsState::~AppSettingsState() { life_.revoke(); }

void AppSettingsState::rebuild() {
    if (hooks_.rebuild) hooks_.rebuild();
}

Task<void> AppSettingsState::measure() {
    // The guard is taken before the await. After it, a state that has been destroyed meanwhile is
    // left alone.
    auto alive = life_.guard();
    const double size = co_await AppSettingsLogic::measureCache(home_);
    if (!alive) co_return;
    cacheSize = size;
    rebuild();
}

void AppSettingsState::toggle(const std::string& key) {
    AppSettingsLogic::toggle(key);
    // Without a refresh hook, the page only rebuilds itself.
    if (!hooks_.refresh) {
        rebuild();
        return;
    }
    auto refresh = hooks_.refresh; // the refresh may make the page anew
    refresh();
}

void AppSettingsState::clearCache() {
    // A size of zero means nothing to clear, so there is no removal and no rebuild.
    if (cacheSize == 0) return;
    try {
        AppSettingsLogic::clearCache(home_);
    } catch (const std::exception& e) {
        hooks_.message(e.what(), "Error");
        return;
    }
    cacheSize = 0;
    rebuild();
}

Task<void> AppSettingsState::reset() {
    auto alive = life_.guard();
    // The delay is copied before the first await, because the state may be gone by the time it is
    // needed.
    const unsigned delay = hooks_.closeDelayMs;
    co_await AppData::deleteData();
    // The program closes whatever became of the page meanwhile.
    if (alive) hooks_.resetMessage();
    co_await sleepMs(delay);
    co_await appWindow::close();
}

Task<void> AppSettingsState::makeCopy(std::string name, std::function<void(bool usedLight)> made) {
    auto alive = life_.guard();
    std::string failure;
    AppSettingsLogic::ShellCopy copy;
    try {
        copy = co_await AppSettingsLogic::makeShellCopy(home_, name, AppSettingsLogic::systemShellBundle);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A destroyed state drops the result, errors included, so no message is shown over a page that
    // is gone.
    if (!alive) co_return;
    if (!failure.empty()) {
        hooks_.message(failure, "Error");
        co_return;
    }
    if (made) made(copy.usedLight);
}

} // namespace torvia
