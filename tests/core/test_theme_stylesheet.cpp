// SPDX-License-Identifier: GPL-3.0-or-later
// A theme's stylesheet read as GTK reads it: real Debian themes whose CSS
// lives in their gtk.gresource, relative imports, and a bundle that unpacks
// far beyond the stylesheet cap.
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeStylesheet.hpp"
#include "platform/FileIO.hpp"
#include "platform/ResourceBundle.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "support/ThemeFixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace torvia;
using namespace torvia::test;
namespace fs = std::filesystem;

namespace {

// gtk is the GTK major version read, dark asks for the dark variant, and packed says whether the
// CSS is expected to come from the theme's resource bundle.
struct RealCase {
    const char* theme;
    int gtk;
    bool dark;
    bool packed;
    const char* colour; // a colour literal the theme's window uses
};

// Themes not installed on the machine are skipped case by case, so on a bare system this test
// checks nothing.
TEST(ThemeStylesheet, RealThemesGiveTheirWholeText) {
    const RealCase cases[] = {
        {"Arc-Dark", 3, false, true, "#383c4a"},  {"Arc-Dark", 4, false, true, "#383c4a"},
        {"Arc", 4, true, true, "#383c4a"},        {"Numix", 3, false, true, "#eee;"},
        {"Yaru-dark", 3, false, true, "#2c2c2c"}, {"Yaru-dark", 4, false, true, "#2c2c2c"},
        {"Materia", 4, false, false, "#f9f9f9"},
    };
    TempHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theme << " " << c.gtk << (c.dark ? " dark" : ""));
        if (!themeInstalled(c.theme)) continue;
        // The copy is made only when the folder is missing, because Arc-Dark appears twice and the
        // second case reuses the first copy.
        const std::string folder = home.at(std::string(".themes/") + c.theme);
        if (!fs::exists(folder)) copySystemTheme(c.theme, folder);
        const auto sheet = runUntilDone(ThemeStylesheet::read(folder, c.gtk, c.dark));
        EXPECT_EQ(sheet.packed, c.packed);
        // A fully read sheet has no unresolved imports, no @import left in its text, and more than
        // 50000 bytes of CSS.
        EXPECT_TRUE(sheet.missing.empty());
        EXPECT_TRUE(ThemeStylesheet::imports(sheet.css).empty());
        EXPECT_GT(sheet.css.size(), 50000u);
        std::string lower = sheet.css;
        // The cast to unsigned char keeps std::tolower defined for bytes above 127. Lowercasing
        // lets the lowercase literals match colours the theme writes in capitals.
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lower.find(c.colour), std::string::npos);
        if (!c.packed) continue;
        // Every picture the text names is in the bundle, by an absolute address.
        EXPECT_FALSE(sheet.assets.empty());
        ResourceBundle bundle(sheet.bundle);
        int inBundle = 0;
        for (const auto& a : sheet.assets) {
            // Assets with an empty resource did not come from the bundle and are not counted.
            if (a.resource.empty()) continue;
            EXPECT_EQ(a.url.rfind("resource:///", 0), 0u) << a.url;
            inBundle += bundle.has(a.resource) ? 1 : 0;
        }
        // More than ten of the named pictures must actually be found in the bundle.
        EXPECT_GT(inBundle, 10);
    }
}

// The sheet is written out as plain files, and its CSS is then read back from the new folder.
TEST(ThemeStylesheet, WrittenPlainItLoadsFromItsOwnFolder) {
    if (!themeInstalled("Arc-Dark")) GTEST_SKIP() << "Arc-Dark is not installed";
    TempHome home;
    const std::string folder = copySystemTheme("Arc-Dark", home.at(".themes/Arc-Dark"));
    const auto sheet = runUntilDone(ThemeStylesheet::read(folder, 4));
    const std::string out = home.at("copy");
    ThemeStylesheet::writePlain(sheet, out, "gtk.css");
    const std::string css = FileIO::readTextSync(out + "/gtk.css");
    EXPECT_TRUE(ThemeStylesheet::imports(css).empty());
    // Every picture the bundle holds is beside the copy; the few the theme
    // names but never packed keep their address, as GTK would miss them too.
    ResourceBundle bundle(sheet.bundle);
    int pictures = 0;
    for (const auto& u : ThemeStylesheet::urls(css)) {
        if (u.value.rfind("resource://", 0) == 0) {
            EXPECT_FALSE(bundle.has(u.value.substr(11))) << u.value;
            continue;
        }
        // Every other address is relative to the output folder and must name a file written there.
        EXPECT_TRUE(fs::is_regular_file(out + "/" + u.value)) << u.value;
        ++pictures;
    }
    EXPECT_GT(pictures, 100);
}

