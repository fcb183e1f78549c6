// SPDX-License-Identifier: GPL-3.0-or-later
// What the pointer reaches on the main window's tabs at every window size:
// each shown, sensitive control lies inside the window, is what a click at
// its centre lands on and has an accessible name. One window per page,
// resized through the sizes.
#include "app/MainWindowTest.hpp"
#include "app/TorviaNotInstalled.hpp"
#include "app/WidgetGTK.hpp"
#include "app/WidgetGTKState.hpp"
#include "core/AppData.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "maintenance/aboutpage/AboutPage.hpp"
#include "maintenance/config/ApplyConfig.hpp"
#include "maintenance/nverspage/NVersPage.hpp"
#include "maintenance/scriptsui/ScriptsUi.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "support/MainLoop.hpp"
#include "support/Reachability.hpp"
#include "support/Render.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettings.hpp"
#include "theming/editor/ChangeColors.hpp"
#include "theming/maker/AdvancedThemeMaker.hpp"
#include "theming/newtheme/NewTheme.hpp"
#include "ui/Animator.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Buttons.hpp"
#include "ui/ControlTest.hpp"
#include "ui/MessageDialog.hpp"
#include "ui/PageLinks.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace torvia;
using test::Host;
using test::MainWindowTest;

namespace {

// A gtest global environment whose SetUp runs once, before the first test of the program. GTK and
// the gtkmm wrappers are initialised first, because no widget can be built before that. Then the
// dark palette is set, the theme is generated and the app stylesheet is applied, in that order, so
// every window in the program is drawn with the same look.
class GtkEnv : public ::testing::Environment {
public:
    void SetUp() override {
        gtk_init();
        Gtk::init_gtkmm_internals();
        test::setDarkPalette();
        ThemeDt::generateTheme();
        AppTheme::apply();
    }
};
// Registering at namespace scope happens during static initialisation, before main starts the
// tests, and gtest takes ownership of the environment. The pointer is kept only so the call has
// somewhere to go.
const auto* env = ::testing::AddGlobalTestEnvironment(new GtkEnv);

struct Size {
    int w, h;
};
// Every pairing of four widths with two heights, eight sizes in all. 560 is the narrowest width,
// which is also the bound EveryTabIsReachableAtEverySize puts on each tab's minimum width.
// Screenshots are taken only at the 900-high sizes, so each page gets four.
const Size sizes[] = {{560, 600},  {560, 900},  {800, 600},  {800, 900},
                      {1100, 600}, {1100, 900}, {1600, 600}, {1600, 900}};

// The slid-away parts of the narrow layout (the side column and its dimming
// layer wait outside the window until the menu opens them).
bool slidAway(Gtk::Widget& w) {
    // Only the two named parts can be skipped; any other widget returns false here and is always
    // checked.
    std::string name = w.get_name();
    if (name != "side-column" && name != "dim-layer") return false;
    auto* root = w.get_root();
    graphene_rect_t r;
    // If the widget has no root, or its bounds cannot be put in the root's coordinates, it is
    // treated as slid away and left out of the checks.
    if (!root || !gtk_widget_compute_bounds(w.gobj(), GTK_WIDGET(root->gobj()), &r)) return true;
    const auto* win = dynamic_cast<Gtk::Widget*>(root);
    // Away means wholly left of the window or starting at its right edge, within half a pixel.
    // Example in an 800-wide window: a column at x = -190 with width 190 ends at 0, which is at
    // most 0.5, so it is skipped; at x = 0 it is checked; a layer starting at x = 800 passes 800
    // >= 799.5 and is skipped.
    return r.origin.x + r.size.width <= 0.5 || r.origin.x >= win->get_width() - 0.5;
}

void shot(Gtk::Window& win, const std::string& page) {
    const char* dir = g_getenv("TORVIA_SCREENSHOT_DIR");
    // The folder comes from TORVIA_SCREENSHOT_DIR when that is set and not empty, otherwise from
    // the current directory. It is created if missing.
    std::string folder = dir && *dir ? dir : g_get_current_dir();
    g_mkdir_with_parents(folder.c_str(), 0755);
    // The name joins the page and the window's present size, e.g. "Reach.Icons-tab-1600x900.png".
    test::render(win, folder + "/Reach." + page + "-" + std::to_string(win.get_width()) + "x" +
                          std::to_string(win.get_height()) + ".png");
}

// Clicks a tab of the side column and waits for its page.
void openTab(Gtk::Widget* main, const std::string& tab) {
    // Tab buttons are found by the name "tab-" plus the tab, e.g. "tab-Config".
    test::click(test::findByName(main, "tab-" + tab));
    // Waits up to 10000 ms for the app to stop being busy. A failed ASSERT here returns only from
    // this helper; the failure is still recorded against the test.
    ASSERT_TRUE(test::waitFor([] { return !WidgetGTKState::appBusy; }, 10000)) << tab;
}

// Resizes the window through every size and checks the page after each
// change (controls within scope, or all of the window's).
void everySize(Gtk::Window& win, const std::string& page, std::vector<test::Unreachable>& failures,
               Gtk::Widget* scope = nullptr) {
    // The sizes are walked in table order, so each page is seen after the window both grows and
    // shrinks between checks.
    for (auto s : sizes) {
        // At the first size the window cannot take, the ASSERT leaves this helper and the later
        // sizes go unchecked.
        ASSERT_TRUE(test::resizeWindow(win, s.w, s.h)) << page << " " << s.w << "x" << s.h;
        auto found = test::unreachable(win, {.page = page, .scope = scope, .skip = slidAway});
        // Failures are collected rather than raised, so one run reports every size and page
        // together.
        failures.insert(failures.end(), found.begin(), found.end());
        // And each tells assistive technologies what it is.
        auto unnamed = test::unnamedControls(win, {.page = page, .scope = scope, .skip = slidAway});
        failures.insert(failures.end(), unnamed.begin(), unnamed.end());
        if (s.h == 900) shot(win, page);
    }
}

// The six tabs, each found through its "tab-" name.
const char* const tabs[] = {"Theme", "Icons", "Settings", "Extensions", "Config", "About"};

} // namespace

