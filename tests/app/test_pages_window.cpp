// SPDX-License-Identifier: GPL-3.0-or-later
// The splash, the dependency-check page and the main window in a real
// window (run under Xvfb). Screenshots land in the build folder.
#include "app/CheckValidity.hpp"
#include "app/MainWindowTest.hpp"
#include "app/TorviaApplication.hpp"
#include "app/TorviaNotInstalled.hpp"
#include "app/WidgetGTK.hpp"
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Async.hpp"
#include "support/Dialogs.hpp"
#include "support/MainLoop.hpp"
#include "support/PermissionsHonoured.hpp"
#include "support/Render.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "theming/appearances/Appearances.hpp"
#include "theming/iconpicker/IconPicker.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Buttons.hpp"
#include "ui/ControlTest.hpp"
#include "ui/GetIcons.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidsManager.hpp"

#include "torvia_config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace torvia;
using test::click;
using test::findAll;
using test::Host;
using test::MainWindowTest;
using test::pump;
using test::quietHooks;
using test::screenshot;
using test::waitFor;

namespace {

// A gtest environment whose SetUp runs once, before the first test of the binary, so every window
// test below starts with GTK ready and the app theme already applied.
class GtkEnv : public ::testing::Environment {
public:
    void SetUp() override {
        // GTK has to be initialised before gtkmm's wrappers are set up, and both before any widget
        // or theme call that follows.
        gtk_init();
        Gtk::init_gtkmm_internals();
        // The window drawn in a dark palette, as the app draws it.
        test::setDarkPalette();
        // The theme data is generated from the dark palette just set and only then applied; the
        // palette test below relies on the same order (generateTheme, then apply) to move
        // AppTheme::appliedSerial() to ThemeDt::themeData.serial.
        ThemeDt::generateTheme();
        AppTheme::apply();
    }
};
// gtest takes ownership of the environment; the pointer is kept only so the registration runs
// during static initialisation, before main calls RUN_ALL_TESTS.
const auto* env = ::testing::AddGlobalTestEnvironment(new GtkEnv);

// Each case straddles a width step: 600 is narrow and 601 wide, 1000 is wide only and 1001 very
// wide. The four checks compare the state flags, the Menu button, the side column's offset and the
// page area's width.
TEST_F(MainWindowTest, WidthFlagsAndNarrowLayout) {
    struct {
        int w;
        bool wide, veryWide;
    } cases[] = {{600, false, false}, {601, true, false}, {1000, true, false}, {1001, true, true}};
    // Each width gets a fresh Host and main window, so the flags are computed from that window's
    // first layout rather than from a resize.
    for (auto c : cases) {
        Host host(c.w, 700);
        auto page = std::make_unique<WidgetGTK>(quietHooks());
        auto* main = page.get();
        host.frame->setHome(std::move(page));
        host.show();
        // The Theme tab loads the desktop's values while the window settles.
        waitFor(
            [&] {
                auto* a = test::findByName(main, "page-area");
                // Settled means the flag matches and the page area has its final width: for the
                // 1000 case that is 1000 - 165 = 835, for the 600 case the full 600.
                return WidgetGTKState::isWide == c.wide && a && a->get_width() == (c.wide ? c.w - 165 : c.w);
            },
            3000);
        EXPECT_EQ(host.win.get_width(), c.w);
        EXPECT_EQ(WidgetGTKState::isWide, c.wide) << c.w;
        EXPECT_EQ(WidgetGTKState::isVeryWide, c.veryWide) << c.w;
        EXPECT_EQ(test::findByName(main, "Menu") != nullptr, !c.wide) << c.w;
        auto* side = test::findByName(main, "side-column");
        ASSERT_NE(side, nullptr);
        // The side column's origin is mapped into the main window's coordinates, so the offset
        // measures where the column sits inside the window and not inside its parent.
        graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at;
        ASSERT_TRUE(gtk_widget_compute_point(side->gobj(), GTK_WIDGET(main->gobj()), &origin, &at));
        // Narrow, the column sits 190 pixels to the left of the window's left edge, out of view
        // until the Menu pulls it in.
        EXPECT_EQ(at.x, c.wide ? 0 : -190) << c.w;
        auto* area = test::findByName(main, "page-area");
        EXPECT_EQ(area->get_width(), c.wide ? c.w - 165 : c.w) << c.w;
    }
}

// A 500-pixel window is narrow, so the Menu button is present and the side column starts out of
// view.
TEST_F(MainWindowTest, MenuPullsOutTheSideColumnAndTheDimLayerHidesIt) {
    Host host(500, 700);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    // The left edge of a laid-out control (-1000 before it is laid out).
    auto pos = [main](const char* name) {
        graphene_rect_t r;
        Gtk::Widget* w = test::findByName(main, name);
        // Controls that are missing or not yet laid out give -1000, a value no check below
        // accepts, so a wait cannot pass before layout.
        if (!w || w->get_width() == 0 || !gtk_widget_compute_bounds(w->gobj(), GTK_WIDGET(main->gobj()), &r))
            return -1000.0f;
        return r.origin.x;
    };
    click(test::findByName(main, "Menu"));
    // The column slides in and the page dims, however long the slide takes.
    ASSERT_TRUE(
        waitFor([&] { return WidgetGTKState::sideBarOpen && pos("side-column") == 0 && pos("dim-layer") == 0; }));
    screenshot("narrow-open");
    // A tap on the dimmed page (right of the column) closes it.
    auto* picked = main->pick(400, 300);
    ASSERT_NE(picked, nullptr);
    ASSERT_EQ(std::string(picked->get_name()), "dim-layer");
    // The dim layer's click gesture is looked up among its controllers, so the test can emit the
    // release the user's tap would produce.
    GtkGesture* tap = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(picked->gobj());
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !tap; ++i) {
        auto* c = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_GESTURE_CLICK(c)) tap = GTK_GESTURE(c);
        // g_list_model_get_item returns a new reference; dropping it here still leaves the gesture
        // alive, because the widget keeps its own controllers.
        g_object_unref(c);
    }
    g_object_unref(controllers);
    ASSERT_NE(tap, nullptr);
    // An extra reference keeps the tapped layer alive even if the handler dropped it, so the
    // parent check below reads a live widget.
    g_object_ref(picked->gobj());
    // The release is emitted straight on the gesture with one press at (400, 300), the same point
    // that was picked above.
    g_signal_emit_by_name(tap, "released", 1, 400.0, 300.0);
    // The window is rebuilt after the tap, never inside its handler: the
    // tapped layer is still in place when the handler returns.
    EXPECT_NE(gtk_widget_get_parent(picked->gobj()), nullptr);
    g_object_unref(picked->gobj());
    // The open flag is cleared inside the handler, while the slide-out itself is only awaited
    // below.
    EXPECT_FALSE(WidgetGTKState::sideBarOpen);
    // Closed, the column is back at -190 and the dim layer has moved to x 500 or beyond, past the
    // right edge of the 500-pixel window.
    EXPECT_TRUE(waitFor([&] { return pos("side-column") == -190 && pos("dim-layer") >= 500; }));
}

