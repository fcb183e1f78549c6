// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's two width breakpoints and what they decide. No GTK, so
// logic files use them too.
#pragma once

namespace torvia {

struct WindowWidth {
    // Wider than this: the side column of tabs is always shown.
    static constexpr int wide = 600;
    // Wider than this: the Settings, Config, Extensions and apply-config
    // pages fix their content at 900 pixels.
    static constexpr int veryWide = 1000;

    static constexpr bool isWide(int width) { return width > wide; }
    static constexpr bool isVeryWide(int width) { return width > veryWide; }

    // The content width of those pages: 900 when very wide, the window less
    // 170 pixels (the side column) when wide, else the whole window.
    static constexpr int fixedContent(int width) {
        return isVeryWide(width) ? 900 : isWide(width) ? width - 170
                                                       : width;
    }
};

} // namespace torvia