TEST_F(MainWindowTest, EveryTabIsReachableAtEverySize) {
    Host host(1100, 720);
    // The raw pointer is taken before ownership moves into the frame. It stays valid while host
    // lives.
    auto page = std::make_unique<WidgetGTK>(test::quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    std::vector<test::Unreachable> failures;
    for (const char* tab : tabs) {
        // everySize leaves the window at the last size, 1600x900, so each tab is opened again from
        // the same 1100x720 window.
        ASSERT_TRUE(test::resizeWindow(host.win, 1100, 720));
        openTab(main, tab);
        // Then only the window's size changes: the tab stays.
        everySize(host.win, std::string(tab) + "-tab", failures);
        // No tab holds the window wider than 560 pixels.
        int minW = 0, natW = 0, a = 0, b = 0;
        // Measuring horizontally for a height of -1 gives the width the window needs whatever its
        // height. minW is what the tab forces on it.
        host.win.measure(Gtk::Orientation::HORIZONTAL, -1, minW, natW, a, b);
        EXPECT_LE(minW, 560) << tab;
    }
    EXPECT_TRUE(failures.empty()) << test::report(failures);
}

TEST_F(MainWindowTest, EachTabFollowsTheWindowNarrowedAndWidenedAgain) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(test::quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    std::vector<test::Unreachable> failures;
    for (const char* tab : tabs) {
        // No resize comes first here. The first tab opens at 1100x720, and each later one opens at
        // the 1100 width the inner loop ends on.
        openTab(main, tab);
        // The tab selected right after opening. Every resize below is compared against it.
        const int selected = WidgetGTKState::selectedTab;
        // By the thresholds MainLayout is tested with below, 1100 is the very wide layout and 700
        // only the wide one, so each tab crosses that boundary and comes back.
        for (int width : {1100, 700, 1100}) {
            ASSERT_TRUE(test::resizeWindow(host.win, width, 720)) << tab << " " << width;
            auto found = test::unreachable(host.win, {.page = std::string(tab) + "-tab", .skip = slidAway});
            failures.insert(failures.end(), found.begin(), found.end());
            // The page is still the one of the tab: resizing never switches.
            EXPECT_EQ(WidgetGTKState::selectedTab, selected) << tab;
        }
    }
    EXPECT_TRUE(failures.empty()) << test::report(failures);
}

namespace {

Task<bool> upToDate(bool) { co_return true; }
Task<bool> notInstalled(std::string) { co_return false; }
Task<std::string> noAnswer(std::string) { co_return std::string(); }

// A pushed page of the app frame, checked at every size in one window.
class PushedPages : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Instant animations let a pushed page reach its final place without waiting for
        // transitions.
        ui::Animator::instant = true;
        SystemInfo::homeDir = home.path();
        // An empty data document in the temporary home, read in place of the user's.
        home.write(".RuoData/Torvia/data.json", "{}");
        std::filesystem::create_directories(home.at(".themes"));
        // Copies a theme installed on the machine into the temporary home, so pages that edit a
        // theme work on a writable copy. The test needs that theme to be present under
        // /usr/share/themes.
        std::filesystem::copy("/usr/share/themes/Materia", home.at(".themes/Materia"),
                              std::filesystem::copy_options::recursive);
        ThemeManager::systemThemesDir = "/usr/share/themes";
        // The theme list is filled to completion before any page is built.
        runUntilDone(ThemeManager::populateThemeList());
        host = std::make_unique<Host>(1100, 720);
        // An empty box as the home page, so the frame shows nothing besides the page a test
        // pushes.
        host->frame->setHome(std::make_unique<Gtk::Box>());
        host->show();
    }
    void TearDown() override {
        // The window is destroyed first; then the shared statics that tests change go back to
        // their start values, so the next test starts clean.
        host.reset();
        ui::Animator::instant = false;
        AppData::latestVers = nlohmann::json::object();
        ThemeDt::gtkThemePath = "default";
    }
    // Pushes page and waits until it is shown; ready says when its content
    // has come.
    template <typename Page>
    Page* push(std::unique_ptr<Page> page, const std::function<bool(Page&)>& ready = {}) {
        // Pointer kept before ownership moves to the frame.
        Page* p = page.get();
        host->frame->push(std::move(page), AppFrame::Transition::None);
        // Waits up to 15 s for the page to be mapped and, when ready is given, for ready to hold.
        // It is an EXPECT, so a timeout is recorded and the test goes on with the page as it is.
        EXPECT_TRUE(test::waitFor([&] { return p->get_mapped() && (!ready || ready(*p)); }, 15000));
        // Layout is settled before anything is measured, so bounds are final.
        test::settleLayout(host->win);
        return p;
    }
    void check(const std::string& page, Gtk::Widget* scope = nullptr) {
        std::vector<test::Unreachable> failures;
        // One failure list per page, reported once after all eight sizes.
        everySize(host->win, page, failures, scope);
        EXPECT_TRUE(failures.empty()) << test::report(failures);
    }

    // Opens each named menu of page at every size: its panel lies inside
    // the window and its controls are within reach.
    void checkMenus(Gtk::Widget* page, const std::vector<std::string>& names) {
        std::vector<test::Unreachable> failures;
        for (auto s : sizes) {
            ASSERT_TRUE(test::resizeWindow(host->win, s.w, s.h));
            for (const auto& name : names) {
                // The cast is null when the named widget is missing or is not a GetPopMenuButton;
                // the ASSERT then ends the helper.
                auto* menu = dynamic_cast<GetPopMenuButton*>(test::findByName(page, name));
                ASSERT_TRUE(menu) << name;
                menu->open();
                auto* pop = menu->popover();
                // A popover can be mapped before it is allocated, so a width above zero is also
                // awaited before bounds are read.
                ASSERT_TRUE(test::waitFor([&] { return pop->get_mapped() && pop->get_width() > 0; }, 3000)) << name;
                test::settleLayout(*pop);
                std::string problem;
                // popoverInsideWindow writes the reason into problem when it returns false; that
                // reason goes into the failure next to the menu's name and size.
                if (!test::popoverInsideWindow(*pop, &problem))
                    failures.push_back({name, s.w, s.h, test::describe(pop), problem});
                // The popover's own controls are checked with no skip rule, since a popover has no
                // slid-away parts.
                auto found = test::unreachable(*pop, {.page = name + " menu"});
                failures.insert(failures.end(), found.begin(), found.end());
                if (s.h == 900) test::render(*pop, shotPath(name, s));
                menu->close();
                // Each menu is closed, and its closing awaited, before the next one opens. The
                // wait's result is not checked.
                test::waitFor([&] { return !pop->get_mapped(); }, 3000);
            }
        }
        EXPECT_TRUE(failures.empty()) << test::report(failures);
    }
    // Same folder rule as shot(), but the size comes from the table rather than from the window.
    // Example: "Reach.hsvMenuButton-560x900.png".
    static std::string shotPath(const std::string& what, Size s) {
        const char* dir = g_getenv("TORVIA_SCREENSHOT_DIR");
        std::string folder = dir && *dir ? dir : g_get_current_dir();
        g_mkdir_with_parents(folder.c_str(), 0755);
        return folder + "/Reach." + what + "-" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png";
    }

    test::TempHome home;
    test::SavedPageLinks links;
    // Held through a pointer so it can be built in SetUp after the home is prepared and destroyed
    // first in TearDown.
    std::unique_ptr<Host> host;
};

} // namespace