TEST_F(MainWindowTest, BottomButtonsFollowTheTab) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    struct {
        const char* tab;
        int index;
        bool store, archive;
        const char* page;
    } cases[] = {{"tab-Theme", 0, true, true, "appearances"},      {"tab-Icons", 1, true, true, "iconPicker"},
                 {"tab-Config", 2, false, false, "config-page"},   {"tab-Extensions", 3, true, false, "extensionsTab"},
                 {"tab-Settings", 4, false, false, "appSettings"}, {"tab-About", 5, false, false, "about-page"}};
    // The cases follow the column's order, so each index is the position of the tab clicked: Theme
    // 0 up to About 5.
    for (auto c : cases) {
        click(test::findByName(main, c.tab));
        // The short pump lets the click's rebuild start before the busy wait below samples the
        // flag.
        pump(40);
        // The Extensions tab lists the extensions while the window is busy.
        ASSERT_TRUE(test::waitFor([] { return !WidgetGTKState::appBusy; }, 10000)) << c.tab;
        EXPECT_EQ(WidgetGTKState::selectedTab, c.index) << c.tab;
        EXPECT_EQ(test::findByName(main, "Store") != nullptr, c.store) << c.tab;
        EXPECT_EQ(test::findByName(main, "Install from archive") != nullptr, c.archive) << c.tab;
        EXPECT_NE(test::findByName(main, c.page), nullptr) << c.tab;
        // The rebuilt column: one selected tab, the one clicked.
        std::vector<TabButton*> tabs;
        findAll(test::findByName(main, "tabs"), tabs);
        ASSERT_EQ(tabs.size(), 6u);
        // Exactly one tab reports selected, the one whose name matches the tab just clicked.
        for (auto* t : tabs) EXPECT_EQ(t->selected(), std::string(t->get_name()) == c.tab) << c.tab;
    }
    // On the Extensions tab the store button opens the extension store.
    test::SavedPageLinks saved;
    // A named empty box stands in for the extension store, so the push can be checked by name
    // without building the real store.
    pageLinks().extensionStorePage = [] {
        auto stand = std::make_unique<Gtk::Box>();
        stand->set_name("extension-store-stand-in");
        return std::unique_ptr<Gtk::Widget>(std::move(stand));
    };
    click(test::findByName(main, "tab-Extensions"));
    pump(40);
    ASSERT_TRUE(test::waitFor([] { return !WidgetGTKState::appBusy; }, 10000));
    click(test::findByName(main, "Store"));
    ASSERT_TRUE(test::waitFor(
        [&] { return host.frame->top() && host.frame->top()->get_name() == "extension-store-stand-in"; }));
    host.frame->pop(AppFrame::Transition::None);
    pump(30);
}

