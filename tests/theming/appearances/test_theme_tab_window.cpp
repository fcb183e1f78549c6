// SPDX-License-Identifier: GPL-3.0-or-later
// The Theme tab in a window on a private desktop session: what its rows
// list and show, the preview and the apply sequence read back from
// gsettings, dconf and files, the Flatpak password dialog, the two empty
// states, and screenshots in a dark and a light theme.
#include "theming/ThemeTabFixture.hpp"

#include "platform/Async.hpp"
#include "support/Reachability.hpp"
#include "support/RunUntilDone.hpp"
#include "ui/GetTextBox.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace torvia;
using namespace torvia::test;

// Fontconfig's cache and GLib's start-up allocations (made by library
// constructors) live for the whole process; they are not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:_dl_init\n"; }

namespace {

using Names = std::vector<std::string>;

class ThemeRows : public ThemeTabTest {
protected:
    void SetUp() override {
        ThemeTabTest::SetUp();
        // Two full themes, one with GTK 3 only, one without a Shell part.
        for (auto* t : {"Arc-Dark", "Materia-light", "Numix", "Arc-Darker"}) installTheme(t);
        setGtkTheme("Arc-Dark");
    }
};

namespace {

// The real appliers, each noting its run in order first.
void recordAppliers(std::vector<std::string>& order) {
    // The appliers are copied by value before they are replaced, so each wrapper calls the
    // original applier and not itself; capturing the member by reference would make every wrapper
    // call back into its own recorder.
    auto real = AppearancesState::appliers;
    // order is captured by reference, so the caller's vector must outlive every apply that runs in
    // the test. The GTK 3 and Shell appliers receive a theme name.
    AppearancesState::appliers.gtk3 = [&order, real](std::string n) {
        order.push_back("gtk3:" + n);
        return real.gtk3(n);
    };
    // The GTK 4 applier receives a folder path rather than a name (see the "gtk4:" + folder entry
    // in the apply test), or "default" for Adwaita.
    AppearancesState::appliers.gtk4 = [&order, real](std::string f) {
        order.push_back("gtk4:" + f);
        return real.gtk4(f);
    };
    AppearancesState::appliers.shell = [&order, real](std::string n) {
        order.push_back("shell:" + n);
        return real.shell(n);
    };
}

} // namespace

// Both the page state and ThemeDt hold the full folder under ~/.themes, not the bare name, because
// Arc-Dark was set as the desktop theme in SetUp.
TEST_F(ThemeRows, SelectorsListTheQualifyingThemesAndShowTheAppliedOnes) {
    openTab();
    EXPECT_EQ(page->state().appliedThemePath, home.at(".themes/Arc-Dark"));
    EXPECT_EQ(ThemeDt::gtkThemePath, home.at(".themes/Arc-Dark"));

    // Lists are compared as ordered vectors. Numix, which has only a GTK 3 part, appears only in
    // the GTK 3.0 row. Arc-Darker, which has no Shell part, appears in the GTK rows but not in
    // Global or Shell. Global alone adds Adwaita. GTK 4 shows "Not Applied" because no copy has
    // been made yet. Shell shows "Default" because SetUp wrote no Shell theme.
    const struct {
        std::string row;
        Names listed;
        std::string shown;
    } cases[] = {
        {"Global Theme", {"Arc-Dark", "Materia-light", "Adwaita"}, "Arc-Dark"},
        {"GTK 3.0 Theme", {"Arc-Dark", "Arc-Darker", "Materia-light", "Numix"}, "Arc-Dark"},
        {"GTK 4.0 Theme", {"Arc-Dark", "Arc-Darker", "Materia-light"}, "Not Applied"},
        {"Gnome Shell", {"Arc-Dark", "Materia-light"}, "Default"},
    };
    // Streaming the row name into each check makes a failure name the row it came from.
    for (const auto& c : cases) {
        EXPECT_EQ(choices(c.row), c.listed) << c.row;
        EXPECT_EQ(selectorText(c.row), c.shown) << c.row;
    }
    // Applied already: no apply button, the modify and edit buttons are there.
    EXPECT_EQ(find("applyTheme"), nullptr);
    // Each control is checked on its own, so a failure names the missing widget rather than only a
    // count.
    for (auto* name : {"modifyTheme", "edit-GTK 3.0 Theme", "edit-GTK 4.0 Theme", "edit-Gnome Shell", "themeInfo",
                       "darkModeSwitch", "openCssFile", "adaptiveCard", "wallpaperButton", "carousel"})
        EXPECT_NE(find(name), nullptr) << name;
    // Accessible names on icon-only controls come from their tooltips.
    EXPECT_EQ(accessibleLabelMismatch(*find("modifyTheme"), "Modify theme"), "");
    EXPECT_EQ(accessibleLabelMismatch(*find("edit-Gnome Shell"), "Edit Gnome Shell"), "");
    EXPECT_EQ(accessibleLabelMismatch(*find("darkModeSwitch"), "Toggle Dark Mode"), "");
    EXPECT_EQ(accessibleLabelMismatch(*find("adaptiveCard"), "Adaptive Colours"), "");
    // An opacity of 1.0 means the page is drawn fully and not faded out.
    EXPECT_DOUBLE_EQ(page->get_opacity(), 1.0);
}

TEST_F(ThemeRows, TheGtk4RowNamesOnlyACopyThatWasMade) {
    // A packed theme whose bundle is gone: no copy can be made of it.
    home.write(".themes/Broken/gtk-4.0/gtk.css", "@import url(\"resource:///org/broken/gtk.css\");\n");
    home.write(".themes/Broken/gtk-4.0/gtk.gresource", "not a bundle");
    openTab();
    // A good theme is applied to the GTK 4 row first, so a copy exists that the failing choice
    // must then remove.
    ASSERT_TRUE(choose("GTK 4.0 Theme", "Arc-Dark"));
    ASSERT_TRUE(waitFor([&] { return selectorText("GTK 4.0 Theme") == "Arc-Dark"; }, 10000))
        << selectorText("GTK 4.0 Theme");
    EXPECT_TRUE(home.exists(".config/gtk-4.0/gtk.css"));
    // Choosing Broken after Arc-Dark makes the row fall back to "Not Applied" rather than keep the
    // earlier name.
    ASSERT_TRUE(choose("GTK 4.0 Theme", "Broken"));
    EXPECT_TRUE(waitFor([&] { return selectorText("GTK 4.0 Theme") == "Not Applied"; }, 10000))
        << selectorText("GTK 4.0 Theme");
    // The earlier copy is gone with it: GTK 4 programs draw their own style.
    EXPECT_FALSE(home.exists(".config/gtk-4.0/gtk.css"));
}

// The lists of every installed theme are made when a selector first opens,
// not with the rows: before that the tab holds none of their controls.
TEST_F(ThemeRows, ASelectorsListIsMadeWhenItFirstOpens) {
    openTab();
    for (auto* row : {"Global Theme", "GTK 3.0 Theme", "GTK 4.0 Theme", "Gnome Shell"}) {
        // Each selector is a GetPopMenuButton, and a null popover shows that its list has not been
        // built yet.
        auto* sel = dynamic_cast<GetPopMenuButton*>(find(std::string("selector-") + row));
        ASSERT_NE(sel, nullptr) << row;
        EXPECT_EQ(sel->menuButton()->get_popover(), nullptr) << row;
    }
    // The GTK 3.0 selector is opened because Numix is listed only there, so finding choice-Numix
    // proves this row's own list was built.
    auto* sel = dynamic_cast<GetPopMenuButton*>(find("selector-GTK 3.0 Theme"));
    sel->open();
    Gtk::Widget* numix = nullptr;
    // The wait covers both the lazy build and the mapping, since the choice may exist before it is
    // shown.
    ASSERT_TRUE(waitFor([&] {
        numix = findByName(sel->menuButton()->get_popover(), "choice-Numix");
        return numix && numix->get_mapped();
    }));
    sel->close();
    // Opened again, the same list shows.
    sel->open();
    ASSERT_TRUE(waitFor([&] { return numix->get_mapped(); }));
    // The same widget pointer on a second open shows the list is kept after closing, not rebuilt.
    EXPECT_EQ(findByName(sel->menuButton()->get_popover(), "choice-Numix"), numix);
    sel->close();
}

TEST_F(ThemeRows, ChoosingAGlobalThemeRecoloursTheAppOnly) {
    openTab();
    const ColorMap before = ThemeDt::themeColors;
    // AUTOTHEMECOLOR is set both in memory and in data.json, so the test can check that choosing a
    // theme clears it in both places.
    AppData::DataFile["AUTOTHEMECOLOR"] = true;
    home.write(".RuoData/Torvia/data.json", R"({"AUTOTHEMECOLOR":true})");
    // refreshes counts app refreshes, and waiting for it to rise marks the point when the new
    // palette has been taken in.
    int refreshesBefore = refreshes;
    ASSERT_TRUE(choose("Global Theme", "Materia-light"));
    ASSERT_TRUE(waitFor([&] { return refreshes > refreshesBefore; }));
    pump(30);

    const std::string folder = home.at(".themes/Materia-light");
    EXPECT_EQ(ThemeDt::gtkThemePath, folder);
    // The palette is that theme's own (dark stylesheet while the switch is on).
    ColorMap expected = runUntilDone(ThemeDt::extractColors(folder + "/gtk-3.0/gtk-dark.css"));
    EXPECT_EQ(ThemeDt::themeColors.at("bg"), expected.at("bg"));
    EXPECT_NE(ThemeDt::themeColors, before);
    EXPECT_FALSE(AppData::DataFile.contains("AUTOTHEMECOLOR"));
    // Stored too: a restart does not bring Adaptive Theming back.
    EXPECT_TRUE(waitFor([&] { return home.read(".RuoData/Torvia/data.json") == "{}"; }, 5000))
        << home.read(".RuoData/Torvia/data.json");
    EXPECT_EQ(selectorText("Global Theme"), "Materia-light");
    EXPECT_NE(find("applyTheme"), nullptr);
    // The window is drawn in the new palette's "bg" (once the rebuilt pages
    // have been laid out: a slow machine may still be between two frames).
    const Color bg = ThemeDt::themeColors.at("bg");
    // The pixel is taken 2 px in from the bottom-left corner, where the window background shows.
    // The check is repeated until it matches or 5000 passes.
    EXPECT_TRUE(waitFor([&] { return pixel(2, window->get_height() - 2) == bg; }, 5000))
        << pixel(2, window->get_height() - 2);
    // The desktop keeps its theme until apply.
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Arc-Dark'");

    // Reopening the tab returns the selector to the applied theme.
    window->destroy();
    delete window;
    window = nullptr;
    pump(20);
    openTab();
    // The path is back to Arc-Dark because the desktop setting was never changed, so an unapplied
    // choice is not remembered.
    EXPECT_EQ(ThemeDt::gtkThemePath, home.at(".themes/Arc-Dark"));
    EXPECT_EQ(find("applyTheme"), nullptr);
}

TEST_F(ThemeRows, ApplyRunsGtk3ThenGtk4ThenShellThenRefreshThenScripts) {
    std::vector<std::string> order;
    recordAppliers(order);
    // If apply called the flatpak applier, it would add a "flatpak:" entry. The expected order has
    // none, so without the FLATPAK flag apply must skip this step.
    AppearancesState::appliers.flatpak = [&order](AppearancesState&, std::string f) {
        order.push_back("flatpak:" + f);
    };
    // This first recorder covers anything run while the tab opens and a theme is chosen. It is
    // replaced below once the refresh count to compare with is known.
    pageLinks().executeScripts = [&order] { order.push_back("scripts"); };
    openTab();
    ASSERT_TRUE(choose("Global Theme", "Materia-light"));
    ASSERT_TRUE(waitFor([&] { return find("applyTheme") != nullptr; }));
    int before = refreshes;
    // before is captured by value at the moment of apply. If a refresh happens between the tap and
    // the scripts, the entry reads "scripts after refresh"; any other order gives a different
    // string and fails the check below.
    pageLinks().executeScripts = [&order, this, before] {
        order.push_back(refreshes > before ? "scripts after refresh" : "scripts before refresh");
    };
    ASSERT_TRUE(tap("applyTheme"));
    // rfind with position 0 is a prefix test, so the wait ends on either scripts entry, whichever
    // order the two came in.
    ASSERT_TRUE(waitFor([&] { return !order.empty() && order.back().rfind("scripts", 0) == 0; }));

    const std::string folder = home.at(".themes/Materia-light");
    EXPECT_EQ(order, (Names{"gtk3:Materia-light", "gtk4:" + folder, "shell:Materia-light", "scripts after refresh"}));
    // Read back from the desktop and the files.
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Materia-light'");
    EXPECT_EQ(output({"dconf", "read", "/org/gnome/shell/extensions/user-theme/name"}), "'Materia-light'");
    // theme-info.json in ~/.config/gtk-4.0 records the applied theme under THEME_NAME.
    auto info = nlohmann::json::parse(home.read(".config/gtk-4.0/theme-info.json"));
    EXPECT_EQ(info["THEME_NAME"], "Materia-light");
    EXPECT_TRUE(home.exists(".config/gtk-4.0/gtk.css"));
    EXPECT_EQ(page->state().appliedThemePath, folder);
    EXPECT_EQ(page->state().appliedThemeName, "Materia-light");
    // After the loop settles, the apply button is gone because the chosen theme is now the applied
    // one.
    pump(30);
    EXPECT_EQ(find("applyTheme"), nullptr);
    EXPECT_EQ(selectorText("Gnome Shell"), "Materia-light");
}

TEST_F(ThemeRows, AdwaitaIsAppliedAsDefault) {
    std::vector<std::string> order;
    recordAppliers(order);
    openTab();
    ASSERT_TRUE(choose("Global Theme", "Adwaita"));
    ASSERT_TRUE(waitFor([&] { return find("applyTheme") != nullptr; }));
    // Adwaita is shown as "default" in the selector, and each applier below receives that word
    // rather than the name.
    EXPECT_EQ(selectorText("Global Theme"), "default");
    int before = refreshes;
    ASSERT_TRUE(tap("applyTheme"));
    // The wait needs all three appliers and a refresh, because the refresh ends the apply
    // sequence.
    ASSERT_TRUE(waitFor([&] { return order.size() == 3 && refreshes > before; }));
    EXPECT_EQ(order, (Names{"gtk3:default", "gtk4:default", "shell:default"}));
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Adwaita'");
    // For Adwaita no ~/.config/gtk-4.0 folder is written at all, while gsettings still receives
    // 'Adwaita'.
    EXPECT_FALSE(home.exists(".config/gtk-4.0"));
}

TEST_F(ThemeRows, FlatpakPasswordDialogStaysOpenWhileTheThemesChange) {
    StandIns bin;
    // sudo records its arguments and what it read on standard input.
    bin.add("sudo", "echo \"$@\" >> \"" + bin.at("sudo.args") + "\"\ncat >> \"" + bin.at("sudo.stdin") + "\"\n");
    // The FLATPAK flag adds the password step after the theme appliers.
    AppData::DataFile["FLATPAK"] = true;
    openTab();
    ASSERT_TRUE(choose("Global Theme", "Materia-light"));
    ASSERT_TRUE(waitFor([&] { return find("applyTheme") != nullptr; }));
    ASSERT_TRUE(tap("applyTheme"));
    // The wait is on the Shell name in dconf, so the dialog is checked only after all three
    // appliers have run while it stays open.
    ASSERT_TRUE(waitFor([&] {
        return output({"dconf", "read", "/org/gnome/shell/extensions/user-theme/name"}) == "'Materia-light'";
    }));
    // One dialog is open, and gsettings already holds the new theme, so asking for the password
    // does not hold back the theme change.
    auto dialogs = openDialogs(window);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Materia-light'");
    auto* box = dynamic_cast<GetTextBox*>(findByName(dialogs[0], "flatpakPassword"));
    ASSERT_NE(box, nullptr);
    EXPECT_NE(labelText(dialogs[0]).find("Authenticator"), std::string::npos);
    // The entry hides what is typed.
    EXPECT_FALSE(box->entry()->get_visibility());
    // The password has a space and single quotes, so any shell quoting on its way to sudo would
    // show up in sudo.stdin.
    box->tx()->set_text("s3cr3t 'pw'");
    // Standard output is captured so the test can look for the password in printed lines.
    testing::internal::CaptureStdout();
    box->submit();
    // Both runs have read their standard input.
    ASSERT_TRUE(waitFor([&] {
        // Each of the two sudo runs reads the password followed by a newline, which gives two
        // identical lines.
        return FileIO::exists(bin.at("sudo.stdin")) && bin.read("sudo.stdin") == "s3cr3t 'pw'\ns3cr3t 'pw'\n";
    }));
    pump(50);
    // The password is in no echo or printed line.
    std::string printed = testing::internal::GetCapturedStdout();
    // The command itself is printed, but the password must not be.
    EXPECT_NE(printed.find("flatpak override"), std::string::npos);
    EXPECT_EQ(printed.find("s3cr3t"), std::string::npos);
    // -S makes sudo read the password from standard input. The first run grants read-only access
    // to the theme folder, and the second sets GTK_THEME to the theme name.
    EXPECT_EQ(bin.read("sudo.args"), "-S flatpak override --filesystem=" + home.at(".themes/Materia-light") +
                                         ":ro\n-S flatpak override --env=GTK_THEME=Materia-light\n");
    EXPECT_EQ(bin.read("sudo.stdin"), "s3cr3t 'pw'\ns3cr3t 'pw'\n");
    // The dialog closes by itself once both runs are done.
    EXPECT_TRUE(waitFor([&] { return openDialogs(window).empty(); }, 2000));
}

TEST_F(ThemeRows, ToggleDarkModeChangesTheAppsColoursNeverTheDesktop) {
    installTheme("Materia");
    setGtkTheme("Materia");
    openTab();
    // The folder path ends with a slash, so each stylesheet name is appended directly.
    const std::string css = home.at(".themes/Materia/gtk-3.0/");
    ColorMap dark = runUntilDone(ThemeDt::extractColors(css + "gtk-dark.css"));
    ColorMap light = runUntilDone(ThemeDt::extractColors(css + "gtk.css"));
    auto* toggle = dynamic_cast<GetToggleButton*>(find("darkModeSwitch"));
    ASSERT_NE(toggle, nullptr);
    // The switch starts on for Materia, so the first click moves to the light stylesheet.
    EXPECT_TRUE(toggle->value());
    toggle->click();
    // Both the state flag and the palette are waited for, since bg must equal the colour taken
    // from gtk.css.
    ASSERT_TRUE(waitFor([&] { return !page->state().darkCss && ThemeDt::themeColors.at("bg") == light.at("bg"); }));
    pump(20);
    EXPECT_FALSE(dynamic_cast<GetToggleButton*>(find("darkModeSwitch"))->value());
    dynamic_cast<GetToggleButton*>(find("darkModeSwitch"))->click();
    ASSERT_TRUE(waitFor([&] { return page->state().darkCss && ThemeDt::themeColors.at("bg") == dark.at("bg"); }));
    // After two toggles the desktop theme is still 'Materia', so the switch only changes the app's
    // colours.
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Materia'");
}

TEST_F(ThemeRows, InformationDialogShowsTheTagsOfBothThemes) {
    openTab();
    ASSERT_TRUE(choose("Global Theme", "Materia-light"));
    ASSERT_TRUE(waitFor([&] { return find("applyTheme") != nullptr; }));
    settled();
    // The tab lays itself out again once the window has its size: the
    // button is taken from the layout that stays.
    test::settleLayout(*window);
    auto* info = dynamic_cast<Gtk::MenuButton*>(find("themeInfo"));
    ASSERT_NE(info, nullptr);
    // Held while its dialog is read, should a late layout still replace it.
    info->reference();
    const auto held = Glib::make_refptr_for_instance(info);
    info->popup();
    pump(30);
    Gtk::Widget* dialog = info->get_popover();
    // The applied card shows the desktop's theme (Arc-Dark), and the app card shows the one chosen
    // but not applied.
    EXPECT_EQ(labelText(findByName(dialog, "appliedThemeCardName")), "Arc-Dark");
    EXPECT_EQ(labelText(findByName(dialog, "appThemeCardName")), "Materia-light");
    // Collects which of the four tags are present in a card's Tags box, in this fixed order, so
    // comparing vectors checks both presence and order.
    auto tags = [&](const std::string& card) {
        Names out;
        auto* box = findByName(dialog, card + "Tags");
        for (const char* t : {"GTK-4.0", "gnome-shell", "xfce", "cinnamon"})
            if (findByName(box, std::string("tag-") + t)) out.push_back(t);
        return out;
    };
    EXPECT_EQ(tags("appliedThemeCard"), (Names{"GTK-4.0", "gnome-shell", "xfce", "cinnamon"}));
    EXPECT_EQ(tags("appThemeCard"), (Names{"GTK-4.0", "gnome-shell", "xfce", "cinnamon"}));
    info->popdown();
}

TEST_F(ThemeRows, SystemThemesCannotBeEditedOrModded) {
    // System themes are looked up in /usr/share/themes, so the applied path below resolves there
    // and is not under the home folder.
    ThemeManager::systemThemesDir = "/usr/share/themes";
    setGtkTheme("Yaru");
    // The Shell theme is also set to Yaru, so the Shell edit button meets a system theme too.
    output({"dconf", "write", "/org/gnome/shell/extensions/user-theme/name", "'Yaru'"});
    openTab();
    EXPECT_EQ(page->state().appliedThemePath, "/usr/share/themes/Yaru");
    // A theme under /usr has no Adaptive Theming card.
    EXPECT_EQ(find("adaptiveCard"), nullptr);
    const struct {
        std::string button;
        std::string message;
    } cases[] = {
        {"modifyTheme", "Only locally installed themes can be modded."},
        {"edit-GTK 3.0 Theme", "Only locally installed themes can be edited."},
        {"edit-Gnome Shell", "Only locally installed themes can be edited."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(tap(c.button)) << c.button;
        ASSERT_TRUE(waitFor([&] { return openDialogs(window).size() == 1; })) << c.button;
        auto* dialog = openDialogs(window)[0];
        bool found = false;
        std::vector<Gtk::Label*> labels;
        // The walk visits every descendant. It sets found if any label contains the message and
        // gathers labels whose whole text is "Error".
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) {
                if (l->get_text().find(c.message) != std::string::npos) found = true;
                if (l->get_text() == "Error") labels.push_back(l);
            }
            for (auto* ch = w->get_first_child(); ch; ch = ch->get_next_sibling()) walk(ch);
        };
        walk(dialog);
        EXPECT_TRUE(found) << c.button;
        EXPECT_FALSE(labels.empty()) << c.button;
        // Closing between cases lets the next case expect exactly one dialog.
        closeDialogs();
    }
}