// The top sheet has a commented-out import that must be ignored. It also imports a part and a
// missing file, and the part imports the top sheet back, which forms a cycle.
TEST(ThemeStylesheet, RelativeImportsCyclesAndTheirAddresses) {
    TempHome home;
    home.write("T/gtk-3.0/gtk.css", "/* @import url(\"never.css\"); */\n@import url(\"parts/colours.css\");\n"
                                    "@import 'gone.css';\nwindow { background-image: url(\"top.png\"); }\n");
    home.write("T/gtk-3.0/parts/colours.css", "@import url(\"../gtk.css\");\n"
                                              "@define-color theme_bg_color #102030;\n"
                                              "button { background-image: url(img/b.png), url('data:x'); }\n");
    const auto sheet = runUntilDone(ThemeStylesheet::read(home.at("T"), 3));
    EXPECT_FALSE(sheet.packed);
    // The import back to the first file and the missing one stay as written.
    EXPECT_EQ(sheet.missing, (std::vector<std::string>{"file://" + home.at("T/gtk-3.0/gtk.css"), "gone.css"}));
    EXPECT_NE(sheet.css.find("@define-color theme_bg_color #102030;"), std::string::npos);
    EXPECT_NE(sheet.css.find("url(\"file://" + home.at("T/gtk-3.0/parts/img/b.png") + "\")"), std::string::npos);
    EXPECT_NE(sheet.css.find("url('data:x')"), std::string::npos);
    // A url in the top sheet keeps its relative text, yet its asset below is still resolved to an
    // absolute file.
    EXPECT_NE(sheet.css.find("url(\"top.png\")"), std::string::npos);
    // Assets follow the order of the inlined text: the part's picture first, then the top sheet's.
    ASSERT_EQ(sheet.assets.size(), 2u);
    EXPECT_EQ(sheet.assets[0].file, home.at("T/gtk-3.0/parts/img/b.png"));
    EXPECT_EQ(sheet.assets[1].file, home.at("T/gtk-3.0/top.png"));
    // "." parts are dropped and ".." removes the part before it. A ".." at the root stays at the
    // root, so "/../../x" becomes "/x".
    EXPECT_EQ(ThemeStylesheet::normalise("/a/b/../c/./d"), "/a/c/d");
    EXPECT_EQ(ThemeStylesheet::normalise("/../../x"), "/x");
}

TEST(ThemeStylesheet, AResourceBombIsRefusedAtOnceAndLeavesNothing) {
    TempHome home;
    // The app's home is pointed at the temporary one before the theme is set.
    SystemInfo::homeDir = home.path();
    const std::string dir = home.at(".themes/Bomb/gtk-3.0");
    fs::create_directories(dir);
    home.write(".themes/Bomb/gtk-3.0/gtk.css", "@import url(\"resource:///org/bomb/gtk.css\");\n");
    // The bundle file stays under 1 MB, yet the stylesheet it holds unpacks to at least 24 MB.
    makeResourceBomb(dir, "/org/bomb/gtk.css", 24);
    EXPECT_LT(fs::file_size(dir + "/gtk.gresource"), 1u << 20);
    EXPECT_GE(ResourceBundle(dir + "/gtk.gresource").size("/org/bomb/gtk.css"), 24u << 20);

    // The timer covers both the read and setTheme. Together they must finish within 2 s, so the
    // size must be refused before the resource is unpacked.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(runUntilDone(ThemeStylesheet::read(home.at(".themes/Bomb"), 3)), FileError);
    ThemeDt::gtkThemePath = home.at(".themes/Bomb");
    testing::internal::CaptureStdout();
    runUntilDone(ThemeDt::setTheme(false, false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_NE(out.find("larger than 16 MB"), std::string::npos) << out;
    EXPECT_NE(out.find("Fallback theme initiated"), std::string::npos) << out;
    // After falling back, setTheme leaves no theme.css in the theme's folder.
    EXPECT_FALSE(fs::exists(dir + "/theme.css"));
}

} // namespace