TEST_F(MainWindowTest, TabColumnOrderAndLooks) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    std::vector<TabButton*> tabs;
    findAll(test::findByName(main, "tabs"), tabs);
    std::vector<std::string> labels;
    // The tabs are read in the order findAll met them, which the check below takes as the column's
    // top-to-bottom order.
    for (auto* t : tabs) labels.push_back(t->label()->get_text());
    EXPECT_EQ(labels, (std::vector<std::string>{"Theme", "Icons", "Config", "Extensions", "Settings", "About"}));
    ASSERT_FALSE(tabs.empty());
    // The selected tab is filled with "rowSltBG" and labelled in "rowSltLabel".
    EXPECT_TRUE(tabs[0]->selected());
    // The comparison is between two optionals: the selected tab's fill must equal the palette
    // entry, not just have a value.
    EXPECT_EQ(tabs[0]->boxStyle().fill, ThemeDt::themeColors.find("rowSltBG"));
    EXPECT_FALSE(tabs[1]->boxStyle().fill.has_value());
    // The accessible click is the tab's own click.
    click(tabs[1]);
    EXPECT_EQ(WidgetGTKState::selectedTab, 1);
    // Without "GNOMEUI" off the About tab is left out.
    AppData::DataFile["GNOMEUI"] = true;
    // The tab list is read when the window is rebuilt, so changing the setting alone leaves the
    // column as it was.
    main->rebuild();
    tabs.clear();
    findAll(test::findByName(main, "tabs"), tabs);
    EXPECT_EQ(tabs.size(), 5u);
    EXPECT_EQ(test::findByName(main, "tab-About"), nullptr);
}

TEST_F(MainWindowTest, IconsTabShowsTheUsersIconThemes) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    // Only a symlink to the system theme is placed in the temporary home, so the picker finds
    // exactly one theme, named by the link.
    std::filesystem::create_directories(home.at(".icons"));
    std::filesystem::create_directory_symlink("/usr/share/icons/Papirus", home.at(".icons/Papirus"));
    // Both lists are static and cleared before and after the test, so themes found by earlier
    // tests do not add tiles and this test's theme does not leak into later ones.
    ThemeDt::appliedIcon.clear();
    ThemeManager::iconPathList.clear();
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    screenshot("theme-tab");
    click(test::findByName(main, "tab-Icons"));
    std::vector<GetIcons*> tiles;
    ASSERT_TRUE(waitFor(
        [&] {
            tiles.clear();
            findAll(test::findByName(main, "iconPicker"), tiles);
            // The list is gathered again on each poll, because the picker replaces its tiles as
            // the scan goes on; the wait ends at exactly one ready tile.
            return tiles.size() == 1 && tiles[0]->ready();
        },
        30000));
    EXPECT_EQ(tiles[0]->name(), "Papirus");
    pump(ThemeDt::d + 200);
    // As high as the window less 60 pixels.
    auto* picker = test::findByName(main, "iconPicker");
    ASSERT_NE(picker, nullptr);
    // With a 720-pixel window the picker must be 660 pixels high.
    EXPECT_EQ(picker->get_height(), 720 - 60);
    screenshot("icons-tab");
    ThemeDt::appliedIcon.clear();
    ThemeManager::iconPathList.clear();
}