TEST_F(PushedPages, NewVersionPage) {
    // A release with versInt 170 above leastVersInt 100, with two features, so the page has cards
    // to lay out.
    AppData::latestVers = nlohmann::json::parse(R"({"publicrelease":{"vers":"1.7.0","versInt":170,
        "features":{"Faster start":{"desc":"The window opens in half the time."},
                    "New cards":{"desc":"Cards with pictures."}}},"leastVersInt":100})");
    auto* page = push(std::make_unique<NVersPage>(true));
    // The column has made room for the card.
    test::pump(7200);
    check("new-version", page);
}

TEST_F(PushedPages, ColourEditor) {
    auto* page = push(
        std::make_unique<ChangeColors>(home.at(".themes/Materia/gtk-3.0/gtk.css"), true, true),
        std::function<bool(ChangeColors&)>([](ChangeColors& c) { return c.tiles() && c.tiles()->get_width() > 0; }));
    check("colour-editor", page);
    // The editor's two menus, opened and checked at every size.
    checkMenus(page, {"filterMenuButton", "hsvMenuButton"});
}

TEST_F(PushedPages, NewTheme) {
    auto* page = push(std::make_unique<NewTheme>(home.at(".themes/Materia")));
    check("new-theme", page);
}

TEST_F(PushedPages, AdvancedMakerAndItsVariableDialog) {
    // The writable copy goes under a "-MOD" name, while the maker reads the installed dark variant
    // as its source.
    std::filesystem::copy("/usr/share/themes/Arc", home.at(".themes/Arc-MOD"),
                          std::filesystem::copy_options::recursive);
    auto* maker =
        push(std::make_unique<AdvancedThemeMaker>("/usr/share/themes/Arc-Dark", home.at(".themes/Arc-MOD")),
             std::function<bool(AdvancedThemeMaker&)>([](AdvancedThemeMaker& m) { return !m.state.loading; }));
    check("maker", maker);
    // A chip's menu opens the dialog of the variables to transfer: its
    // chips wrap in rows across the panel.
    ASSERT_TRUE(test::resizeWindow(host->win, 1100, 720));
    auto* chip = dynamic_cast<GetPopMenuButton*>(test::findByName(maker, "section"));
    ASSERT_TRUE(chip);
    chip->open();
    ASSERT_TRUE(test::waitFor([&] { return chip->popover()->get_mapped(); }, 3000));
    GetButtons* transfer = nullptr;
    std::vector<GetButtons*> items;
    test::findAll(chip->popover(), items);
    // When several buttons carry this text, the last one found is used.
    for (auto* b : items)
        if (b->text() == "Choose transfer variable") transfer = b;
    ASSERT_TRUE(transfer);
    // A press followed by a tap-up, the two steps a real click goes through on these buttons.
    transfer->pressDown();
    transfer->tapUp();
    MessageDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor(
        [&] {
            auto shown = MessageDialog::shown();
            // The most recent shown dialog is taken as the one just opened.
            dialog = shown.empty() ? nullptr : shown.back();
            return dialog && dialog->get_mapped();
        },
        3000));
    test::settleLayout(host->win);
    std::vector<GetButtons*> chips;
    test::findAll(dialog, chips);
    ASSERT_GT(chips.size(), 3u);
    // Each chip holds its name on one line, never a letter a line.
    for (size_t i = 1; i < chips.size(); ++i) {
        graphene_rect_t r;
        ASSERT_TRUE(gtk_widget_compute_bounds(chips[i]->gobj(), GTK_WIDGET(host->win.gobj()), &r));
        EXPECT_LT(r.size.height, 40) << chips[i]->text();
        EXPECT_GT(r.size.width, 40) << chips[i]->text();
    }
    // The dialog's contents are then checked at every size like a page.
    check("maker-variables", dialog);
}

