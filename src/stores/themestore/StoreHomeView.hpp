// SPDX-License-Identifier: GPL-3.0-or-later
// The store's home view above the results: the two promoted cards from the
// remote settings and the two suggestion groups with their records.
#pragma once

#include <gtkmm/widget.h>

namespace torvia {

class ThemeIconInstaller;

class StoreHomeView {
public:
    // The "main" and "side" cards of OnlineConfigs::vidSuggests, read now;
    // nothing when the remote settings gave none.
    static Gtk::Widget* promotedCards(int windowWidth);
    // "More Suggestions": the first and the last group of the page's
    // suggestions; nothing when there are none.
    static Gtk::Widget* suggestionGroups(ThemeIconInstaller& page, int windowWidth);

    // The card widths for a window width: main, side, first group, last group.
    struct Widths {
        int main, side, first, last;
    };
    static Widths widths(int windowWidth);

    static constexpr const char* waitText = "Wait until the required infos are fetched.";
};

} // namespace torvia