TEST_F(MainWindowTest, StartUpBackupNotifiesInTheBarWithoutNotifySend) {
    // No notify-send on PATH: the notifications fall back to the bar.
    test::TempHome home;
    home.write("bin/.keep", "");
    // The PATH is saved before it is replaced by a folder holding only a placeholder file, so no
    // notify-send can be found; it is restored at the end.
    std::string oldPath = g_getenv("PATH");
    g_setenv("PATH", home.at("bin").c_str(), TRUE);
    AppData::DataFile = {{"DONE", "TRUE"}, {"autoUpdateBackup", true}, {"backUPLoc", home.at("backups")}};
    auto hooks = quietHooks();
    hooks.notify = nullptr; // the window's own notification
    hooks.backupDelay = 10;
    hooks.writeDataFile = [] {};
    hooks.backupRun = [](std::string, nlohmann::ordered_json, std::string) -> Task<void> {
        return []() -> Task<void> { co_await sleepMs(300); }();
    };
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(hooks);
    host.frame->setHome(std::move(page));
    host.show();
    // The texts of the bars shown now.
    auto barShows = [](const std::string& message) {
        std::vector<Gtk::Label*> labels;
        // Every top-level window is searched, not only the host. The list's new reference is
        // dropped at once, since GTK's own list keeps the window alive.
        GListModel* list = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
            auto* w = GTK_WIDGET(g_list_model_get_item(list, i));
            g_object_unref(w);
            findAll(Glib::wrap(w), labels);
        }
        for (auto* l : labels)
            if (std::string(l->get_name()) == "notifyBarText" && std::string(l->get_text()) == message &&
                l->get_mapped())
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return barShows("Updating config.zip in background. DO NOT CLOSE THE APP!"); }, 3000));
    EXPECT_TRUE(waitFor([&] { return barShows("Config updated successfully!"); }, 3000));
    // A successful backup records its time under "lastBackUp"; the failure test below checks that
    // the key stays absent.
    EXPECT_TRUE(AppData::DataFile.contains("lastBackUp"));
    g_setenv("PATH", oldPath.c_str(), TRUE);
}

