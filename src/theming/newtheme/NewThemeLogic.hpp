// SPDX-License-Identifier: GPL-3.0-or-later
// Building a new theme in the user's theme folder as a copy of an installed
// theme, with its GTK 3, GTK 4 and Shell parts each taken from another
// theme; and the rule for the names users type for new themes.
#pragma once

#include "core/ThemeManager.hpp"
#include "platform/Task.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class NewThemeLogic {
public:
    // A part left as the base has it.
    static const std::string notSet; // "Not Set"

    // Why a typed name cannot become "<home>/.themes/<name>": not one folder
    // name (empty, holding "/", "." or "..", or hidden), or the folder
    // exists already. nullopt when it can.
    static std::optional<std::string> nameRefusal(const std::string& home, const std::string& name);
    static const std::string existsMessage;
    static const std::string badNameMessage;

    // The name proposed for a base theme folder: its last segment + "-MOD".
    static std::string proposedName(const std::string& baseThemePath);

    // The themes a choice menu offers, in list order: those whose support
    // record marks every key.
    static std::vector<std::string> themesMarking(const std::vector<std::string>& themeList,
                                                  const std::map<std::string, ThemeManager::SupportRecord>& support,
                                                  const std::vector<std::string>& keys);

    struct Choices {
        std::string name;
        std::string modOf;
        std::string gtk3 = notSet;
        std::string gtk4 = notSet;
        std::string shell = notSet;
    };
    // Copies the base to "<home>/.themes/<name>", then replaces each chosen
    // part the copy has by the chosen theme's. Raises with the refusal or
    // the failing step's text; steps already done stay done, but a copy of
    // the base that fails leaves no folder.
    static Task<void> generateTheme(std::string home, Choices choices);
};

} // namespace torvia
