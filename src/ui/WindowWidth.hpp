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

    // The room the main window's floating buttons at its bottom right take
    // (19 pixels from the edges, about 40 high): a page under them lets its
    // content scroll this far clear of them.
    static constexpr int bottomButtonsClearance = 70;

    static constexpr bool isWide(int width) { return width > wide; }
    static constexpr bool isVeryWide(int width) { return width > veryWide; }

    // What the side column takes of a wide window.
    static constexpr int sideColumn = 165;
    // The main window's margin on each side of a tab's page.
    static constexpr int tabMargin = 12;
    // The width a tab's page has: the window less the side column when
    // wide, less the page's margins.
    static constexpr int pageArea(int width) { return (isWide(width) ? width - sideColumn : width) - 2 * tabMargin; }

    // The content width of those pages: 900 when very wide, the window less
    // 170 pixels (the side column) when wide, else the whole window; never
    // more than the page area leaves inside `margin` pixels on each side.
    static constexpr int fixedContent(int width, int margin = 0) {
        const int wanted = isVeryWide(width) ? 900 : isWide(width) ? width - 170 : width;
        const int room = pageArea(width) - 2 * margin;
        return room < 0 ? 0 : wanted < room ? wanted : room;
    }
};

} // namespace torvia