// With the production links, a start-up backup that fails (its folder
// cannot be made) ends in the window's "Error" dialog, not in "Config
// updated successfully!", and "lastBackUp" stays unset.
TEST_F(MainWindowTest, StartUpBackupFailureShowsTheErrorDialog) {
    test::TempHome home;
    // A plain file named "blocked" sits where the backup folder's parent must be, so creating
    // "blocked/backups" cannot succeed.
    home.write("blocked", "a file where the backup folder should go");
    SystemInfo::homeDir = home.path();
    AppData::DataFile = {{"DONE", "TRUE"}, {"autoUpdateBackup", true}, {"backUPLoc", home.at("blocked/backups")}};
    auto hooks = WidgetGTKState::Hooks::defaults();
    hooks.backupDelay = 10;
    hooks.writeDataFile = [] {};
    Host host(1100, 720);
    host.frame->setHome(std::make_unique<WidgetGTK>(hooks));
    host.show();
    ASSERT_TRUE(waitFor([] { return test::findDialog("error-dialog") != nullptr; }, 30000));
    auto* dialog = dynamic_cast<MessageDialog*>(test::findDialog("error-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(std::string(dialog->get_title()), "Error");
    auto* text = dynamic_cast<Gtk::Label*>(test::findByName(dialog, "messageText"));
    ASSERT_NE(text, nullptr);
    // The error text must name the folder that could not be made.
    EXPECT_NE(std::string(text->get_text()).find(home.at("blocked/backups")), std::string::npos) << text->get_text();
    EXPECT_FALSE(AppData::DataFile.contains("lastBackUp"));
    EXPECT_FALSE(WidgetGTKState::bgBackupRunning);
    dialog->close();
}

TEST_F(MainWindowTest, ASettingsWriteThatFailsAtCloseShowsErrorAndKeepsTheWindow) {
    test::TempHome home;
    home.write(".RuoData/Torvia/data.json", "{}");
    SystemInfo::homeDir = home.path();
    const std::string folder = home.at(".RuoData/Torvia");
    AppData::DataFile = {{"DONE", "TRUE"}, {"ANIMATE", false}};
    Host host(600, 400);
    host.show();
    registerHostWindow(&host.win);
    int closeRequests = 0;
    // Connected ahead of the default handler, the slot counts each close request and returns true,
    // so the window is never destroyed and stays in place for the later checks.
    auto conn = host.win.signal_close_request().connect(
        [&closeRequests] {
            ++closeRequests;
            return true;
        },
        false);
    // Readable on the way down for the unprivileged scope below; the
    // settings folder itself takes no new file.
    for (const std::string& dir : {home.path(), home.at(".RuoData")}) ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    {
        test::PermissionsHonoured asUser;
        // The folder really refuses a new file (as the write's temporary file).
        GError* probe = nullptr;
        // Before the close is tried, a direct write into the folder must fail; if it does not, the
        // test stops here instead of passing for the wrong reason.
        ASSERT_FALSE(g_file_set_contents((folder + "/probe").c_str(), "x", 1, &probe)) << "the folder takes files";
        g_clear_error(&probe);

        // runUntilDone drives the close task to its end, so the dialog wait below starts after the
        // failed write.
        runUntilDone(appWindow::close());
        ASSERT_TRUE(waitFor([] { return test::findDialog("error-dialog") != nullptr; }, 30000));
        // A write that fails asks for no close, so the counter stays at zero and the window stays.
        EXPECT_EQ(closeRequests, 0);
        auto* dialog = test::findDialog("error-dialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(std::string(dialog->get_title()), "Error");
        auto* text = dynamic_cast<Gtk::Label*>(test::findByName(dialog, "messageText"));
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text->get_text()).find(folder + "/data.json"), std::string::npos) << text->get_text();
        // The file on disk keeps its old contents and the in-memory value is left as it was.
        EXPECT_EQ(home.read(".RuoData/Torvia/data.json"), "{}");
        EXPECT_EQ(AppData::DataFile["ANIMATE"], false);
        dialog->close();
    }
    // With write access restored, the same close call must now write and close.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    // Once the folder takes the file again, closing writes it and closes.
    runUntilDone(appWindow::close());
    EXPECT_EQ(closeRequests, 1);
    // nlohmann::ordered_json keeps insertion order, so the written text lists DONE before ANIMATE,
    // as the data was set above.
    EXPECT_EQ(home.read(".RuoData/Torvia/data.json"), "{\"DONE\":\"TRUE\",\"ANIMATE\":false}");
    conn.disconnect();
    appWindow::setCloser({});
}

TEST_F(MainWindowTest, TheRefreshAfterAnApplyGivesTheWholeWindowTheNewPalette) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    // A window of the app with nothing in it shows the app theme's own
    // window background.
    Gtk::Window bare;
    bare.set_decorated(false);
    bare.set_default_size(60, 60);
    bare.present();
    ASSERT_TRUE(waitFor([&bare] { return bare.get_width() > 0; }));
    pump(50);
    // The theme must already have a "bg" entry; value_or(0) turns a missing entry into a mismatch
    // instead of an exception.
    const auto before = test::render(bare).at(30, 30);
    EXPECT_EQ(before, ThemeDt::themeColors.find("bg").value_or(0));

    // What an apply does to the palette, then the page's refresh call.
    const ColorMap kept = ThemeDt::themeColors;
    // The palette is replaced wholesale by three colours, so only the refresh can carry the new
    // background to the bare window.
    ThemeDt::themeColors = ColorMap();
    ThemeDt::themeColors.set("bg", 0xFFF5F6F7);
    ThemeDt::themeColors.set("fg", 0xFF5C616C);
    ThemeDt::themeColors.set("sltbg", 0xFF5294E2);
    ThemeDt::generateTheme();
    main->state().refresher()();
    // The wait ends once AppTheme has applied the theme data generated just above, matched by its
    // serial.
    EXPECT_TRUE(waitFor([] { return AppTheme::appliedSerial() == ThemeDt::themeData.serial; }, 5000));
    pump(50);
    EXPECT_EQ(test::render(bare).at(30, 30), 0xFFF5F6F7u);

    // The kept palette is restored and applied again, so later tests draw with the dark palette
    // set up by the environment.
    ThemeDt::themeColors = kept;
    ThemeDt::generateTheme();
    AppTheme::apply();
}

