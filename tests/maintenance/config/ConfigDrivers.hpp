// SPDX-License-Identifier: GPL-3.0-or-later
// The backup and apply pages' logic driven without their widgets: what they
// would show (messages, bars) and do (close) is recorded.
#pragma once

#include "maintenance/config/ApplyConfigState.hpp"
#include "maintenance/config/ConfigPageState.hpp"
#include "platform/Async.hpp"
#include "support/RunUntilDone.hpp"

#include <memory>
#include <string>
#include <vector>

namespace torvia::test {

// Records what a page would show or do; every hook below captures it by reference, so it must
// outlive the hooks and any state built from them.
struct Shown {
    std::vector<std::string> messages; // "<title>: <text>"
    std::vector<std::string> bars;
    bool pageClosed = false;
    bool appClosed = false;
    bool appBusy = false;
    bool bgRunning = false;
};

inline ApplyConfigState::Hooks applyHooks(Shown& shown) {
    ApplyConfigState::Hooks h;
    h.closePage = [&shown] { shown.pageClosed = true; };
    // Calls onExit at once, as if the message were dismissed immediately, so any step waiting on
    // that exit goes on within the same call.
    h.message = [&shown](std::string title, std::string text, std::function<void()> onExit) {
        shown.messages.push_back(title + ": " + text);
        if (onExit) onExit();
    };
    h.setAppBusy = [&shown](bool b) { shown.appBusy = b; };
    // Sets the flag and finishes without suspending.
    h.closeApp = [&shown]() -> Task<void> {
        shown.appClosed = true;
        co_return;
    };
    h.notZipDelay = 10;
    return h;
}

inline ConfigPageState::Hooks pageHooks(Shown& shown) {
    ConfigPageState::Hooks h;
    h.bar = [&shown](std::string t) { shown.bars.push_back(t); };
    // The "host: " prefix keeps host-bar entries apart from page-bar entries in the same list.
    h.hostBar = [&shown](std::string t) { shown.bars.push_back("host: " + t); };
    h.message = [&shown](std::string title, std::string text) { shown.messages.push_back(title + ": " + text); };
    h.closeApp = [&shown]() -> Task<void> {
        shown.appClosed = true;
        co_return;
    };
    h.setAppBusy = [&shown](bool b) { shown.appBusy = b; };
    // Reads the field that setBgBackupRunning writes, so the page sees its own running flag.
    h.bgBackupRunning = [&shown] { return shown.bgRunning; };
    h.setBgBackupRunning = [&shown](bool b) { shown.bgRunning = b; };
    // A fixed clock, so anything the page derives from the time is the same on every run; fields
    // use std::tm counting (years since 1900, months from 0).
    h.now = [] {
        std::tm t{};
        t.tm_mday = 3, t.tm_mon = 2, t.tm_year = 125, t.tm_hour = 9, t.tm_min = 5;
        return t;
    };
    h.doneHold = 10;
    return h;
}

// Runs the apply page's staging and check to its end (unattended: to the
// close of the program).
inline std::unique_ptr<ApplyConfigState> readyApply(const std::string& archive, const std::string& home, Shown& shown,
                                                    std::optional<std::string> mode = std::nullopt) {
    auto state = std::make_unique<ApplyConfigState>(
        archive, [] {}, std::move(mode), home, applyHooks(shown));
    // Drives ready() to its end before returning, so callers see the final screen and recorded
    // output.
    runUntilDone(state->ready());
    return state;
}

} // namespace torvia::test