TEST_F(ThemeRows, EditModifyAndOpenCssFileOpenTheirPagesOnTheRightFiles) {
    openTab();
    std::vector<ColourEditorRequest> opened;
    // The editor link only records the request and finishes at once, so no editor page is built.
    pageLinks().openColourEditor = [&opened](Gtk::Widget&, ColourEditorRequest r) -> Task<void> {
        opened.push_back(r);
        co_return;
    };
    std::string newThemeBase;
    pageLinks().openNewTheme = [&newThemeBase](Gtk::Widget&, std::string base) -> Task<void> {
        newThemeBase = base;
        co_return;
    };
    const std::string theme = home.at(".themes/Arc-Dark");
    int before = refreshes;
    ASSERT_TRUE(tap("edit-GTK 3.0 Theme"));
    // The GTK 3 edit also triggers a refresh. It opens gtk-dark.css because the dark switch is on,
    // and it asks for the app's colours to be updated.
    ASSERT_TRUE(waitFor([&] { return opened.size() == 1 && refreshes > before; }));
    EXPECT_EQ(opened[0].cssPath, theme + "/gtk-3.0/gtk-dark.css");
    EXPECT_TRUE(opened[0].updateAppColours);
    ASSERT_TRUE(tap("edit-Gnome Shell"));
    // The Shell row shows "Default": no such folder, so the editor does not open.
    ASSERT_TRUE(waitFor([&] { return openDialogs(window).size() == 1; }));
    closeDialogs();
    EXPECT_EQ(opened.size(), 1u);

    // Modify passes the applied theme's folder as the base for a new theme.
    ASSERT_TRUE(tap("modifyTheme"));
    ASSERT_TRUE(waitFor([&] { return !newThemeBase.empty(); }));
    EXPECT_EQ(newThemeBase, theme);

    // pickFile returns Numix's stylesheet directly, without showing a file chooser.
    pageLinks().pickFile = [this](Gtk::Window*) -> Task<std::optional<std::string>> {
        co_return home.at(".themes/Numix/gtk-3.0/gtk.css");
    };
    ASSERT_TRUE(tap("openCssFile"));
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1].cssPath, home.at(".themes/Numix/gtk-3.0/gtk.css"));
    // A file opened this way keeps the system setting and does not change the app's colours,
    // unlike the edit button above.
    EXPECT_TRUE(opened[1].keepSystem);
    EXPECT_FALSE(opened[1].updateAppColours);
}