TEST_F(MainWindowTest, FirstRunTermsDialogsAndDone) {
    // An empty data object makes this a first run, which opens the first terms dialog.
    AppData::DataFile = nlohmann::ordered_json::object();
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    host.frame->setHome(std::move(page));
    host.show();
    ASSERT_TRUE(waitFor([] { return test::findDialog("terms-dialog-1") != nullptr; }, 2000));
    pump(ThemeDt::d + 500);
    screenshot("first-dialog");
    // "DONE" is written only after the second dialog is closed, so it must be absent while either
    // dialog is shown.
    EXPECT_FALSE(AppData::DataFile.contains("DONE"));
    // Message dialogs titled "Info" whose only control is the button.
    auto* first = dynamic_cast<MessageDialog*>(test::findDialog("terms-dialog-1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->get_title()), "Info");
    EXPECT_EQ(test::findByName(first, "messageClose"), nullptr);
    auto* accept = dynamic_cast<GetButtons*>(test::findByName(first, "Accept"));
    ASSERT_NE(accept, nullptr);
    // The two dialogs differ in their buttons: "Accept" is not lightened, "Okay" is.
    EXPECT_FALSE(accept->options().lighten);
    click(accept);
    ASSERT_TRUE(waitFor([] { return test::findDialog("terms-dialog-2") != nullptr; }, 2000));
    EXPECT_EQ(test::findDialog("terms-dialog-1"), nullptr);
    EXPECT_FALSE(AppData::DataFile.contains("DONE"));
    auto* second = test::findDialog("terms-dialog-2");
    auto* text = dynamic_cast<Gtk::Label*>(test::findByName(second, "messageText"));
    ASSERT_NE(text, nullptr);
    // The contact page in the text comes from the build configuration header, so the expected text
    // follows whatever value it holds.
    EXPECT_NE(
        std::string(text->get_text()).find("'Contact me' on " + std::string(TORVIA_CONTACT_PAGE) + " with screenshots"),
        std::string::npos);
    auto* okay = dynamic_cast<GetButtons*>(test::findByName(second, "Okay"));
    ASSERT_NE(okay, nullptr);
    EXPECT_TRUE(okay->options().lighten);
    pump(ThemeDt::d + 500);
    screenshot("second-dialog");
    click(okay);
    ASSERT_TRUE(waitFor([] { return test::findDialog("terms-dialog-2") == nullptr; }, 2000));
    // Closing the second dialog writes both "DONE" and "GNOMEUI" at once.
    EXPECT_EQ(AppData::DataFile["DONE"], "TRUE");
    EXPECT_EQ(AppData::DataFile["GNOMEUI"], false);
}

TEST_F(MainWindowTest, BusyWindowIgnoresInputAndDims) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    auto* tab = test::findByName(main, "tab-Icons");
    // A point 20 by 10 pixels inside the Icons tab is mapped into the main window's coordinates,
    // so pick tests the tab's real place.
    graphene_point_t o = GRAPHENE_POINT_INIT(20, 10), at;
    ASSERT_TRUE(gtk_widget_compute_point(tab->gobj(), GTK_WIDGET(main->gobj()), &o, &at));
    EXPECT_NE(main->pick(at.x, at.y), nullptr);
    // The busy flag is read when the window is rebuilt, so the rebuild is needed for the dimming
    // and the input block to take effect.
    WidgetGTKState::appBusy = true;
    main->rebuild();
    pump(ThemeDt::d + 150);
    Gtk::Widget* picked = main->pick(at.x, at.y);
    // While busy, the pick hits no control under the tab: either nothing or the main window
    // itself.
    EXPECT_TRUE(picked == nullptr || picked == main) << std::string(picked->get_name());
    auto* root = main->get_first_child();
    // The first child is the window's root; busy it is drawn at 0.7 opacity, idle at full opacity.
    EXPECT_NEAR(root->get_opacity(), 0.7, 0.01);
    WidgetGTKState::appBusy = false;
    main->rebuild();
    pump(ThemeDt::d + 150);
    EXPECT_NE(main->pick(at.x, at.y), nullptr);
    EXPECT_NEAR(root->get_opacity(), 1.0, 0.01);
}

TEST_F(MainWindowTest, UpdateAvailableFollowsTheLastCheck) {
    AppData::isUpToDate = false;
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    auto* up = dynamic_cast<GetButtons*>(test::findByName(main, "Update Available"));
    ASSERT_NE(up, nullptr);
    // The update button is lightened by a factor of 1.5.
    EXPECT_TRUE(up->options().lighten);
    EXPECT_EQ(up->options().lightenFactor, 1.5);
    screenshot("main-window");
    AppData::isUpToDate = true;
    main->rebuild();
    // The button depends on isUpToDate as read at the rebuild.
    EXPECT_EQ(test::findByName(main, "Update Available"), nullptr);
}

// ---------------- splash and dependency page ----------------

Task<bool> never(bool) {
    // The update check sleeps for 100 seconds, which keeps the splash in its checking state for
    // the whole test.
    co_await sleepMs(100000);
    co_return true;
}
Task<bool> yes(bool) { co_return true; }
Task<bool> yesUuid(std::string) { co_return true; }
Task<bool> noUuid(std::string) { co_return false; }
// A file-level counter of install requests; the dependency test resets it just before its taps.
int installsAsked = 0;
Task<std::string> countInstall(std::string) {
    ++installsAsked;
    // Each request answers "cancelled" at once and only adds to the counter.
    co_return "cancelled";
}

TEST(Splash, ShowsTheIconWhileChecking) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    home.write("ruo/apps/Torvia/torviadesk", "x");
    Host host(1100, 720);
    auto hooks = SplashHooks::defaults();
    hooks.isLatestUpdate = &never;
    host.frame->setHome(std::make_unique<CheckValidity>(hooks));
    host.show();
    pump(300);
    screenshot("splash");
    // Only the splash is on the frame: the stalled check has pushed nothing.
    EXPECT_EQ(host.frame->depth(), 1u);
}

