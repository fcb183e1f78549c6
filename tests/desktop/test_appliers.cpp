// SPDX-License-Identifier: GPL-3.0-or-later
// The appliers and readers against real gsettings and dconf on a private
// session bus (run inside tests/harness/in-desktop-session.sh).
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "core/ThemeStylesheet.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using namespace torvia;
using namespace torvia::test;

namespace {

const std::string kInterface = "org.gnome.desktop.interface";
const std::string kBackground = "org.gnome.desktop.background";
// The dconf path that setShell writes and getShellThemeName reads.
const std::string kShellKey = "/org/gnome/shell/extensions/user-theme/name";

// Gives each test a temporary home, an empty system themes folder inside it and cleared ThemeDt
// records, so no applied name carries over from an earlier test.
class Appliers : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = home.at("system-themes");
        FileIO::makeDirs(ThemeManager::systemThemesDir);
        ThemeDt::appliedGTK3.reset();
        ThemeDt::appliedGTK4.reset();
        ThemeDt::appliedSHELL.reset();
        ThemeDt::currentWallpaper.reset();
    }
    // systemThemesDir is shared static state and is put back to the real folder, which later tests
    // that copy real themes rely on.
    void TearDown() override { ThemeManager::systemThemesDir = "/usr/share/themes"; }

    TempHome home;
};

// given is passed to the setter, applied is what ThemeDt records, and printed is the GVariant text
// the tools show. It is single-quoted, and double-quoted when the name holds a single quote:
// "it's" prints as "it's" in double quotes.
struct NameCase {
    std::string given;
    std::string applied;
    std::string printed; // what gsettings/dconf show
};

// "default" maps to "Adwaita", and "-x" must come back as a value, not be taken as an option by
// the command.
const NameCase kNames[] = {
    {"Arc-Dark", "Arc-Dark", "'Arc-Dark'"},
    {"default", "Adwaita", "'Adwaita'"},
    {"My Theme", "My Theme", "'My Theme'"},
    {"it's", "it's", "\"it's\""},
    {"-x", "-x", "'-x'"},
};

TEST_F(Appliers, SetGTK3WritesTheSettingAndRecordsTheName) {
    for (const auto& c : kNames) {
        runUntilDone(ThemeDt::setGTK3(c.given));
        // The same value must be visible through both gsettings and dconf, since they share one
        // backend on this session bus.
        EXPECT_EQ(output({"gsettings", "get", kInterface, "gtk-theme"}), c.printed) << c.given;
        EXPECT_EQ(output({"dconf", "read", "/org/gnome/desktop/interface/gtk-theme"}), c.printed) << c.given;
        EXPECT_EQ(ThemeDt::appliedGTK3, c.applied);
    }
}

TEST_F(Appliers, SetShellWritesTheDconfKeyAndReadsItBack) {
    for (const auto& c : kNames) {
        runUntilDone(ThemeDt::setShell(c.given));
        EXPECT_EQ(output({"dconf", "read", kShellKey}), c.printed) << c.given;
        EXPECT_EQ(ThemeDt::appliedSHELL, c.applied);
        EXPECT_EQ(runUntilDone(ThemeDt::getShellThemeName()), c.applied);
    }
    // After the key is reset, the getter must return "" rather than throw.
    output({"dconf", "reset", kShellKey});
    EXPECT_EQ(runUntilDone(ThemeDt::getShellThemeName()), "");
}

