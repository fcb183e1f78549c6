// SPDX-License-Identifier: GPL-3.0-or-later
// CSS for the styled controls, generated from the app theme. The app theme's
// provider appends it to the window's base styles.
#pragma once

#include "core/ThemeDt.hpp"

#include <string>

namespace torvia {

class ControlStyles {
public:
    static std::string css(const AppThemeData& theme);
};

} // namespace torvia
