// SPDX-License-Identifier: GPL-3.0-or-later
// The theme engine's process-wide state: the app palette and app theme, the
// style values, the current theme folder and the applied theme names; the
// palette reader and the theme appliers and readers.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"

#include <optional>
#include <string>
#include <vector>

namespace torvia {

// What the window toolkit is given as the app theme: the palette and the
// text styles derived from it. The ui layer turns it into a CSS provider.
struct AppThemeData {
    ColorMap colors;
    bool dark = true;       // colour scheme
    double textScale = 1.0; // "Scale up" makes default text larger
    int boldWeight = 400;
    unsigned serial = 0; // bumped on every rebuild
};

class ThemeDt {
public:
    // ---- Palette and app theme (the palette reader) ----
    static ColorMap themeColors;
    // The seven colours the palette holds before its first rebuild.
    static ColorMap startPalette();
    static AppThemeData themeData;
    static unsigned d;   // standard animation duration, milliseconds
    static int boldText; // emphasis font weight
    // Standard easing curve: ease-out cubic, cubic Bezier (0.215, 0.61), (0.355, 1.0).
    static double c(double t);

    static Task<void> setTheme(bool dark = true, bool respectSystem = true);
    static Task<bool> searchTheme(bool dark = true);
    static Task<ColorMap> extractColors(std::string stylesheet);
    static Task<std::string> extractResToFile(std::string bundle, std::string resourcePath);
    static void generateTheme();
    static void initiateFallbackTheme();
    static void setAppTheme();
    static HSLColor changeLight(HSLColor color, double factor, bool light = true);

    // ---- Current folder and applied names ----
    static std::string gtkThemePath;
    static std::optional<std::string> appliedGTK3;
    static std::optional<std::string> appliedGTK4;
    static std::optional<std::string> appliedSHELL;
    static std::string appliedIcon;
    static std::optional<std::string> currentWallpaper;
    static bool themeFolderFound;
    static bool iconFolderFound;

    // ---- Appliers and readers ----
    static Task<void> setGTK3(std::string name);
    static Task<void> setShell(std::string name);
    static Task<void> setGTK4(std::string themeFolder);
    static Task<void> setGTK4Isolate(std::string themeFolder, std::string homeDir);
    static void setIcon(std::string name);
    static Task<void> setWallpaper(std::string imagePath);
    static Task<std::string> getGTKThemePath();
    // Where GTK looks for a theme by its name, in its order: the user's
    // "~/.local/share/themes", then "~/.themes", then the system's folder.
    static std::vector<std::string> themeRoots();
    // The first folder of that name in those roots, or "" when none is
    // there (or the name is no single folder name).
    static std::string themeFolderFor(const std::string& name);
    static Task<void> getGTK4ThemeName();
    static Task<std::string> getShellThemeName();
    static Task<std::string> getIconThemeName();
    static Task<std::vector<std::string>> listResFile(std::string bundle);

    // The Flatpak overrides behind setFlatpakTheme, once the user has given
    // the password (the page shows the dialog): "--filesystem=" with the
    // folder and ":ro" (only for a folder path: not for "default", which is
    // Adwaita, or a bare name), then "--env=GTK_THEME=" with its last
    // segment ("Adwaita" for "default"), each through
    // "sudo -S" with the password on standard input only. Raises with the
    // failing command's text; the first failure skips the second run.
    static Task<void> applyFlatpakTheme(std::string themeFolder, std::string password);

    // Wallpaper settings hold file URIs: the one for a path (made absolute),
    // and the path back from an answer of "gsettings get ... picture-uri"
    // (quoted or not; a value that is not a file URI loses "file://").
    static std::string wallpaperUri(const std::string& imagePath);
    static std::string wallpaperPathFromUri(const std::string& answer);
};

} // namespace torvia
