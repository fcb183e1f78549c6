// SPDX-License-Identifier: GPL-3.0-or-later
// The new-theme page's state object: the choices made on the page (the
// name, the base and the three parts), the themes each menu offers, and the
// two actions: "Create Theme" builds the theme, "Advanced Mode" builds it
// and then opens the advanced theme maker on it. The page shows the
// outcome through its hooks.
#pragma once

#include "platform/Task.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"

#include <functional>
#include <string>
#include <vector>

namespace torvia {

class NewThemeState {
public:
    struct Hooks {
        // Redraws the page.
        std::function<void()> rebuild;
        // A build that failed, with its text.
        std::function<void(std::string failure)> failed;
        // A build that succeeded and is to be reported.
        std::function<void()> created;
    };

    NewThemeState(std::string baseThemePath, std::string home, Hooks hooks);
    ~NewThemeState();
    NewThemeState(const NewThemeState&) = delete;
    NewThemeState& operator=(const NewThemeState&) = delete;

    const std::string baseThemePath;
    // The page's choices: name, base ("MOD of") and the three parts.
    NewThemeLogic::Choices choices;

    // The four menus.
    enum class Field { ModOf, Gtk3, Gtk4, Shell };
    const std::string& chosen(Field field) const;
    // The installed themes the menu offers, in list order.
    static std::vector<std::string> offered(Field field);
    // A choice made in one of the menus.
    void choose(Field field, const std::string& folder);
    // A submitted name (typing alone keeps the previous one).
    void setName(std::string name) { choices.name = std::move(name); }

    // Builds the theme in "<home>/.themes"; true when it was built. Reports
    // the failure, and with report the success, through the hooks.
    Task<bool> generateTheme(bool report = true);
    // "Create Theme": the build, reported.
    Task<bool> createPressed() { return generateTheme(true); }
    // "Advanced Mode": the build, then the maker on the new theme.
    Task<void> advancedPressed();

private:
    std::string home_;
    Hooks hooks_;
    Liveness life_;
};

} // namespace torvia
