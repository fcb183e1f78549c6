// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/iconpicker/IconPickerState.hpp"

#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "theming/iconpicker/IconPickerLogic.hpp"

namespace torvia {

IconPickerState::IconPickerState(std::string home, Hooks hooks) : home_(std::move(home)), hooks_(std::move(hooks)) {}

// Revoked here so that a reading still running skips its page update once it resumes.
IconPickerState::~IconPickerState() { life_.revoke(); }

void IconPickerState::start() {
    if (IconPickerLogic::needsReading(ThemeDt::appliedIcon)) {
        // The page stays transparent until getIcoTheme sets pageOpacity to 1.
        pageOpacity = 0;
        spawn(getIcoTheme(), "Reading the icon themes");
    } else {
        pageOpacity = 1;
    }
}

Task<void> IconPickerState::getIcoTheme() {
    auto alive = life_.guard();
    // Both reads write the process-wide data even when this state is gone; the liveness check
    // after them only skips the page update.
    ThemeDt::appliedIcon = co_await ThemeDt::getIconThemeName();
    ThemeDt::iconFolderFound = co_await ThemeManager::populateIconList();
    if (!alive) co_return;
    pageOpacity = 1;
    if (hooks_.shown) hooks_.shown();
}

void IconPickerState::createIconFolder() {
    IconPickerLogic::createIconFolder(home_);
    // Reads the icon data again, with the applied name just emptied.
    spawn(getIcoTheme(), "Reading the icon themes");
}

void IconPickerState::reread() { spawn(getIcoTheme(), "Reading the icon themes"); }

void IconPickerState::undo() {
    IconPickerLogic::undo();
    // The refresh runs only when a hook was given.
    if (hooks_.refresh) hooks_.refresh();
}

} // namespace torvia
