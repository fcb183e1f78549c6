// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/newtheme/NewThemeState.hpp"

#include "core/ThemeManager.hpp"
#include "theming/maker/AdvancedThemeMaker.hpp"

namespace torvia {

// Both the proposed name and the base come from the base path, so the page opens with that theme
// as "MOD of" and "<last segment>-MOD" as the name. The three parts stay notSet until a menu
// changes them.
NewThemeState::NewThemeState(std::string base, std::string home, Hooks hooks)
    : baseThemePath(std::move(base)), home_(std::move(home)), hooks_(std::move(hooks)) {
    choices.name = NewThemeLogic::proposedName(baseThemePath);
    choices.modOf = baseThemePath;
}

NewThemeState::~NewThemeState() { life_.revoke(); }

// Shell leaves the switch and returns after it, so every path returns a reference into choices and
// never a temporary.
const std::string& NewThemeState::chosen(Field field) const {
    switch (field) {
    case Field::ModOf: return choices.modOf;
    case Field::Gtk3: return choices.gtk3;
    case Field::Gtk4: return choices.gtk4;
    case Field::Shell: break;
    }
    return choices.shell;
}

std::vector<std::string> NewThemeState::offered(Field field) {
    std::vector<std::string> keys;
    switch (field) {
    // ModOf falls through to Gtk3. A base or a GTK 3 part is offered only from themes whose
    // support record marks all three of gtk3, gtk4 and shell, while the other two menus need only
    // their own key.
    case Field::ModOf:
    case Field::Gtk3: keys = {"gtk3", "gtk4", "shell"}; break;
    case Field::Gtk4: keys = {"gtk4"}; break;
    case Field::Shell: keys = {"shell"}; break;
    }
    return NewThemeLogic::themesMarking(ThemeManager::GTKThemeList, ThemeManager::themeSupport, keys);
}

void NewThemeState::choose(Field field, const std::string& folder) {
    switch (field) {
    case Field::ModOf: choices.modOf = folder; break;
    case Field::Gtk3: choices.gtk3 = folder; break;
    case Field::Gtk4: choices.gtk4 = folder; break;
    case Field::Shell: choices.shell = folder; break;
    }
    // Every choice redraws the page at once, so the menu shows the new value.
    hooks_.rebuild();
}

Task<bool> NewThemeState::generateTheme(bool report) {
    auto alive = life_.guard();
    std::string failure;
    try {
        co_await NewThemeLogic::generateTheme(home_, choices);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // If the state was destroyed while the build ran, the result is still returned but no hook is
    // called.
    if (!alive) co_return failure.empty();
    if (!failure.empty()) {
        hooks_.failed(std::move(failure));
        co_return false;
    }
    if (report) hooks_.created();
    co_return true;
}

Task<void> NewThemeState::advancedPressed() {
    auto alive = life_.guard();
    // The build is not reported here. The maker opens only when the build succeeded and this state
    // still exists after the await.
    const bool built = co_await generateTheme(false);
    if (!alive || !built) co_return;
    const std::string base = choices.modOf;
    const std::string made = home_ + "/.themes/" + choices.name;
    co_await AdvancedThemeMaker::open(base, made);
}

} // namespace torvia
