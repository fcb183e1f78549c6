// SPDX-License-Identifier: GPL-3.0-or-later
// The new-theme build and the Settings tab's logic against real parts: real
// Debian themes copied into a temporary home, cp, du, gresource and GNOME
// Shell's own theme bundle.
#include "theming/newtheme/NewThemeLogic.hpp"
#include "theming/newtheme/NewThemeState.hpp"
#include "theming/settings/AppSettingsLogic.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"

#include "platform/TreeCopy.hpp"
#include "support/LinkTable.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace torvia;
using torvia::test::TempHome;
namespace fs = std::filesystem;

namespace {

// Every file below a folder, relative, sorted.
std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class HomeTest : public ::testing::Test {
protected:
    TempHome home;
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = "/usr/share/themes";
    }
    std::string copyTheme(const std::string& name) {
        const std::string to = home.at(".themes/" + name);
        fs::create_directories(home.at(".themes"));
        fs::copy("/usr/share/themes/" + name, to, fs::copy_options::recursive);
        return to;
    }
};

using NewTheme = HomeTest;

// The page's state on the installed themes: each menu offers the themes
// with the parts it sets (the base and GTK 3 menus all three), a choice is
// kept and redraws the page, and a build tells the page its failure, or its
// success when it is to be reported.
TEST_F(NewTheme, StateOffersChoosesAndTellsThePage) {
    const std::string base = copyTheme("Materia");
    ASSERT_TRUE(runUntilDone(ThemeManager::populateThemeList()));
    int rebuilds = 0, created = 0;
    std::vector<std::string> failures;
    NewThemeState state(base, home.path(),
                        {.rebuild = [&] { ++rebuilds; },
                         .failed = [&](std::string failure) { failures.push_back(failure); },
                         .created = [&] { ++created; }});
    using Field = NewThemeState::Field;
    EXPECT_EQ(state.choices.name, "Materia-MOD");
    EXPECT_EQ(state.chosen(Field::ModOf), base);
    for (Field f : {Field::Gtk3, Field::Gtk4, Field::Shell}) EXPECT_EQ(state.chosen(f), NewThemeLogic::notSet);

    const struct {
        Field field;
        std::vector<std::string> parts;
    } menus[] = {{Field::ModOf, {"gtk3", "gtk4", "shell"}},
                 {Field::Gtk3, {"gtk3", "gtk4", "shell"}},
                 {Field::Gtk4, {"gtk4"}},
                 {Field::Shell, {"shell"}}};
    for (const auto& m : menus) {
        const auto offered = NewThemeState::offered(m.field);
        SCOPED_TRACE(m.parts.size());
        EXPECT_NE(std::find(offered.begin(), offered.end(), "/usr/share/themes/Arc"), offered.end());
        // Numix has a GTK 3 part only.
        EXPECT_EQ(std::find(offered.begin(), offered.end(), "/usr/share/themes/Numix"), offered.end());
        for (const auto& theme : offered) {
            const auto& record = ThemeManager::themeSupport.at(theme);
            for (const auto& part : m.parts) {
                const auto it = record.find(part);
                EXPECT_TRUE(it != record.end() && it->second) << theme << " " << part;
            }
        }
    }

    state.choose(Field::Gtk4, "/usr/share/themes/Arc");
    EXPECT_EQ(state.chosen(Field::Gtk4), "/usr/share/themes/Arc");
    EXPECT_EQ(state.choices.gtk4, "/usr/share/themes/Arc");
    EXPECT_EQ(rebuilds, 1);

    state.setName("Materia");
    EXPECT_FALSE(runUntilDone(state.createPressed()));
    EXPECT_EQ(failures, std::vector<std::string>{NewThemeLogic::existsMessage});
    EXPECT_EQ(created, 0);
    state.setName("Made");
    EXPECT_TRUE(runUntilDone(state.createPressed()));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(FileIO::readTextSync(home.at(".themes/Made/gtk-4.0/gtk.css")),
              FileIO::readTextSync("/usr/share/themes/Arc/gtk-4.0/gtk.css"));
    state.setName("Made Quietly");
    EXPECT_TRUE(runUntilDone(state.generateTheme(false)));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(failures.size(), 1u);
}

