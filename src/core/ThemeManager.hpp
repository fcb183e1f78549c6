// Theme and icon inventories, CSS colour parsing and rewriting, and the
// extension installer.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvia {

class ThemeManager {
public:
    // ---- CSS colours ----
    // (declared by the CSS colour module)

    // ---- Inventories and the extension installer ----
    // Which parts of a desktop theme a folder carries: the keys "gtk3",
    // "gtk4", "shell", "xfce" and "cin", in that order.
    using SupportRecord = nlohmann::ordered_map<std::string, bool>;
    // No result (no UUID given), whether it is installed (checkIfInstalled),
    // or a text: "extension already installed..." or the installation's answer.
    using ExtensionResult = std::variant<std::monostate, bool, std::string>;

    // The system's theme folder; tests point it elsewhere.
    static std::string systemThemesDir;   // "/usr/share/themes"

    // Theme folders as full paths: "~/.themes" first, then the system folder.
    static std::vector<std::string> GTKThemeList;
    // Keyed by the paths of GTKThemeList.
    static std::map<std::string, SupportRecord> themeSupport;
    // Icon theme names and their folders, paired by position:
    // "~/.icons" first, then "~/.local/share/icons".
    static std::vector<std::string> iconList;
    static std::vector<std::string> iconPathList;

    // Refill the lists; true when at least one of the roots exists.
    static Task<bool> populateThemeList();
    static Task<bool> populateIconList();

    // Asks GNOME Shell to install an extension from the extensions website
    // unless "gnome-extensions list" names it already; with checkIfInstalled
    // only answers whether it does. A failing command raises.
    static Task<ExtensionResult> extensionInstaller(std::optional<std::string> uuid, bool checkIfInstalled = false);

    // Whether text has the form of an extension UUID ("name@domain":
    // letters, digits, ".", "_", "-", "@"; starting with a letter or digit).
    static bool isExtensionUuid(const std::string& uuid);
};

} // namespace torvia
