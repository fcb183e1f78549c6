// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings tab's effects on the style values: each sets its value from
// the stored key.
#pragma once

namespace torvia {

class AppSettingsToggle {
public:
    // The standard animation duration: 300 milliseconds, or none when
    // "ANIMATE" is off.
    static void updateAnimation();
    // The emphasis weight: 400 with "MAXSIZE" on, 300 off.
    static void toggleMaxSize();
    // The emphasis weight: 500 with "HCONTRAST" on, 300 off.
    static void toggleContrast();
};

} // namespace torvia