// Base Materia from the user's folder, GTK 3 from Arc, GTK 4 from
// Materia-dark and the Shell from Arc-Dark (system themes, only read): the
// new theme is listed by the inventory with all three parts.
TEST_F(NewTheme, BuildsFromThreeSourcesAndIsListed) {
    const std::string base = copyTheme("Materia");
    NewThemeLogic::Choices c{NewThemeLogic::proposedName(base), base};
    EXPECT_EQ(c.name, "Materia-MOD");
    c.gtk3 = "/usr/share/themes/Arc";
    c.gtk4 = "/usr/share/themes/Materia-dark";
    c.shell = "/usr/share/themes/Arc-Dark";
    runUntilDone(NewThemeLogic::generateTheme(home.path(), c));
    const std::string made = home.at(".themes/Materia-MOD");
    EXPECT_EQ(tree(made + "/gtk-3.0"), tree("/usr/share/themes/Arc/gtk-3.0"));
    EXPECT_EQ(tree(made + "/gtk-4.0"), tree("/usr/share/themes/Materia-dark/gtk-4.0"));
    EXPECT_EQ(tree(made + "/gnome-shell"), tree("/usr/share/themes/Arc-Dark/gnome-shell"));
    EXPECT_EQ(FileIO::readTextSync(made + "/gtk-4.0/gtk.css"),
              FileIO::readTextSync("/usr/share/themes/Materia-dark/gtk-4.0/gtk.css"));
    EXPECT_EQ(tree(made + "/xfwm4"), tree(base + "/xfwm4"));
    EXPECT_EQ(tree(base), tree("/usr/share/themes/Materia")); // the base is untouched

    runUntilDone(ThemeManager::populateThemeList());
    const auto& list = ThemeManager::GTKThemeList;
    ASSERT_NE(std::find(list.begin(), list.end(), made), list.end());
    const auto& support = ThemeManager::themeSupport.at(made);
    EXPECT_TRUE(support.at("gtk3") && support.at("gtk4") && support.at("shell"));
    const auto global = NewThemeLogic::themesMarking(list, ThemeManager::themeSupport, {"gtk3", "gtk4", "shell"});
    EXPECT_NE(std::find(global.begin(), global.end(), made), global.end());
    const auto gtk4Only = NewThemeLogic::themesMarking(list, ThemeManager::themeSupport, {"gtk4"});
    EXPECT_EQ(std::find(gtk4Only.begin(), gtk4Only.end(), "/usr/share/themes/Numix"), gtk4Only.end());
}

TEST_F(NewTheme, PlainCopyMissingPartAndSpaces) {
    const std::string numix = copyTheme("Numix"); // no gtk-4.0
    NewThemeLogic::Choices c{"My Numix", numix};
    c.gtk4 = "/usr/share/themes/Materia";
    runUntilDone(NewThemeLogic::generateTheme(home.path(), c));
    EXPECT_EQ(tree(home.at(".themes/My Numix")), tree(numix));
}

// Typed names are one folder name below ~/.themes and never an existing
// one; a refused build creates and changes nothing.
TEST_F(NewTheme, RefusesHostileAndExistingNames) {
    const std::string base = copyTheme("Numix");
    const auto before = tree(home.path());
    for (const char* name : {"", ".", "..", "../escape", "a/b", ".hidden", "Numix"}) {
        NewThemeLogic::Choices c{name, base};
        c.gtk3 = "/usr/share/themes/Arc";
        try {
            runUntilDone(NewThemeLogic::generateTheme(home.path(), c));
            ADD_FAILURE() << "built \"" << name << "\"";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(),
                      std::string(name) == "Numix" ? NewThemeLogic::existsMessage : NewThemeLogic::badNameMessage)
                << name;
        }
    }
    EXPECT_EQ(tree(home.path()), before);
    EXPECT_FALSE(fs::exists(home.at("escape")));
    // A dangling link of that name counts as taken.
    fs::create_symlink(home.at("nowhere"), home.at(".themes/Link"));
    EXPECT_EQ(NewThemeLogic::nameRefusal(home.path(), "Link"), NewThemeLogic::existsMessage);

    // "default" names no folder: the copy's own failure text.
    try {
        runUntilDone(NewThemeLogic::generateTheme(home.path(), {"FromDefault", "default"}));
        ADD_FAILURE();
    } catch (const TreeCopyError& e) {
        EXPECT_NE(std::string(e.what()).find("default"), std::string::npos);
    }
}