TEST_F(Appliers, FailingCommandsArePrintedAndNamesStay) {
    // The scripts make gsettings fail with text on standard error and dconf exit with status 3, so
    // every setter and getter here meets a failing command.
    StandIns bin;
    bin.add("gsettings", "echo 'no settings here' >&2\nexit 1\n");
    bin.add("dconf", "exit 3\n");
    ThemeDt::appliedGTK3 = "Before";
    ThemeDt::appliedSHELL = "Before";
    // Each CaptureStdout must be ended by GetCapturedStdout before another capture starts.
    testing::internal::CaptureStdout();
    runUntilDone(ThemeDt::setGTK3("Arc"));
    runUntilDone(ThemeDt::setShell("Arc"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ThemeDt::appliedGTK3, "Before");
    EXPECT_EQ(ThemeDt::appliedSHELL, "Before");
    // Failures are reported on standard output, with the command's standard error included,
    // instead of being thrown.
    EXPECT_NE(printed.find("setGTK3 failed"), std::string::npos) << printed;
    EXPECT_NE(printed.find("no settings here"), std::string::npos) << printed;
    EXPECT_NE(printed.find("setShell failed"), std::string::npos) << printed;
    // The getters throw where the setters only print.
    EXPECT_THROW(runUntilDone(ThemeDt::getShellThemeName()), std::exception);
    EXPECT_THROW(runUntilDone(ThemeDt::getIconThemeName()), std::exception);
}

TEST_F(Appliers, SetIconReturnsAtOnceAndTheSettingFollows) {
    for (const std::string name : {"Papirus-Dark", "Numix Circle"}) {
        // setIcon is not awaited; waitFor polls the getter until the setting shows the new name.
        ThemeDt::setIcon(name);
        EXPECT_TRUE(waitFor([&] { return runUntilDone(ThemeDt::getIconThemeName()) == name; })) << name;
    }
}

TEST_F(Appliers, GetGTKThemePathFindsTheFolderInGtksOrder) {
    // GTK takes ~/.local/share/themes, then ~/.themes, then the system's.
    FileIO::makeDirs(ThemeManager::systemThemesDir + "/All");
    FileIO::makeDirs(ThemeManager::systemThemesDir + "/Both");
    FileIO::makeDirs(ThemeManager::systemThemesDir + "/SystemOnly");
    FileIO::makeDirs(home.at(".themes/All"));
    FileIO::makeDirs(home.at(".themes/Both"));
    FileIO::makeDirs(home.at(".themes/User Only"));
    FileIO::makeDirs(home.at(".local/share/themes/All"));
    FileIO::makeDirs(home.at(".local/share/themes/Local"));
    // A plain file named like a theme must not count as a theme folder.
    home.write(".themes/AFile", "not a folder");
    // "All" exists in all three places and resolves to ~/.local/share/themes, and "Both" resolves
    // to ~/.themes over the system copy. "AFile", unknown names and "../.." come back exactly as
    // set.
    const std::pair<std::string, std::string> cases[] = {
        {"All", home.at(".local/share/themes/All")},
        {"Both", home.at(".themes/Both")},
        {"SystemOnly", ThemeManager::systemThemesDir + "/SystemOnly"},
        {"User Only", home.at(".themes/User Only")},
        {"Local", home.at(".local/share/themes/Local")},
        {"AFile", "AFile"},
        {"Nowhere", "Nowhere"},
        {"../..", "../.."},
    };
    for (const auto& [name, expected] : cases) {
        output({"gsettings", "set", kInterface, "gtk-theme", name});
        EXPECT_EQ(runUntilDone(ThemeDt::getGTKThemePath()), expected) << name;
    }
}

// Depends on Arc-Dark being installed on the test machine.
TEST_F(Appliers, GetGTKThemePathAgainstTheRealSystemFolder) {
    ThemeManager::systemThemesDir = "/usr/share/themes";
    output({"gsettings", "set", kInterface, "gtk-theme", "Arc-Dark"});
    EXPECT_EQ(runUntilDone(ThemeDt::getGTKThemePath()), "/usr/share/themes/Arc-Dark");
}

// ---- GTK 4 ----

TEST_F(Appliers, SetGTK4WithRealThemes) {
    // Materia's gtk-4.0 is plain CSS and copied as it is; Arc-Dark's and
    // Yaru-dark's only import their bundle, and the copy holds the CSS GTK
    // reads from it with its pictures; Numix and Adwaita have no gtk-4.0,
    // so no copy is left and nothing is recorded.
    for (const std::string theme : {"Materia", "Arc-Dark", "Yaru-dark", "Numix", "Adwaita"}) {
        SCOPED_TRACE(theme);
        // Themes missing from this machine are skipped, so the test passes with any subset
        // installed.
        if (!FileIO::isDir("/usr/share/themes/" + theme)) continue;
        const std::string folder = home.at(".themes/" + theme);
        copyTree("/usr/share/themes/" + theme, folder);
        // A leftover gtk.css from an earlier theme, which every case must replace or remove.
        home.write(".config/gtk-4.0/gtk.css", "/* the previous theme's copy */");
        ThemeDt::appliedGTK4 = "Before";
        const bool hasGtk4 = FileIO::isDir("/usr/share/themes/" + theme + "/gtk-4.0");
        // A theme counts as packed when its gtk-4.0 folder holds a gtk.gresource bundle.
        const bool packed = hasGtk4 && FileIO::exists("/usr/share/themes/" + theme + "/gtk-4.0/gtk.gresource");

        runUntilDone(ThemeDt::setGTK4(folder));

        const std::string target = home.at(".config/gtk-4.0");
        if (hasGtk4) {
            // A packed theme yields exactly gtk-dark.css, gtk.css and resources, and a plain one
            // yields a copy of its own folder. theme-info.json is added, then sort and unique drop
            // the duplicate when the theme already ships one: {"gtk.css","theme-info.json"} plus
            // "theme-info.json" becomes {"gtk.css","theme-info.json"}.
            std::vector<std::string> expected = packed
                                                    ? std::vector<std::string>{"gtk-dark.css", "gtk.css", "resources"}
                                                    : entries("/usr/share/themes/" + theme + "/gtk-4.0");
            expected.push_back("theme-info.json");
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            EXPECT_EQ(entries(target), expected);
            // The record is compact JSON holding only the folder name.
            EXPECT_EQ(home.read(".config/gtk-4.0/theme-info.json"), "{\"THEME_NAME\":\"" + theme + "\"}");
            EXPECT_EQ(ThemeDt::appliedGTK4, theme);
            const std::string css = home.read(".config/gtk-4.0/gtk.css");
            if (packed) {
                // The CSS read from the bundle is written out whole, with no imports left, so it
                // is expected to be large.
                EXPECT_TRUE(ThemeStylesheet::imports(css).empty());
                EXPECT_GT(css.size(), 50000u);
            } else {
                EXPECT_EQ(css, FileIO::readTextSync("/usr/share/themes/" + theme + "/gtk-4.0/gtk.css"));
            }
        } else {
            // No copy can be made: the previous one goes, the row names none.
            EXPECT_FALSE(FileIO::exists(target));
            // A missing gtk-4.0 clears the record to no value rather than leaving "Before".
            EXPECT_EQ(ThemeDt::appliedGTK4, std::nullopt);
        }
        // Nothing else may appear under .config, and the target goes so the next theme starts
        // without a copy.
        EXPECT_EQ(entries(home.at(".config")), hasGtk4 ? (std::vector<std::string>{"gtk-4.0", "user-dirs.dirs"})
                                                       : std::vector<std::string>{"user-dirs.dirs"});
        FileIO::removeTree(target);
    }
}

// A bundle that cannot be loaded is treated like a theme with no gtk-4.0: the old copy goes and
// the record is cleared.
TEST_F(Appliers, SetGTK4OfAPackedThemeWhoseBundleIsGoneIsNotApplied) {
    home.write(".themes/Broken/gtk-4.0/gtk.css", "@import url(\"resource:///org/broken/gtk.css\");\n");
    home.write(".themes/Broken/gtk-4.0/gtk.gresource", "not a bundle");
    home.write(".config/gtk-4.0/gtk.css", "/* the previous theme's copy */");
    ThemeDt::appliedGTK4 = "Before";
    runUntilDone(ThemeDt::setGTK4(home.at(".themes/Broken")));
    EXPECT_FALSE(home.exists(".config/gtk-4.0"));
    EXPECT_EQ(ThemeDt::appliedGTK4, std::nullopt);
}

TEST_F(Appliers, SetGTK4ReplacesARecordThatCameWithTheThemeAndReadsItBack) {
    home.write(".themes/Odd Name/gtk-4.0/gtk.css", "window {}");
    home.write(".themes/Odd Name/gtk-4.0/theme-info.json", "{\"THEME_NAME\": \"Other\", \"x\": 1}");
    // The trailing slash must not change the recorded name, which is the folder's name, not the
    // THEME_NAME inside the theme's own file.
    runUntilDone(ThemeDt::setGTK4(home.at(".themes/Odd Name/")));
    EXPECT_EQ(home.read(".config/gtk-4.0/theme-info.json"), "{\"THEME_NAME\":\"Odd Name\"}");
    // The theme's own copy is left alone.
    EXPECT_EQ(home.read(".themes/Odd Name/gtk-4.0/theme-info.json"), "{\"THEME_NAME\": \"Other\", \"x\": 1}");
    ThemeDt::appliedGTK4.reset();
    runUntilDone(ThemeDt::getGTK4ThemeName());
    // Reading the copied record back restores the name after the in-memory record was cleared.
    EXPECT_EQ(ThemeDt::appliedGTK4, "Odd Name");
}

TEST_F(Appliers, SetGTK4ThroughALinkCopiesTheTarget) {
    home.write(".themes/Linked/real4/gtk.css", "window {}");
    FileIO::makeDirs(home.at(".themes/Linked"));
    // A relative link, so the copy must resolve it against the theme folder.
    ASSERT_EQ(run({"ln", "-s", "real4", home.at(".themes/Linked/gtk-4.0")}).status, 0);
    runUntilDone(ThemeDt::setGTK4(home.at(".themes/Linked")));
    EXPECT_FALSE(std::filesystem::is_symlink(home.at(".config/gtk-4.0")));
    EXPECT_EQ(entries(home.at(".config/gtk-4.0")), (std::vector<std::string>{"gtk.css", "theme-info.json"}));
    EXPECT_EQ(entries(home.at(".themes/Linked/real4")), std::vector<std::string>{"gtk.css"});
}

TEST_F(Appliers, SetGTK4DefaultRemovesTheFolder) {
    home.write(".config/gtk-4.0/theme-info.json", "{\"THEME_NAME\":\"Arc\"}");
    ThemeDt::appliedGTK4 = "Arc";
    runUntilDone(ThemeDt::setGTK4("default"));
    EXPECT_FALSE(home.exists(".config/gtk-4.0"));
    // "default" removes the copy but leaves the recorded name alone.
    EXPECT_EQ(ThemeDt::appliedGTK4, "Arc");
    runUntilDone(ThemeDt::setGTK4("default")); // nothing there: fine
    EXPECT_FALSE(home.exists(".config/gtk-4.0"));
}

TEST_F(Appliers, SetGTK4IsolateWorksOnTheGivenHomeOnly) {
    TempHome other;
    copyTree("/usr/share/themes/Arc", home.at(".themes/Arc"));
    ThemeDt::appliedGTK4 = "Before";
    // The isolated form writes only under the given home and leaves the shared record unchanged.
    runUntilDone(ThemeDt::setGTK4Isolate(home.at(".themes/Arc"), other.path()));
    EXPECT_EQ(other.read(".config/gtk-4.0/theme-info.json"), "{\"THEME_NAME\":\"Arc\"}");
    EXPECT_FALSE(home.exists(".config/gtk-4.0"));
    EXPECT_EQ(ThemeDt::appliedGTK4, "Before");
    runUntilDone(ThemeDt::setGTK4Isolate("default", other.path()));
    EXPECT_FALSE(other.exists(".config/gtk-4.0"));
}

TEST_F(Appliers, GetGTK4ThemeNameCases) {
    struct Case {
        std::optional<std::string> file; // no value: no file
        std::optional<std::string> expected;
    };
    // No file keeps "Before", and valid JSON without THEME_NAME clears the record. A non-object, a
    // non-string name or text that is not JSON all give "Not Set".
    const Case cases[] = {
        {std::nullopt, "Before"},     {"{\"THEME_NAME\":\"Materia\"}", "Materia"}, {"{\"other\":1}", std::nullopt},
        {"[\"Materia\"]", "Not Set"}, {"{\"THEME_NAME\":3}", "Not Set"},           {"not json", "Not Set"},
    };
    for (const auto& c : cases) {
        FileIO::removeTree(home.at(".config/gtk-4.0"));
        if (c.file) home.write(".config/gtk-4.0/theme-info.json", *c.file);
        ThemeDt::appliedGTK4 = "Before";
        runUntilDone(ThemeDt::getGTK4ThemeName());
        EXPECT_EQ(ThemeDt::appliedGTK4, c.expected) << c.file.value_or("(none)");
        // The folder exists after every call, even when it was removed and no file was written, so
        // the getter creates it.
        EXPECT_TRUE(FileIO::isDir(home.at(".config/gtk-4.0")));
    }
}

// ---- Wallpaper ----

TEST_F(Appliers, SetWallpaperWritesFileAddressesThatSurviveTheRoundTrip) {
    // Names with a space, a percent sign, a single quote, "#", "&" and non-ASCII letters, each
    // needing escaping in a file address.
    const std::string names[] = {"plain.png", "my walls/50% off.png", "it's #1 & more.jpg", "ünï cödé.png"};
    for (const auto& name : names) {
        const std::string path = home.at("Pictures/" + name);
        home.write("Pictures/" + name, "picture");
        // A small copy left from earlier, which setting a wallpaper must delete.
        home.write(".RuoData/compressed/img.jpg", "old small copy");
        runUntilDone(ThemeDt::setWallpaper(path));
        EXPECT_EQ(ThemeDt::currentWallpaper, path);
        EXPECT_FALSE(home.exists(".RuoData/compressed/img.jpg"));
        for (const std::string key : {"picture-uri", "picture-uri-dark"}) {
            const std::string answer = output({"gsettings", "get", kBackground, key});
            // Either quoting form is accepted because gsettings switches to double quotes when the
            // value holds a single quote.
            EXPECT_TRUE(answer.rfind("'file:///", 0) == 0 || answer.rfind("\"file:///", 0) == 0) << answer;
            EXPECT_EQ(ThemeDt::wallpaperPathFromUri(answer), path) << answer;
        }
    }
    // What GLib itself makes of the address.
    const std::string answer = output({"gsettings", "get", kBackground, "picture-uri"});
    // GLib percent-encodes the spaces and each non-ASCII byte.
    EXPECT_EQ(answer, "'file://" + home.path() + "/Pictures/%C3%BCn%C3%AF%20c%C3%B6d%C3%A9.png'");
}

// A missing picture leaves the setting, the small copy and the record exactly as they were.
TEST_F(Appliers, SetWallpaperWithAMissingFileDoesNothing) {
    output({"gsettings", "set", kBackground, "picture-uri", "file:///before.png"});
    home.write(".RuoData/compressed/img.jpg", "small copy");
    ThemeDt::currentWallpaper = "/before.png";
    runUntilDone(ThemeDt::setWallpaper(home.at("Pictures/missing.png")));
    EXPECT_EQ(output({"gsettings", "get", kBackground, "picture-uri"}), "'file:///before.png'");
    EXPECT_TRUE(home.exists(".RuoData/compressed/img.jpg"));
    EXPECT_EQ(ThemeDt::currentWallpaper, "/before.png");
}

TEST_F(Appliers, SetWallpaperFailsWhenTheFirstSettingFails) {
    home.write("Pictures/a.png", "picture");
    StandIns bin;
    // Each call's arguments are appended to "calls" and every call fails.
    bin.add("gsettings", "echo \"$*\" >> '" + bin.at("calls") + "'\nexit 1\n");
    EXPECT_THROW(runUntilDone(ThemeDt::setWallpaper(home.at("Pictures/a.png"))), std::exception);
    // The record is set before the first gsettings call, so it keeps the new path even though the
    // apply failed.
    EXPECT_EQ(ThemeDt::currentWallpaper, home.at("Pictures/a.png"));
    // Only one call is logged: the failure of picture-uri stops picture-uri-dark from being tried.
    EXPECT_EQ(bin.read("calls"),
              "set org.gnome.desktop.background picture-uri 'file://" + home.path() + "/Pictures/a.png'\n");
}

TEST(WallpaperAddress, ReadsAnswersOfEveryForm) {
    // Quotes and a trailing line break are stripped, the scheme is dropped and escapes are
    // decoded: %20 becomes a space and %25 becomes "%". Text without a scheme is taken as a path.
    EXPECT_EQ(ThemeDt::wallpaperPathFromUri("'file:///a%20b/50%25.png'\n"), "/a b/50%.png");
    EXPECT_EQ(ThemeDt::wallpaperPathFromUri("\"file:///it's.png\""), "/it's.png");
    EXPECT_EQ(ThemeDt::wallpaperPathFromUri("'file:///plain.png'"), "/plain.png");
    EXPECT_EQ(ThemeDt::wallpaperPathFromUri("'/no/scheme.png'"), "/no/scheme.png");
    EXPECT_EQ(ThemeDt::wallpaperPathFromUri("''"), "");
    EXPECT_EQ(ThemeDt::wallpaperUri("/a b/50%.png"), "file:///a%20b/50%25.png");
}

// ---- Flatpak ----

TEST_F(Appliers, FlatpakOverridesGetThePasswordOnStandardInputOnly) {
    // The password holds a space and a single quote, so any shell quoting of it would show up.
    const std::string password = "s3cr3t pass'word";
    StandIns bin;
    // The sudo script logs its arguments, its environment and all of its standard input to
    // separate files, then prints a line.
    bin.add("sudo", "printf '%s\\n' \"$*\" >> '" + bin.at("args") +
                        "'\n"
                        "env >> '" +
                        bin.at("env") +
                        "'\n"
                        "cat >> '" +
                        bin.at("stdin") +
                        "'\n"
                        "echo 'override done'\n");
    testing::internal::CaptureStdout();
    runUntilDone(ThemeDt::applyFlatpakTheme(home.at(".themes/My Theme"), password));
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(bin.read("args"), "-S flatpak override --filesystem=" + home.at(".themes/My Theme") +
                                    ":ro\n"
                                    "-S flatpak override --env=GTK_THEME=My Theme\n");
    // One line per sudo run, and two runs for a theme folder.
    EXPECT_EQ(bin.read("stdin"), password + "\n" + password + "\n");
    // The password must appear neither in the child's environment nor in anything printed.
    EXPECT_EQ(bin.read("env").find(password), std::string::npos);
    EXPECT_EQ(printed.find(password), std::string::npos) << printed;
    EXPECT_NE(printed.find("sudo -S flatpak override"), std::string::npos) << printed;
}

TEST_F(Appliers, FlatpakFailureStopsAtTheFirstRunAndHidesThePassword) {
    const std::string password = "hunter2";
    StandIns bin;
    // This script reads the password and echoes it back on standard error before failing, so the
    // error text is checked for masking.
    bin.add("sudo", "printf '%s\\n' \"$*\" >> '" + bin.at("args") +
                        "'\n"
                        "read pw\n"
                        "echo \"Sorry, try again. (got $pw)\" >&2\n"
                        "exit 1\n");
    testing::internal::CaptureStdout();
    std::string error;
    try {
        runUntilDone(ThemeDt::applyFlatpakTheme("/usr/share/themes/Arc", password));
    } catch (const std::exception& e) {
        error = e.what();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(error.find("Sorry, try again."), std::string::npos) << error;
    EXPECT_EQ(error.find(password), std::string::npos) << error;
    EXPECT_EQ(printed.find(password), std::string::npos) << printed;
    // Only the first run is logged, so the env override is never attempted after a failure.
    EXPECT_EQ(bin.read("args"), "-S flatpak override --filesystem=/usr/share/themes/Arc:ro\n");
}

TEST_F(Appliers, FlatpakGetsAFolderOnlyWhenThereIsOne) {
    // Adwaita lives inside GTK: "--filesystem=default" would fail the apply.
    const std::pair<std::string, std::string> cases[] = {
        {"default", "-S flatpak override --env=GTK_THEME=Adwaita\n"},
        {"Numix", "-S flatpak override --env=GTK_THEME=Numix\n"},
        {"/usr/share/themes/Numix", "-S flatpak override --filesystem=/usr/share/themes/Numix:ro\n"
                                    "-S flatpak override --env=GTK_THEME=Numix\n"},
    };
    for (const auto& [folder, want] : cases) {
        SCOPED_TRACE(folder);
        StandIns bin;
        // The script reads and discards its input so the password written to it is consumed.
        bin.add("sudo", "printf '%s\\n' \"$*\" >> '" + bin.at("args") + "'\ncat > /dev/null\n");
        testing::internal::CaptureStdout();
        runUntilDone(ThemeDt::applyFlatpakTheme(folder, "pw"));
        // The captured text is dropped, but the call is still needed to end the capture.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(bin.read("args"), want);
    }
}

// ---- Resource bundles ----

TEST_F(Appliers, ListResFileListsTheShellsBundle) {
    const std::string bundle = "/usr/share/gnome-shell/gnome-shell-theme.gresource";
    ASSERT_TRUE(FileIO::exists(bundle)) << "no GNOME Shell theme bundle (gnome-shell is in tools/packages.txt)";
    // The result must match the gresource tool's listing line by line.
    auto paths = runUntilDone(ThemeDt::listResFile(bundle));
    std::vector<std::string> expected;
    std::string all = output({"gresource", "list", bundle});
    // Splits the listing at line breaks: "a\nb" gives "a" and "b". The final line break was
    // already removed by output(), so no empty entry is added.
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        expected.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(paths, expected);
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/org/gnome/shell/theme/gnome-shell.css"), paths.end());
    // A bundle that does not exist makes the call throw.
    EXPECT_THROW(runUntilDone(ThemeDt::listResFile(home.at("missing.gresource"))), std::exception);
}

} // namespace
