// SPDX-License-Identifier: GPL-3.0-or-later
// What the Theme tab decides, apart from its widgets: which theme folders
// each row offers, what its selectors show, the values a loading leaves
// behind, the global-theme apply targets, and the files its edit buttons
// open.
#pragma once

#include "platform/Task.hpp"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

// Theme folder path to its support record ("gtk3", "gtk4", "shell", "xfce",
// "cin"), as the theme inventory fills it.
using ThemeSupportMap = std::map<std::string, std::map<std::string, bool>>;

enum class ThemeRow { Global, GTK3, GTK4, Shell };

// One entry of a row's selector: the name shown and the folder the choice
// acts on ("default" for Adwaita).
struct ThemeChoice {
    std::string name;
    std::string folder;
    bool operator==(const ThemeChoice&) const = default;
};

// A theme or pack name that would become part of a path is not one folder
// name (empty, ".", "..", or holding "/").
class ThemeNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AppearancesLogic {
public:
    // True when the name can be used as one folder name below a folder.
    static bool isSingleSegment(const std::string& name);

    // The support flag `key` of a folder; false without an entry.
    static bool supports(const ThemeSupportMap& support, const std::string& folder, const std::string& key);
    // True when the folder has an entry with "gtk3", "gtk4" and "shell" all true.
    static bool checkGlobal(const ThemeSupportMap& support, const std::string& folder);

    // The entries of a row's selector, in the order of the theme list: the
    // folders qualifying for the row; the global row ends with "Adwaita".
    static std::vector<ThemeChoice> rowChoices(ThemeRow row, const std::vector<std::string>& themeList,
                                               const ThemeSupportMap& support);

    // What a row's selector shows.
    static std::string selectorText(ThemeRow row, const std::string& gtkThemePath,
                                    const std::optional<std::string>& appliedGTK3,
                                    const std::optional<std::string>& appliedGTK4,
                                    const std::optional<std::string>& appliedSHELL);

    // The folder "Adwaita" stands for in the global row and in gtkThemePath.
    static constexpr const char* adwaitaFolder = "default";
    static constexpr const char* adwaitaName = "Adwaita";

    // Global apply: the name handed to the GTK 3 and Shell appliers ("default"
    // for Adwaita, else the folder's last segment) and the folder handed to
    // the GTK 4 and Flatpak appliers.
    struct ApplyTargets {
        std::string name;
        std::string folder;
    };
    static ApplyTargets applyTargets(const std::string& gtkThemePath);
    // The apply button shows while the chosen theme differs from the applied one.
    static bool showApplyButton(const std::string& gtkThemePath, const std::string& appliedThemePath);

    // The values the loading leaves behind, from what the desktop reported.
    struct Loaded {
        std::string appliedThemePath; // also the new gtkThemePath
        std::string appliedThemeName; // also the new appliedGTK3
        std::string appliedSHELL;     // "Default" for an empty name
    };
    static Loaded loadedValues(const std::string& gtkThemePathFromDesktop, const std::string& shellThemeName);

    // Which of the three views the page shows.
    enum class View { NoThemeFolder, NoThemes, Rows };
    static View view(bool themeFolderFound, const std::vector<std::string>& themeList);
    static std::string noThemeFolderText(const std::string& home);
    static std::string noThemesText(const std::string& home);

    // The modify button's refusal for a system theme, or nullopt when the
    // new-theme page may open.
    static std::optional<std::string> modifyRefusal(const std::string& gtkThemePath);

    // The CSS file an edit button opens in the user's own theme folder: the
    // copy the desktop draws when the user has one in "~/.local/share/themes"
    // and in "~/.themes" (GTK takes the first, the Shell the second).
    // Raises ThemeNameError when the applied name is not one folder name.
    struct EditTarget {
        std::string cssPath;
        bool updateAppColours = true; // false for the Shell stylesheet
        bool refreshOnClose = false;  // true for GTK 3
    };
    static EditTarget editTarget(ThemeRow row, const std::string& home, const std::optional<std::string>& appliedGTK3,
                                 const std::optional<std::string>& appliedGTK4,
                                 const std::optional<std::string>& appliedSHELL, bool darkCss);
    static const std::string editMissingMessage;
    static const std::string modifyRefusalMessage;

    // The tags of a theme in the information dialog, in order.
    struct Tag {
        std::string text;
        bool stylized; // drawn in the decorative face
        bool operator==(const Tag&) const = default;
    };
    static std::vector<Tag> themeTags(const ThemeSupportMap& support, const std::string& folder);

    // Loading step for the premium packs: rescans them and prints a failure
    // (with a hint that a missing pack folder is normal) instead of raising.
    static Task<void> scanPacks();

    // "Create theme folder": makes "<home>/.themes" when missing and empties
    // the applied icon name so the Icons tab reads it again.
    static void createThemeFolder(const std::string& home);
};

} // namespace torvia