// Every base of the link table, with a GTK 4 part from another theme: the
// new theme holds content of its own (the base that is a link keeps its
// "gtk-4.0"), never a link that leads nowhere, and the bases stay byte for
// byte what they were.
TEST_F(NewTheme, LinkTableBasesStayUntouched) {
    const auto table = torvia::test::makeLinkTable(home);
    int n = 0;
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const auto before = torvia::test::treeDigest(c.folder);
        const auto realBefore = torvia::test::treeDigest(fs::canonical(c.folder).string());
        NewThemeLogic::Choices choice{"Made" + std::to_string(n++), c.folder};
        choice.gtk4 = "/usr/share/themes/Materia-dark";
        choice.shell = "/usr/share/themes/Yaru-red";
        runUntilDone(NewThemeLogic::generateTheme(home.path(), choice));
        const std::string made = home.at(".themes/" + choice.name);
        EXPECT_FALSE(fs::is_symlink(made));
        for (const auto& f : c.files) {
            if (f.rfind("gnome-shell/", 0) != 0) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made + "/" + f))) << f;
            }
        }
        EXPECT_EQ(FileIO::readTextSync(made + "/gtk-4.0/gtk.css"),
                  FileIO::readTextSync("/usr/share/themes/Materia-dark/gtk-4.0/gtk.css"));
        // The Shell part is Yaru-red's content where the base had one.
        if (fs::exists(made + "/gnome-shell")) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made + "/gnome-shell/gnome-shell.css")));
        }
        EXPECT_EQ(torvia::test::badLinks(made), std::vector<std::string>{});
        EXPECT_EQ(torvia::test::treeDigest(c.folder), before);
        EXPECT_EQ(torvia::test::treeDigest(fs::canonical(c.folder).string()), realBefore);
    }
}

using Settings = HomeTest;

TEST_F(Settings, SwitchesStoreAndSetStyleValues) {
    home.write(".RuoData/Torvia/data.json", "{}");
    AppData::DataFile = nlohmann::ordered_json::object();
    ThemeDt::d = 300;
    ThemeDt::boldText = 400;
    EXPECT_TRUE(AppData::boolSetting("ANIMATE"));
    AppSettingsLogic::toggle("ANIMATE");
    EXPECT_EQ(ThemeDt::d, 0u);
    AppSettingsLogic::toggle("MAXSIZE");
    EXPECT_EQ(ThemeDt::boldText, 400);
    AppSettingsLogic::toggle("HCONTRAST");
    EXPECT_EQ(ThemeDt::boldText, 500);
    AppSettingsLogic::toggle("HCONTRAST");
    EXPECT_EQ(ThemeDt::boldText, 300); // the last switch used decides
    AppSettingsLogic::toggle("FLATPAK");
    AppSettingsLogic::toggle("NOTIFIMPUPDATESONLY");
    runUntilDone(AppData::settled());
    const auto saved = nlohmann::json::parse(home.read(".RuoData/Torvia/data.json"));
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"ANIMATE": false, "MAXSIZE": true, "HCONTRAST": false,
                                              "FLATPAK": true, "NOTIFIMPUPDATESONLY": true})"));
    AppSettingsLogic::toggle("ANIMATE");
    EXPECT_EQ(ThemeDt::d, 300u);
    runUntilDone(AppData::settled());
}