TEST_F(PushedPages, AdaptiveSettings) {
    // The downscaled wallpaper the page reads its colours from, and the
    // theme it edits.
    std::filesystem::create_directories(home.at(".RuoData/compressed"));
    const std::string copy = ImageResizer::copyPath(home.path());
    // Runs convert to draw a 280x216 single-colour image. Slot 4 is filled with the output after
    // the array is built, and the last null ends the argument list.
    const char* argv[] = {"convert", "-size", "280x216", "xc:#1E90FF", nullptr, nullptr};
    // The "jpg:" prefix tells convert which format to write. out must outlive the spawn because
    // argv holds its c_str().
    std::string out = "jpg:" + copy;
    argv[4] = out.c_str();
    gint status = -1;
    // G_SPAWN_SEARCH_PATH finds convert through PATH. A status of 0 means it ran and exited with
    // 0.
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             nullptr, nullptr, &status, nullptr) &&
                status == 0);
    // The page edits the copied theme in the temporary home.
    ThemeDt::gtkThemePath = home.at(".themes/Materia");
    auto* page = push(
        std::make_unique<AdaptiveThemingSettings>([] {}),
        std::function<bool(AdaptiveThemingSettings&)>([](AdaptiveThemingSettings& a) { return !a.state().loading; }));
    check("adaptive-settings", page);
    checkMenus(page, {"adaptiveSettingsMenu"});
}