// ---- Empty states ----

TEST_F(ThemeTabTest, NoThemeFolderThenNoThemesThenRows) {
    // The system folder points at a path that does not exist, so only ~/.themes counts, and it is
    // absent.
    ThemeManager::systemThemesDir = home.at("no-system-themes");
    // An icon name is set so the test can check that creating the folder clears it.
    ThemeDt::appliedIcon = "Papirus";
    openTab();
    auto* text = dynamic_cast<Gtk::Label*>(find("noThemeFolderText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->get_text()),
              "Theme folder not found! Create theme folder and unpack themes into\n" + home.path() + "/.themes");
    EXPECT_EQ(find("themeRows"), nullptr);
    screenshot("theme-tab-no-folder.png");

    // Creating the folder moves the tab to its no-themes state and empties appliedIcon.
    ASSERT_TRUE(tap("createThemeFolder"));
    ASSERT_TRUE(waitFor([&] { return find("noThemesText") != nullptr; }));
    EXPECT_TRUE(FileIO::isDir(home.at(".themes")));
    EXPECT_EQ(ThemeDt::appliedIcon, "");
    EXPECT_EQ(std::string(dynamic_cast<Gtk::Label*>(find("noThemesText"))->get_text()),
              "No theme(s) installed yet! Unpack themes into\n" + home.path() + "/.themes");

    // A theme installed afterwards appears only after refreshThemes is tapped.
    installTheme("Arc-Dark");
    ASSERT_TRUE(tap("refreshThemes"));
    ASSERT_TRUE(waitFor([&] { return find("themeRows") != nullptr; }));
}

// ---- Screenshots ----

TEST_F(ThemeRows, ScreenshotsInADarkAndALightTheme) {
    FileIO::makeDirs(home.at("Pictures"));
    for (auto [name, colour] : {std::pair{"dunes.jpg", 0xd08770u},
                                {"lake.png", 0x5e81acu},
                                {"moss.jpeg", 0xa3be8cu},
                                {"night.jpg", 0x2e3440u}}) {
        // Each image is 320×200 with RGB channels, no alpha, and 8 bits per sample.
        auto pb = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 320, 200);
        // fill takes a 0xRRGGBBAA value, so the RGB value is shifted up one byte and 0xff is added
        // as a fully opaque alpha.
        pb->fill((colour << 8) | 0xff);
        // The format comes from the extension: ".png" gives png, and both ".jpg" and ".jpeg" give
        // jpeg.
        pb->save(home.at(std::string("Pictures/") + name),
                 std::string(name).find(".png") != std::string::npos ? "png" : "jpeg");
    }
    // dunes.jpg is set as the desktop wallpaper before the tab opens.
    output(
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "file://" + home.at("Pictures/dunes.jpg")});
    copyTree(sourceRoot() + "/tests/theming/fixtures/KX", home.at("KX"));

    // The app theme is loaded before the tab opens, and again with false for the light run below.
    runUntilDone(ThemeDt::setTheme());
    openTab(1100, 760);
    // The wait is for the night.jpg tile to exist, and the pump after it gives the images time to
    // be drawn before the shot.
    ASSERT_TRUE(waitFor([&] { return find("albumTile-night.jpg") != nullptr; }));
    pump(400);
    screenshot("theme-tab-dark.png");

    // The desktop and Shell move to Materia-light, and the window is rebuilt so the tab reads the
    // new theme.
    setGtkTheme("Materia-light");
    output({"dconf", "write", "/org/gnome/shell/extensions/user-theme/name", "'Materia-light'"});
    window->destroy();
    delete window;
    window = nullptr;
    pump(20);
    runUntilDone(ThemeDt::setTheme(false));
    openTab(1100, 760);
    // The light stylesheet for the app palette.
    dynamic_cast<GetToggleButton*>(find("darkModeSwitch"))->click();
    ASSERT_TRUE(waitFor([&] { return !page->state().darkCss; }));
    pump(300);
    screenshot("theme-tab-light.png");
    // Moving the carousel to its next page gives the packs screenshot.
    page->state().swipCtrl.nextPage();
    pump(600);
    screenshot("theme-tab-light-packs.png");

    // A narrow window: one album column, wider selectors.
    window->destroy();
    delete window;
    window = nullptr;
    pump(20);
    openTab(560, 700);
    // At 560 px wide, isWide reports false.
    EXPECT_FALSE(page->isWide());
    auto* grid = dynamic_cast<Gtk::Grid*>(find("albumGrid"));
    ASSERT_NE(grid, nullptr);
    // An empty cell at column 1, row 0 shows the album grid has a single column.
    EXPECT_EQ(grid->get_child_at(1, 0), nullptr);
    pump(300);
    screenshot("theme-tab-narrow.png");
}

TEST_F(ThemeRows, TheMainWindowsBuildsKeepOneStateUntilTheTabIsLeft) {
    // Two builds in a row share one state object.
    auto first = Appearances::forTab([] {});
    auto again = Appearances::forTab([] {});
    EXPECT_EQ(first->statePtr(), again->statePtr());
    // Dropping one page does not end the shared state. Only releaseTab does.
    first.reset();
    Appearances::releaseTab();
    auto later = Appearances::forTab([] {});
    // After the release a new state is made, while `again` still reaches its own earlier state,
    // and both finish loading.
    EXPECT_NE(later->statePtr(), again->statePtr());
    ASSERT_TRUE(waitFor([&] { return later->state().loaded && again->state().loaded; }));
    Appearances::releaseTab();
}

} // namespace
