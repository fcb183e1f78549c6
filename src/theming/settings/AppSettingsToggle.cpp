// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/settings/AppSettingsToggle.hpp"

#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/ThemeDt.hpp"

namespace torvia {

// ThemeDt::d is set to 0 when ANIMATE is off, and to 300 when it is on.
void AppSettingsToggle::updateAnimation() { ThemeDt::d = AppData::boolSetting(keys::ANIMATE) ? 300 : 0; }

// This writes the same ThemeDt::boldText as toggleContrast, so whichever of the two runs later
// decides the weight.
void AppSettingsToggle::toggleMaxSize() { ThemeDt::boldText = AppData::boolSetting(keys::MAXSIZE) ? 400 : 300; }

void AppSettingsToggle::toggleContrast() { ThemeDt::boldText = AppData::boolSetting(keys::HCONTRAST) ? 500 : 300; }

} // namespace torvia