TEST_F(PushedPages, CustomScripts) {
    auto* page = push(std::make_unique<ScriptsUi>());
    check("scripts", page);
    // The New Script form in its dialog window, over a narrow and a wide
    // main window.
    std::vector<test::Unreachable> failures;
    // Only the narrowest and the widest sizes are checked for the form.
    for (auto s : {Size{560, 600}, Size{1600, 900}}) {
        ASSERT_TRUE(test::resizeWindow(host->win, s.w, s.h));
        test::click(test::findByName(page, "add-script"));
        Gtk::Window* dialog = nullptr;
        ASSERT_TRUE(test::waitFor(
            [&] {
                // The dialog is any other shown, mapped toplevel with a width; if there are
                // several, the last one listed wins.
                for (auto* w : Gtk::Window::list_toplevels())
                    if (w != &host->win && w->get_visible() && w->get_mapped() && w->get_width() > 0) dialog = w;
                return dialog != nullptr;
            },
            5000));
        test::settleLayout(*dialog);
        auto found = test::unreachable(*dialog, {.page = "New Script"});
        failures.insert(failures.end(), found.begin(), found.end());
        test::render(*dialog, shotPath("new-script", s));
        dialog->close();
        // Waits until no toplevel besides the main window is visible, so the next round's search
        // cannot pick up the old dialog.
        test::waitFor([&] {
            for (auto* w : Gtk::Window::list_toplevels())
                if (w != &host->win && w->get_visible()) return false;
            return true;
        });
        test::drainMainLoop();
    }
    EXPECT_TRUE(failures.empty()) << test::report(failures);
}