TEST_F(Settings, CacheSizeFromDuAndClearing) {
    struct Case {
        const char* du;
        std::optional<double> mb;
    };
    for (const Case& c : {Case{"12345\t/x", 12.34}, Case{"5100\t/x", 5.1}, Case{"0\t/x", 0.0}, Case{" 4\t/x", 0.0},
                          Case{"x\t/y", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(AppSettingsLogic::megabytesFromDu(c.du), c.mb) << c.du;
    EXPECT_EQ(AppSettingsLogic::clearCacheLabel(0), "Clear cache (0.0 MB)");
    EXPECT_EQ(AppSettingsLogic::sizeText(12.34), "12.34");
    EXPECT_EQ(AppSettingsLogic::sizeText(5.1), "5.1");
    EXPECT_EQ(AppSettingsLogic::sizeText(3), "3.0");

    EXPECT_EQ(runUntilDone(AppSettingsLogic::measureCache(home.path())), 0.0);
    const std::string cache = AppSettingsLogic::cacheFolder(home.path());
    fs::create_directories(cache + "/themes");
    {
        std::ofstream big(cache + "/themes/blob", std::ios::binary);
        std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 3; ++i) big << chunk;
    }
    home.write(".RuoData/cache/wall.json", "{}");
    const double mb = runUntilDone(AppSettingsLogic::measureCache(home.path()));
    EXPECT_GE(mb, 3.07); // 3 MiB in kilobytes of 1024, read as thousands
    EXPECT_LT(mb, 3.2);
    AppSettingsLogic::clearCache(home.path());
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(fs::exists(home.at(".RuoData")));
    AppSettingsLogic::clearCache(home.path()); // already gone: nothing to do
}

// The editable Shell copy from GNOME Shell 43's own bundle, which has no
// dark stylesheet: gnome-shell.css is taken and the copy says so.
TEST_F(Settings, ShellCopyFromTheRealBundle) {
    const auto made =
        runUntilDone(AppSettingsLogic::makeShellCopy(home.path(), "Adwaita-Copy", AppSettingsLogic::systemShellBundle));
    const std::string dir = home.at(".themes/Adwaita-Copy/gnome-shell");
    EXPECT_EQ(made.stylesheet, "/org/gnome/shell/theme/gnome-shell.css");
    EXPECT_TRUE(made.usedLight);
    EXPECT_TRUE(fs::exists(dir + "/gnome-shell-theme.gresource"));
    std::vector<std::string> extract = {"gresource", "extract", AppSettingsLogic::systemShellBundle,
                                        "/org/gnome/shell/theme/gnome-shell.css"};
    CommandOptions quiet;
    quiet.echo = false;
    const std::string expected = runUntilDone(CommandRunner(quiet).text(extract));
    ASSERT_GT(expected.size(), 10000u);
    EXPECT_EQ(FileIO::readTextSync(dir + "/gnome-shell.css"), expected);
    runUntilDone(ThemeManager::populateThemeList());
    EXPECT_TRUE(ThemeManager::themeSupport.at(home.at(".themes/Adwaita-Copy")).at("shell"));

    // The same name again is refused and the copy stays as it was.
    EXPECT_THROW(
        runUntilDone(AppSettingsLogic::makeShellCopy(home.path(), "Adwaita-Copy", AppSettingsLogic::systemShellBundle)),
        std::runtime_error);
    EXPECT_EQ(FileIO::readTextSync(dir + "/gnome-shell.css"), expected);

    EXPECT_EQ(AppSettingsLogic::pickStylesheet({"/a/pad-osd.css", "/a/gnome-shell-dark.css", "/a/gnome-shell.css"})
                  .stylesheet,
              "/a/gnome-shell-dark.css");
    EXPECT_TRUE(AppSettingsLogic::pickStylesheet({"/a/pad-osd.css"}).stylesheet.empty());
}

TEST_F(Settings, ShellCopyFailuresLeaveNothing) {
    // A bundle that is no bundle: the steps fail and the new folder goes.
    home.write("fake.gresource", "not a bundle");
    EXPECT_ANY_THROW(runUntilDone(AppSettingsLogic::makeShellCopy(home.path(), "Broken", home.at("fake.gresource"))));
    EXPECT_FALSE(fs::exists(home.at(".themes/Broken")));
    EXPECT_ANY_THROW(
        runUntilDone(AppSettingsLogic::makeShellCopy(home.path(), "a/b", AppSettingsLogic::systemShellBundle)));

    // No gresource on the search path: refused before anything is made.
    const std::string bin = home.at("bin");
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/which", bin + "/which");
    const std::string path = std::getenv("PATH");
    setenv("PATH", bin.c_str(), 1);
    std::string message;
    try {
        runUntilDone(AppSettingsLogic::makeShellCopy(home.path(), "NoTool", AppSettingsLogic::systemShellBundle));
    } catch (const std::exception& e) {
        message = e.what();
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(message, AppSettingsLogic::noGresourceMessage);
    EXPECT_FALSE(fs::exists(home.at(".themes/NoTool")));
}

} // namespace