// The splash's sharp icon, the one whose opacity its fade-in raises.
Gtk::Image* splashIcon(Gtk::Widget* w) {
    // A depth-first search returns the first image whose pixel size is 150, or nullptr if no such
    // image is found.
    if (auto* img = dynamic_cast<Gtk::Image*>(w); img && img->get_pixel_size() == 150) return img;
    for (auto* c = w->get_first_child(); c; c = c->get_next_sibling())
        if (auto* hit = splashIcon(c)) return hit;
    return nullptr;
}

// On a busy machine every frame takes longer than the display's refresh, so
// the frames of the splash's fade-in follow each other without a pause: the
// main window opens once the splash has been drawn, within that fade, not
// after it.
TEST(Splash, OpensTheMainWindowWithoutWaitingForItsFade) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    home.write("ruo/apps/Torvia/torviadesk", "x");
    AppData::DataFile = {{"DONE", "TRUE"}};
    Host host(1100, 720);
    bool pushed = false, splashDrawn = false;
    double iconOpacity = -1;
    auto hooks = SplashHooks::defaults();
    hooks.isLatestUpdate = &yes;
    CheckValidity* splash = nullptr;
    // The hook records the splash's state at the moment it would push the main window; splash is
    // set just below, before the window is presented and the hook can run.
    hooks.pushMainWindow = [&] {
        pushed = true;
        splashDrawn = splash->get_mapped() && splash->get_width() > 0;
        if (auto* icon = splashIcon(splash)) iconOpacity = icon->get_opacity();
    };
    auto page = std::make_unique<CheckValidity>(hooks);
    splash = page.get();
    // Each frame of the busy machine: 30 ms of work.
    host.win.add_tick_callback([&pushed](const Glib::RefPtr<Gdk::FrameClock>&) {
        g_usleep(30000);
        return !pushed;
    });
    host.frame->setHome(std::move(page));
    host.win.present();
    ASSERT_TRUE(waitFor([&] { return pushed; }, 20000));
    EXPECT_TRUE(splashDrawn);
    ASSERT_GE(iconOpacity, 0.0);
    // An icon opacity below 1.0 shows the push came while the fade-in was still running.
    EXPECT_LT(iconOpacity, 1.0);
}

TEST(Splash, DependencyPageThenMainWindow) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    AppData::DataFile = {{"DONE", "TRUE"}};
    Host host(1100, 720);
    bool installerStarted = false;
    TorviaNotInstalledState::Hooks dep;
    dep.runner = CommandRunner(CommandOptions{.echo = false});
    dep.extensionInstalled = &yesUuid;
    dep.isLatestUpdate = &yes;
    // Every tool "present": stand-ins first on PATH.
    home.write("bin/.keep", "");
    // Each tool is a shell script that exits 0, made executable so the dependency checks find them
    // first on the extended PATH.
    for (const char* p : {"magick", "git", "curl", "wget", "zenity"}) {
        home.write(std::string("bin/") + p, "#!/bin/sh\nexit 0\n");
        chmod(home.at(std::string("bin/") + p).c_str(), 0755);
    }
    std::string oldPath = g_getenv("PATH");
    g_setenv("PATH", (home.at("bin") + ":" + oldPath).c_str(), TRUE);
    // Both page links are saved and put back at the end, so the dependency page and main window
    // set here do not outlive this test.
    auto oldDep = pageLinks().dependencyPage;
    auto oldMain = pageLinks().mainWindow;
    pageLinks().dependencyPage = [dep] { return std::make_unique<TorviaNotInstalled>(dep); };
    pageLinks().mainWindow = [] { return std::make_unique<WidgetGTK>(quietHooks()); };
    auto hooks = SplashHooks::defaults();
    hooks.startInstaller = [&] { installerStarted = true; };
    hooks.isLatestUpdate = &yes;
    host.frame->setHome(std::make_unique<CheckValidity>(hooks));
    host.show();
    // The wait ends once the main window is on top of the frame, after the dependency page.
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<WidgetGTK*>(host.frame->top()) != nullptr; }, 5000));
    EXPECT_TRUE(installerStarted);
    // A depth of 2 means one page above the splash.
    EXPECT_EQ(host.frame->depth(), 2u); // the splash stays below the main window
    pageLinks().dependencyPage = oldDep;
    pageLinks().mainWindow = oldMain;
    g_setenv("PATH", oldPath.c_str(), TRUE);
}