TEST_F(PushedPages, BackupPage) {
    // The page is built through the program's own page link, and pushed without push(), so layout
    // is not settled before check.
    auto page = pageLinks().createConfigPage(home.at("Backups"), [] {});
    auto* p = page.get();
    host->frame->push(std::move(page), AppFrame::Transition::None);
    ASSERT_TRUE(test::waitFor([&] { return p->get_mapped(); }));
    check("backup", p);
}

TEST_F(PushedPages, DependencyCheckPage) {
    // The extension is missing: the page stays, with its bottom bar.
    TorviaNotInstalledState::Hooks dep = TorviaNotInstalledState::Hooks::defaults();
    // Echo off, so commands the page runs print nothing.
    dep.runner = CommandRunner(CommandOptions{.echo = false});
    dep.extensionInstalled = &notInstalled;
    dep.installExtension = &noAnswer;
    dep.isLatestUpdate = &upToDate;
    auto* page = push(std::make_unique<TorviaNotInstalled>(dep));
    // Where the controls rest once the page's entrance is over.
    page->skipIntro();
    check("dependency-check", page);
}

// The About page's release notes: the dialog covers the window it is opened
// from, its panel lies inside it, within reach, and its text opens with
// nothing selected.
TEST_F(PushedPages, ReleaseNotesDialog) {
    AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults();
    hooks.isLatestUpdate = [] { return upToDate(false); };
    auto* page = push(std::make_unique<AboutPage>(hooks));
    std::vector<test::Unreachable> failures;
    for (auto s : sizes) {
        ASSERT_TRUE(test::resizeWindow(host->win, s.w, s.h));
        // The notes dialog is opened again at each size and closed at the end of each round.
        page->showReleaseNotes();
        Gtk::Window* dialog = nullptr;
        ASSERT_TRUE(test::waitFor(
            [&] {
                for (auto* w : Gtk::Window::list_toplevels())
                    if (w != &host->win && w->get_visible() && w->get_mapped() && w->get_width() > 0) dialog = w;
                return dialog != nullptr;
            },
            5000));
        test::settleLayout(*dialog);
        // The dialog may be no larger than the main window it covers.
        EXPECT_LE(dialog->get_width(), s.w);
        EXPECT_LE(dialog->get_height(), s.h);
        auto* notes = test::findByName(dialog, "release-notes");
        ASSERT_TRUE(notes);
        graphene_rect_t r;
        ASSERT_TRUE(gtk_widget_compute_bounds(notes->gobj(), GTK_WIDGET(dialog->gobj()), &r));
        // The notes panel's bounds are in the dialog's coordinates and must fit inside the main
        // window's width and height.
        if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + r.size.width > s.w || r.origin.y + r.size.height > s.h)
            failures.push_back({"release-notes", s.w, s.h, test::describe(notes), "lies outside the window"});
        auto found = test::unreachable(*dialog, {.page = "release-notes"});
        failures.insert(failures.end(), found.begin(), found.end());
        auto* text = dynamic_cast<Gtk::Label*>(test::findByName(dialog, "release-notes-text"));
        ASSERT_TRUE(text);
        int start = 0, end = 0;
        // get_selection_bounds returns true only when some text is selected; start and end then
        // show the range.
        EXPECT_FALSE(text->get_selection_bounds(start, end)) << start << ".." << end << " selected";
        if (s.h == 900) test::render(*dialog, shotPath("release-notes", s));
        dialog->close();
        test::waitFor([&] {
            for (auto* w : Gtk::Window::list_toplevels())
                if (w != &host->win && w->get_visible()) return false;
            return true;
        });
        test::drainMainLoop();
    }
    EXPECT_TRUE(failures.empty()) << test::report(failures);
}
