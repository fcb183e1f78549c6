// SPDX-License-Identifier: GPL-3.0-or-later
// Real Debian themes, many of them packed in a gtk.gresource, as plain GTK
// programs draw them after the program applied them: a GTK 4 program
// started in a home holding the applied ~/.config/gtk-4.0 copy draws what
// GTK 4 draws with the theme set by name, and warns of no failed import; a
// GTK 3 program under the "-Adaptive" copy shows another accent colour than
// under its base. Each program runs on its own (under Xvfb) and saves what
// it drew; the pictures are compared here.
#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "core/ThemeStylesheet.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "support/ThemeFixtures.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/appearances/AppearancesLogic.hpp"
#include "theming/editor/ChangeColorsLogic.hpp"
#include "theming/editor/ChangeColorsState.hpp"
#include "theming/maker/CSS.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace torvia;
using namespace torvia::test;

namespace {

struct Drawn {
    bool ok = false;
    std::string err;
    std::uint32_t window = 0, button = 0; // 0xRRGGBB
};

std::uint32_t pixel(GdkPixbuf* pb, int x, int y) {
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* q = gdk_pixbuf_read_pixels(pb) + size_t(y) * stride + size_t(x) * n;
    return std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
}

// Runs a plain GTK program in a home (GTK_THEME set only when a name is
// given) and reads its window and button colours from what it saved.
Drawn draw(const std::vector<std::string>& program, const TempHome& home, const std::string& themeName,
           const std::string& picture) {
    std::vector<std::string> env{"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.at(".config"),
                                 "XDG_DATA_HOME=" + home.at(".local/share")};
    if (!themeName.empty()) env.push_back("GTK_THEME=" + themeName);
    std::vector<std::string> argv = program;
    argv.push_back(picture);
    const Ran r = runProgram(argv, env);
    Drawn d;
    d.err = r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    int bx = 0, by = 0, bw = 0, bh = 0;
    std::istringstream in(r.out);
    std::string word;
    in >> word >> bx >> by >> bw >> bh;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    if (!pb || word != "button") {
        ADD_FAILURE() << "nothing drawn: " << r.out << r.err;
        if (pb) g_object_unref(pb);
        return d;
    }
    d.window = pixel(pb, 20, gdk_pixbuf_get_height(pb) - 20);
    d.button = pixel(pb, bx + 4, by + bh / 2);
    d.ok = true;
    g_object_unref(pb);
    return d;
}

std::string hex(std::uint32_t c) {
    char b[8];
    g_snprintf(b, sizeof b, "#%06x", c);
    return b;
}

std::vector<std::string> gtk4Program() {
    const char* probe = g_getenv("TORVIA_PLAIN_GTK4");
    return {probe ? probe : "plain-gtk4-window"};
}

std::vector<std::string> gtk3Program() {
    return {"/usr/bin/python3", sourceRoot() + "/tests/look/gtk_window_colour.py", "3"};
}

TEST(PackedThemes, AnAppliedGtk4CopyDrawsAsTheThemeByName) {
    int tried = 0;
    for (const std::string theme : {"Arc-Dark", "Numix", "Yaru-dark", "Materia", "Greybird", "Orchis"}) {
        SCOPED_TRACE(theme);
        if (!themeInstalled(theme)) continue;
        ++tried;
        TempHome applied, byName;
        SystemInfo::homeDir = applied.path();
        // The previous theme's copy, which must not stay for a theme
        // without GTK 4 style.
        applied.write(".config/gtk-4.0/gtk.css", "window { background-color: #ff00ff; }\n");
        const std::string folder = copySystemTheme(theme, applied.at(".themes/" + theme));
        runUntilDone(ThemeDt::setGTK4(folder));

        const Drawn mine = draw(gtk4Program(), applied, "", applied.at("applied.png"));
        const Drawn real = draw(gtk4Program(), byName, theme, byName.at("by-name.png"));
        ASSERT_TRUE(mine.ok && real.ok);
        // The copy lies over GTK's own style as user CSS, so only what the
        // theme itself sets is compared: the window's colour.
        EXPECT_EQ(hex(mine.window), hex(real.window));
        EXPECT_EQ(mine.err.find("Failed to import"), std::string::npos) << mine.err;
        if (!FileIO::isDir(folder + "/gtk-4.0")) {
            EXPECT_FALSE(applied.exists(".config/gtk-4.0"));
            EXPECT_EQ(ThemeDt::appliedGTK4, std::nullopt);
        } else {
            EXPECT_EQ(ThemeDt::appliedGTK4, theme);
        }
    }
    EXPECT_GE(tried, 3);
}

TEST(PackedThemes, AdaptiveCopiesOfPackedThemesShowTheirNewAccent) {
    // A wallpaper of DodgerBlue and orange, set as the desktop does.
    for (const std::string theme : {"Arc-Dark", "Yaru-dark"}) {
        SCOPED_TRACE(theme);
        if (!themeInstalled(theme)) continue;
        TempHome home;
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = home.at("system");
        FileIO::makeDirs(home.at("system"));
        home.write(".RuoData/Torvia/data.json", "{}");
        AppData::DataFile = nlohmann::ordered_json::object();
        const Ran made = runProgram({"convert", "-size", "70x10", "xc:#1E90FF", "-size", "30x10", "xc:#FFA500",
                                     "+append", home.at("wall.png")});
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(runProgram({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark",
                              GnomeCmd::fileUri(home.at("wall.png"))})
                      .status,
                  0);
        const std::string base = copySystemTheme(theme, home.at(".themes/" + theme));
        ThemeDt::gtkThemePath = base;
        runUntilDone(AdaptiveTheming::genColours("tint"));
        const std::string copy = home.at(".themes/" + theme + "-Adaptive");
        ASSERT_EQ(ThemeDt::gtkThemePath, copy);

        const Drawn before = draw(gtk3Program(), home, theme, home.at("base.png"));
        const Drawn after = draw(gtk3Program(), home, theme + "-Adaptive", home.at("adaptive.png"));
        ASSERT_TRUE(before.ok && after.ok);
        EXPECT_NE(hex(before.button), hex(after.button));
        EXPECT_EQ(after.err.find("Failed to import"), std::string::npos) << after.err;

        // The GTK 4 copy of the recoloured theme shows new colours too.
        const Drawn gtk4 = draw(gtk4Program(), home, "", home.at("adaptive4.png"));
        TempHome plain;
        const Drawn gtk4Base = draw(gtk4Program(), plain, theme, plain.at("base4.png"));
        ASSERT_TRUE(gtk4.ok && gtk4Base.ok);
        // (Yaru-dark's grey window keeps its grey under a tint.)
        EXPECT_TRUE(gtk4.window != gtk4Base.window || gtk4.button != gtk4Base.button)
            << hex(gtk4.window) << " " << hex(gtk4.button);
        ThemeManager::systemThemesDir = "/usr/share/themes";
        ThemeDt::gtkThemePath = "default";
    }
}

TEST(PackedThemes, TheEditorOnAUserCopyOfArcDarkWritesWhatGtk3Shows) {
    if (!themeInstalled("Arc-Dark")) GTEST_SKIP() << "Arc-Dark is not installed";
    TempHome home;
    SystemInfo::homeDir = home.path();
    const std::string folder = copySystemTheme("Arc-Dark", home.at(".themes/Arc-Dark"));
    ChangeColorsState editor(folder + "/gtk-3.0/gtk.css", false, true);
    editor.load();
    EXPECT_FALSE(editor.invalidTheme);
    EXPECT_GT(editor.colours.size(), 20u);
    const auto window = ChangeColorsLogic::searchHexcode(editor.colours, "383c4a");
    ASSERT_FALSE(window.empty());
    editor.tapTile(window.front());
    EXPECT_EQ(runUntilDone(editor.changeColor(0xFFAA3300)), std::nullopt);
    // "Apply (System)": the theme's gtk.css becomes the edited plain CSS.
    EXPECT_TRUE(editor.moveWorkingCopy());
    const Drawn drawn = draw(gtk3Program(), home, "Arc-Dark", home.at("edited.png"));
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(hex(drawn.window), "#aa3300");
    EXPECT_EQ(drawn.err.find("Failed to import"), std::string::npos) << drawn.err;
}

TEST(PackedThemes, ANewThemeMadeFromPackedThemesDrawsAsTheThemesItCameFrom) {
    // Bases copied into the home as a user installs them; the GTK 3 part
    // taken from the base or from another packed theme. The new theme,
    // loaded by its own name, draws what the theme its stylesheet came from
    // draws, its stylesheet reads as that theme's, the theme maker finds
    // that theme's text and sections in it, and its GTK 4 copy loads.
    struct Case {
        std::string base, gtk3From;
    };
    int tried = 0;
    for (const Case& c : {Case{"Arc-Dark", ""}, Case{"Yaru-dark", ""}, Case{"Arc-Dark", "Yaru-dark"}}) {
        SCOPED_TRACE(c.base + " with GTK 3 of " + (c.gtk3From.empty() ? c.base : c.gtk3From));
        if (!themeInstalled(c.base) || (!c.gtk3From.empty() && !themeInstalled(c.gtk3From))) continue;
        ++tried;
        TempHome home;
        SystemInfo::homeDir = home.path();
        const std::string base = copySystemTheme(c.base, home.at(".themes/" + c.base));
        const std::string gtk3Theme = c.gtk3From.empty() ? c.base : c.gtk3From;
        const std::string gtk3Folder =
            c.gtk3From.empty() ? base : copySystemTheme(c.gtk3From, home.at(".themes/" + c.gtk3From));
        NewThemeLogic::Choices choices{NewThemeLogic::proposedName(base), base};
        if (!c.gtk3From.empty()) choices.gtk3 = gtk3Folder;
        runUntilDone(NewThemeLogic::generateTheme(home.path(), choices));
        const std::string made = home.at(".themes/" + choices.name);
        ASSERT_TRUE(FileIO::isDir(made + "/gtk-3.0"));

        for (int version : {3, 4}) {
            const std::string from = version == 3 ? gtk3Folder : base;
            const ThemeStylesheet::Sheet mine = runUntilDone(ThemeStylesheet::read(made, version));
            const ThemeStylesheet::Sheet theirs = runUntilDone(ThemeStylesheet::read(from, version));
            EXPECT_TRUE(mine.packed) << version;
            EXPECT_TRUE(mine.missing.empty()) << version;
            EXPECT_GT(mine.css.size(), 10000u) << version;
            EXPECT_EQ(mine.css, theirs.css) << version;
        }

        CSS sections(made + "/gtk-3.0/gtk.css"), source(gtk3Folder + "/gtk-3.0/gtk.css");
        runUntilDone(sections.fetchCSS());
        runUntilDone(source.fetchCSS());
        EXPECT_GT(sections.cssContents.size(), 10000u);
        EXPECT_EQ(sections.cssContents, source.cssContents);
        EXPECT_EQ(sections.namedParts, source.namedParts);

        const Drawn mine = draw(gtk3Program(), home, choices.name, home.at("new.png"));
        const Drawn theirs = draw(gtk3Program(), home, gtk3Theme, home.at("from.png"));
        ASSERT_TRUE(mine.ok && theirs.ok);
        EXPECT_EQ(hex(mine.window), hex(theirs.window));
        EXPECT_EQ(hex(mine.button), hex(theirs.button));
        EXPECT_EQ(mine.err.find("Failed to import"), std::string::npos) << mine.err;

        // Applied as the GTK 4 theme, the new theme's copy loads on its own.
        runUntilDone(ThemeDt::setGTK4(made));
        EXPECT_EQ(ThemeDt::appliedGTK4, choices.name);
        const Drawn gtk4 = draw(gtk4Program(), home, "", home.at("new4.png"));
        TempHome plain;
        const Drawn gtk4Base = draw(gtk4Program(), plain, c.base, plain.at("base4.png"));
        ASSERT_TRUE(gtk4.ok && gtk4Base.ok);
        EXPECT_EQ(hex(gtk4.window), hex(gtk4Base.window));
        EXPECT_EQ(gtk4.err.find("Failed to import"), std::string::npos) << gtk4.err;
    }
    EXPECT_EQ(tried, 3);
}

TEST(PackedThemes, AUserCopyOfASystemThemeIsTheOneRead) {
    // A user's copy beside the system's theme of the same name, with a
    // background of its own: ~/.themes/Materia, the whole theme with its
    // light background edited, and ~/.local/share/themes/Arc-Dark, a
    // stylesheet of its own. GTK draws the user's copy, and the app's
    // palette, the GTK 3 edit button's editor and the Adaptive bake take it
    // too.
    struct Case {
        std::string theme, root;
        bool whole;
    };
    int tried = 0;
    for (const Case& c : {Case{"Materia", ".themes", true}, Case{"Arc-Dark", ".local/share/themes", false}}) {
        SCOPED_TRACE(c.root + "/" + c.theme);
        if (!themeInstalled(c.theme)) continue;
        ++tried;
        TempHome home;
        SystemInfo::homeDir = home.path();
        home.write(".RuoData/Torvia/data.json", "{}");
        AppData::DataFile = nlohmann::ordered_json::object();
        const std::string folder = home.at(c.root + "/" + c.theme);
        const std::string sheet = folder + "/gtk-3.0/gtk.css";
        if (c.whole) {
            copySystemTheme(c.theme, folder);
            std::string css = FileIO::readTextSync(sheet);
            ASSERT_NE(css.find("#f9f9f9"), std::string::npos);
            for (std::size_t at = css.find("#f9f9f9"); at != std::string::npos; at = css.find("#f9f9f9", at))
                css.replace(at, 7, "#224466");
            FileIO::removeFile(sheet); // a file of the package's, shared with the system copy
            FileIO::writeTextSync(sheet, css);
        } else {
            FileIO::makeDirs(folder + "/gtk-3.0");
            FileIO::writeTextSync(sheet,
                                  "@define-color theme_bg_color #224466;\n@define-color theme_fg_color #eeeeee;\n"
                                  "@define-color theme_selected_bg_color #aa5500;\n"
                                  "window, .background { background-color: #224466; }\n");
        }
        ASSERT_EQ(runProgram({"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", c.theme}).status, 0);
        EXPECT_EQ(runUntilDone(ThemeDt::getGTKThemePath()), folder);
        runUntilDone(ThemeDt::setTheme(false, true));
        EXPECT_EQ(ThemeDt::gtkThemePath, folder);
        EXPECT_EQ(ThemeDt::themeColors.at("bg"), 0xFF224466u);
        const Drawn drawn = draw(gtk3Program(), home, c.theme, home.at("user-copy.png"));
        ASSERT_TRUE(drawn.ok);
        EXPECT_EQ(hex(drawn.window), "#224466");

        // The editor the GTK 3 row opens edits the user's copy.
        const std::optional<std::string> name = c.theme;
        const auto target = AppearancesLogic::editTarget(ThemeRow::GTK3, home.path(), name, name, name, false);
        EXPECT_EQ(target.cssPath, sheet);
        ChangeColorsState editor(target.cssPath, false, true);
        editor.load();
        EXPECT_FALSE(editor.invalidTheme);
        EXPECT_FALSE(ChangeColorsLogic::searchHexcode(editor.colours, "224466").empty());
        EXPECT_TRUE(ChangeColorsLogic::searchHexcode(editor.colours, "f9f9f9").empty());

        // The bake recolours the user's copy: a wallpaper mostly red turns
        // its dark blue background red.
        const Ran made = runProgram({"convert", "-size", "70x10", "xc:#FF0000", "-size", "30x10", "xc:#0000FF",
                                     "+append", home.at("wall.png")});
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(runProgram({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark",
                              GnomeCmd::fileUri(home.at("wall.png"))})
                      .status,
                  0);
        runUntilDone(AdaptiveTheming::genColours("tint"));
        ASSERT_EQ(ThemeDt::gtkThemePath, home.at(".themes/" + c.theme + "-Adaptive"));
        std::vector<HSLColor> wall;
        for (Color colour : AdaptiveTheming::cList) wall.push_back(HSLColor::fromColor(colour));
        const Color expected = AdaptiveTheming::modColor(HSLColor::fromColor(0xFF224466), "tint", wall, {}).toColor();
        const Drawn baked = draw(gtk3Program(), home, c.theme + "-Adaptive", home.at("baked.png"));
        ASSERT_TRUE(baked.ok);
        EXPECT_EQ(hex(baked.window), hex(expected & 0xFFFFFF));
        EXPECT_NE(hex(baked.window), "#224466");
        ASSERT_EQ(runProgram({"gsettings", "reset", "org.gnome.desktop.interface", "gtk-theme"}).status, 0);
        ThemeDt::gtkThemePath = "default";
    }
    EXPECT_EQ(tried, 2);
}

} // namespace
