// SPDX-License-Identifier: GPL-3.0-or-later
// The appliers, readers and the extension installer inside a real headless
// GNOME Shell with the User Themes extension enabled (run inside
// tests/harness/in-shell-session.sh --user-themes).
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>

using namespace torvia;
using namespace torvia::test;

namespace {

// Extension UUID shared by the gnome-extensions queries and the installer checks.
const std::string kUserTheme = "user-theme@gnome-shell-extensions.gcampax.github.com";

class InShell : public ::testing::Test {
protected:
    // HOME comes from the session harness, so the appliers write into that session's real home.
    // systemThemesDir is reset in case earlier tests moved it.
    void SetUp() override {
        const char* home = std::getenv("HOME");
        ASSERT_TRUE(home);
        SystemInfo::homeDir = home;
        ThemeManager::systemThemesDir = "/usr/share/themes";
    }
};

// Precondition for the rest: the User Themes extension must be enabled.
TEST_F(InShell, UserThemesIsRunning) {
    EXPECT_NE(output({"gnome-extensions", "info", kUserTheme}).find("State: ENABLED"), std::string::npos);
}

TEST_F(InShell, AppliersReadBackThroughGsettingsDconfAndTheShell) {
    copyTree("/usr/share/themes/Arc-Dark", SystemInfo::homeDir + "/.themes/Arc-Dark");

    runUntilDone(ThemeDt::setGTK3("Arc-Dark"));
    // gsettings prints string values in single quotes, hence the quoted expectation.
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Arc-Dark'");
    // The user's copy, as GTK finds it, before the system's.
    EXPECT_EQ(runUntilDone(ThemeDt::getGTKThemePath()), SystemInfo::homeDir + "/.themes/Arc-Dark");

    runUntilDone(ThemeDt::setShell("Arc-Dark"));
    // The shell theme name is checked through three readers: dconf, the extension's schema, and
    // the program's own getter.
    EXPECT_EQ(output({"dconf", "read", "/org/gnome/shell/extensions/user-theme/name"}), "'Arc-Dark'");
    // The extension's own schema sees the same key.
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.shell.extensions.user-theme", "name"}), "'Arc-Dark'");
    EXPECT_EQ(runUntilDone(ThemeDt::getShellThemeName()), "Arc-Dark");
    // The Shell keeps the extension enabled with the theme in place.
    EXPECT_NE(output({"gnome-extensions", "info", kUserTheme}).find("State: ENABLED"), std::string::npos);

    // Choosing "default" reads back as Adwaita, not as the word default.
    runUntilDone(ThemeDt::setShell("default"));
    EXPECT_EQ(runUntilDone(ThemeDt::getShellThemeName()), "Adwaita");

    // setIcon is not awaited, so the reader is polled until the change is visible.
    ThemeDt::setIcon("Papirus-Dark");
    EXPECT_TRUE(waitFor([] { return runUntilDone(ThemeDt::getIconThemeName()) == "Papirus-Dark"; }));

    // The space and the percent sign in the path test the escaping in both directions between path
    // and picture-uri.
    const std::string picture = SystemInfo::homeDir + "/Pictures/my walls/100% blue.png";
    FileIO::makeDirs(FileIO::parent(picture));
    // If ImageMagick cannot make the picture, a text file is written at that path, since only the
    // path round trip is checked.
    if (run({"convert", "-size", "8x8", "xc:blue", picture}).status != 0) FileIO::writeTextSync(picture, "picture");
    runUntilDone(ThemeDt::setWallpaper(picture));
    EXPECT_EQ(
        ThemeDt::wallpaperPathFromUri(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri"})),
        picture);
    EXPECT_EQ(
        ThemeDt::wallpaperPathFromUri(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri-dark"})),
        picture);

    // setGTK4 takes a theme folder path and records only its final name in theme-info.json.
    runUntilDone(ThemeDt::setGTK4(SystemInfo::homeDir + "/.themes/Arc-Dark"));
    EXPECT_EQ(FileIO::readTextSync(SystemInfo::homeDir + "/.config/gtk-4.0/theme-info.json"),
              "{\"THEME_NAME\":\"Arc-Dark\"}");
    // Clearing the cached value forces the getter to refill it from the written file.
    ThemeDt::appliedGTK4.reset();
    runUntilDone(ThemeDt::getGTK4ThemeName());
    EXPECT_EQ(ThemeDt::appliedGTK4, "Arc-Dark");
}

// With the second argument true, the installer answers a bool for whether the extension is
// installed. A truncated UUID gives false, so only the whole id matches. Without the flag it
// returns a message string instead.
TEST_F(InShell, ExtensionInstallerSeesTheInstalledExtensions) {
    auto answer = runUntilDone(ThemeManager::extensionInstaller(kUserTheme, true));
    ASSERT_TRUE(std::holds_alternative<bool>(answer));
    EXPECT_TRUE(std::get<bool>(answer));
    answer = runUntilDone(ThemeManager::extensionInstaller("user-theme@gnome-shell-extensions", true));
    ASSERT_TRUE(std::holds_alternative<bool>(answer));
    EXPECT_FALSE(std::get<bool>(answer));
    answer = runUntilDone(ThemeManager::extensionInstaller(kUserTheme));
    ASSERT_TRUE(std::holds_alternative<std::string>(answer));
    EXPECT_EQ(std::get<std::string>(answer), "extension already installed...");
}

} // namespace
