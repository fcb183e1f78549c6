// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/appearances/AppearancesLogic.hpp"

#include "core/Text.hpp"
#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "theming/packs/PThemes.hpp"

#include <iostream>

namespace torvia {

const std::string AppearancesLogic::editMissingMessage =
    "Only locally installed themes can be edited. Please download and install a theme if you don't have any local "
    "user themes.";
const std::string AppearancesLogic::modifyRefusalMessage =
    "Only locally installed themes can be modded. Please download and install a theme if you don't have any local "
    "user themes.";

// Accepts a name only when it is non-empty, not "." or "..", and holds neither '/' nor an embedded
// NUL. For example, "Nordic" passes, while "a/b" and "../x" fail.
bool AppearancesLogic::isSingleSegment(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Two lookups: a folder with no record, a record without the key, and a key stored as false all
// give false.
bool AppearancesLogic::supports(const ThemeSupportMap& support, const std::string& folder, const std::string& key) {
    auto entry = support.find(folder);
    if (entry == support.end()) return false;
    auto flag = entry->second.find(key);
    return flag != entry->second.end() && flag->second;
}

// A folder qualifies for the global row only when its GTK 3, GTK 4 and Shell flags are all set.
bool AppearancesLogic::checkGlobal(const ThemeSupportMap& support, const std::string& folder) {
    return supports(support, folder, "gtk3") && supports(support, folder, "gtk4") && supports(support, folder, "shell");
}

// Walks the theme list in its own order, keeping each qualifying folder with its last segment as
// the shown name. Adwaita is appended after the folders, and only for the global row.
std::vector<ThemeChoice> AppearancesLogic::rowChoices(ThemeRow row, const std::vector<std::string>& themeList,
                                                      const ThemeSupportMap& support) {
    std::vector<ThemeChoice> out;
    for (const auto& folder : themeList) {
        bool ok = false;
        switch (row) {
        case ThemeRow::Global: ok = checkGlobal(support, folder); break;
        case ThemeRow::GTK3: ok = supports(support, folder, "gtk3"); break;
        case ThemeRow::GTK4: ok = supports(support, folder, "gtk4"); break;
        case ThemeRow::Shell: ok = supports(support, folder, "shell"); break;
        }
        if (ok) out.push_back({text::lastSegment(folder), folder});
    }
    if (row == ThemeRow::Global) out.push_back({adwaitaName, adwaitaFolder});
    return out;
}

// The fallbacks differ: GTK 4 shows "Not Applied" when nothing is applied, while GTK 3 and Shell
// show an empty string. The global row always shows the chosen path's last segment.
std::string AppearancesLogic::selectorText(ThemeRow row, const std::string& gtkThemePath,
                                           const std::optional<std::string>& appliedGTK3,
                                           const std::optional<std::string>& appliedGTK4,
                                           const std::optional<std::string>& appliedSHELL) {
    switch (row) {
    case ThemeRow::Global: return text::lastSegment(gtkThemePath);
    case ThemeRow::GTK3: return appliedGTK3.value_or("");
    case ThemeRow::GTK4: return appliedGTK4.value_or("Not Applied");
    case ThemeRow::Shell: return appliedSHELL.value_or("");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// Adwaita's "default" is passed through unchanged as the name. Any other path gives its last
// segment as the name and the whole path as the folder.
AppearancesLogic::ApplyTargets AppearancesLogic::applyTargets(const std::string& gtkThemePath) {
    if (gtkThemePath == adwaitaFolder) return {adwaitaFolder, gtkThemePath};
    return {text::lastSegment(gtkThemePath), gtkThemePath};
}

// This is a plain string comparison, so two spellings of the same folder count as different and
// show the button.
bool AppearancesLogic::showApplyButton(const std::string& gtkThemePath, const std::string& appliedThemePath) {
    return gtkThemePath != appliedThemePath;
}

AppearancesLogic::Loaded AppearancesLogic::loadedValues(const std::string& gtkThemePathFromDesktop,
                                                        const std::string& shellThemeName) {
    // An empty Shell name becomes "Default". The desktop's GTK path is kept whole and also yields
    // the applied name.
    return Loaded{gtkThemePathFromDesktop, text::lastSegment(gtkThemePathFromDesktop),
                  shellThemeName.empty() ? std::string("Default") : shellThemeName};
}

// The folder check comes first, so a missing folder wins even if the list holds entries.
AppearancesLogic::View AppearancesLogic::view(bool themeFolderFound, const std::vector<std::string>& themeList) {
    if (!themeFolderFound) return View::NoThemeFolder;
    if (themeList.empty()) return View::NoThemes;
    return View::Rows;
}

std::string AppearancesLogic::noThemeFolderText(const std::string& home) {
    return "Theme folder not found! Create theme folder and unpack themes into\n" + home + "/.themes";
}

std::string AppearancesLogic::noThemesText(const std::string& home) {
    return "No theme(s) installed yet! Unpack themes into\n" + home + "/.themes";
}

std::optional<std::string> AppearancesLogic::modifyRefusal(const std::string& gtkThemePath) {
    // This is a substring test on "usr/share" anywhere in the path, not a prefix test.
    if (gtkThemePath.find("usr/share") != std::string::npos) return modifyRefusalMessage;
    return std::nullopt;
}

AppearancesLogic::EditTarget AppearancesLogic::editTarget(ThemeRow row, const std::string& home,
                                                          const std::optional<std::string>& appliedGTK3,
                                                          const std::optional<std::string>& appliedGTK4,
                                                          const std::optional<std::string>& appliedSHELL,
                                                          bool darkCss) {
    // The Global case throws before this pointer is dereferenced, so it is set for every row that
    // reaches the value_or below.
    const std::optional<std::string>* name = nullptr;
    switch (row) {
    case ThemeRow::GTK3: name = &appliedGTK3; break;
    case ThemeRow::GTK4: name = &appliedGTK4; break;
    case ThemeRow::Shell: name = &appliedSHELL; break;
    case ThemeRow::Global: throw std::invalid_argument("The global row has no edit button");
    }
    // A missing applied name becomes "", which isSingleSegment rejects, so it ends in
    // ThemeNameError.
    std::string theme = name->value_or("");
    if (!isSingleSegment(theme))
        throw ThemeNameError("\"" + theme + "\" is not a theme folder name; it cannot be opened for editing.");
    // The dark/light choice only affects the GTK rows; the Shell row always opens gnome-shell.css.
    const std::string css = darkCss ? "gtk-dark.css" : "gtk.css";
    std::string file;
    bool gtk = true;
    switch (row) {
    case ThemeRow::GTK3: file = "/gtk-3.0/" + css; break;
    case ThemeRow::GTK4: file = "/gtk-4.0/" + css; break;
    default:
        file = "/gnome-shell/gnome-shell.css";
        gtk = false;
        break;
    }
    // The user's copy that the desktop draws: GTK looks in
    // "~/.local/share/themes" before "~/.themes"; the Shell's user themes
    // look in "~/.themes" first. None there: the "~/.themes" path, which
    // the page reports as missing.
    const std::vector<std::string> roots = gtk ? std::vector<std::string>{"/.local/share/themes/", "/.themes/"}
                                               : std::vector<std::string>{"/.themes/", "/.local/share/themes/"};
    // This is the fallback when neither root has the file; the caller then checks that it exists
    // and reports it as missing.
    std::string path = home + "/.themes/" + theme + file;
    // The first root in search order that holds the file wins.
    for (const std::string& root : roots) {
        if (FileIO::exists(home + root + theme + file)) {
            path = home + root + theme + file;
            break;
        }
    }
    // Both GTK rows update the app's colours, but only GTK 3 asks for a refresh when the editor
    // closes.
    switch (row) {
    case ThemeRow::GTK3: return {path, true, true};
    case ThemeRow::GTK4: return {path, true, false};
    default: return {path, false, false};
    }
}

// The tags follow a fixed order: GTK-4.0, gnome-shell, xfce, cinnamon. GTK 3 never gets a tag, and
// only gnome-shell is drawn plainly.
std::vector<AppearancesLogic::Tag> AppearancesLogic::themeTags(const ThemeSupportMap& support,
                                                               const std::string& folder) {
    std::vector<Tag> out;
    if (supports(support, folder, "gtk4")) out.push_back({"GTK-4.0", true});
    if (supports(support, folder, "shell")) out.push_back({"gnome-shell", false});
    if (supports(support, folder, "xfce")) out.push_back({"xfce", true});
    if (supports(support, folder, "cin")) out.push_back({"cinnamon", true});
    return out;
}

Task<void> AppearancesLogic::scanPacks() {
    std::string failure;
    // Only std::exception is caught; anything else propagates to the awaiting task.
    try {
        co_await PThemes::populatePThemes();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The message is printed outside the handler, and an exception with an empty message prints
    // nothing.
    if (!failure.empty()) {
        std::cout << "Error while getting KX+ Themes\n"
                  << failure << "\n"
                  << "(Listing the theme-pack folder fails for users who never installed a premium theme pack; "
                     "this may be ignored.)"
                  << std::endl;
    }
}

void AppearancesLogic::createThemeFolder(const std::string& home) {
    std::string folder = home + "/.themes";
    // The folder is created only when absent, but the applied icon name is cleared either way.
    if (!FileIO::exists(folder)) FileIO::makeDirs(folder);
    ThemeDt::appliedIcon.clear();
}

} // namespace torvia