TEST(DependencyPage, RowsBarAndDownloadHover) {
    test::TempHome home;
    home.write("bin/.keep", "");
    // Only magick, git and zenity are provided, and the PATH holds nothing else, so curl is
    // missing and not every row can pass.
    for (const char* p : {"magick", "git", "zenity"}) {
        home.write(std::string("bin/") + p, "#!/bin/sh\nexit 0\n");
        chmod(home.at(std::string("bin/") + p).c_str(), 0755);
    }
    std::string oldPath = g_getenv("PATH");
    g_setenv("PATH", home.at("bin").c_str(), TRUE);
    Host host(1100, 800);
    TorviaNotInstalledState::Hooks dep;
    dep.runner = CommandRunner(CommandOptions{.echo = false});
    dep.extensionInstalled = &noUuid;
    dep.installExtension = &countInstall;
    dep.isLatestUpdate = &yes;
    auto page = std::make_unique<TorviaNotInstalled>(dep);
    auto* p = page.get();
    // Pending rows shimmer until their test ends.
    std::vector<FutureWid*> states;
    findAll(p, states);
    // Six rows wait for their checks; none has a value before the page is shown and the checks
    // run.
    ASSERT_EQ(states.size(), 6u);
    for (auto* s : states) EXPECT_FALSE(s->hasValue());
    host.frame->setHome(std::move(page));
    host.show();
    // The sixth row's answer arrives before the rows' checks are read, and skipIntro jumps past
    // the page's entrance.
    ASSERT_TRUE(waitFor([p] { return p->state().rowStatus[5].has_value(); }, 5000));
    p->skipIntro();
    pump(800);
    // Rows 1 to 5 show their state; row 6's answer waits for the next
    // rebuild of the page.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(states[i]->hasValue()) << i;
    EXPECT_FALSE(p->state().allGood);
    for (const char* name : {"Refresh", "Continue Anyway"}) {
        auto* b = dynamic_cast<GetButtons*>(test::findByName(p, name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->options().lighten) << name;
        EXPECT_EQ(b->options().lightenFactor, 1.6) << name;
    }
    // Row index 2 is the one that reports curl, so it reads false.
    EXPECT_EQ(p->state().rowStatus[2], std::optional<bool>(false)); // no curl
    // With hover on, the install button slides in; it accepts input only once its slide has ended.
    p->state().setHover(true);
    auto* dl = test::findByName(p, "install-user-themes");
    ASSERT_NE(dl, nullptr);
    ASSERT_TRUE(waitFor([dl] { return dl->get_can_target(); }, 3000));
    // The hover's rebuild also shows the sixth row's answer, which was waiting for it.
    EXPECT_TRUE(states[5]->hasValue());
    pump(1100);
    screenshot("download-hover");
    p->state().setHover(false);
    ASSERT_TRUE(waitFor([dl] { return !dl->get_can_target(); }, 3000));
    // A second tap while the button slides out asks for no second install.
    p->state().setHover(true);
    ASSERT_TRUE(waitFor([dl] { return dl->get_can_target(); }, 3000));
    installsAsked = 0;
    click(dl);
    // The first tap makes the button refuse input at once, while it slides out.
    EXPECT_FALSE(dl->get_can_target());
    click(dl);
    // Waiting for row index 4 to get a status lets the install request finish before the requests
    // are counted.
    ASSERT_TRUE(waitFor([p] { return p->state().rowStatus[4].has_value(); }, 5000));
    // The two taps lead to a single install request.
    EXPECT_EQ(installsAsked, 1);
    g_setenv("PATH", oldPath.c_str(), TRUE);
}

} // namespace
