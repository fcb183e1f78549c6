// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings tab's state object: the cache size it shows and the actions
// behind its rows (the switches, clearing and measuring the cache, the
// reset of every setting, the editable copy of the system's Shell theme).
#pragma once

#include "platform/Task.hpp"

#include <functional>
#include <string>

namespace torvia {

class AppSettingsState {
public:
    struct Hooks {
        // The page's redraw.
        std::function<void()> rebuild;
        // The main window's refresh after a switch; empty: the page's redraw.
        std::function<void()> refresh;
        // A message with its title.
        std::function<void(const std::string& text, const std::string& title)> message;
        // The reset's message, which has no button: the program closes after it.
        std::function<void()> resetMessage;
        // How long the reset's message shows before the program closes, ms.
        unsigned closeDelayMs = 3000;
    };

    AppSettingsState(std::string home, Hooks hooks);
    ~AppSettingsState();
    AppSettingsState(const AppSettingsState&) = delete;
    AppSettingsState& operator=(const AppSettingsState&) = delete;

    double cacheSize = 0; // megabytes, 0 until measured

    // Measures the cache folder (once, when the page is made), then redraws.
    Task<void> measure();
    // A switch used: the key negated and stored, its effect set, the window
    // refreshed.
    void toggle(const std::string& key);
    // "Clear cache": nothing at size 0; else the folder goes (a failure is
    // shown) and the size becomes 0.
    void clearCache();
    // "Reset Settings": the settings file goes, the reset's message shows,
    // and after closeDelayMs the program closes.
    Task<void> reset();
    // The copy of the Shell theme named name. A failure is shown (the name
    // dialog stays open for another try); once made, made is called with
    // whether the bundle had no dark stylesheet, unless the page is gone.
    Task<void> makeCopy(std::string name, std::function<void(bool usedLight)> made);

private:
    void rebuild();
    std::string home_;
    Hooks hooks_;
    Liveness life_;
};

} // namespace torvia
