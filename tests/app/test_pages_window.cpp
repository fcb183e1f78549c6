// The splash, the dependency-check page and the main window in a real
// window (run under Xvfb). Screenshots land in the build folder.
#include "app/AppSeams.hpp"
#include "app/CheckValidity.hpp"
#include "app/TorviaNotInstalled.hpp"
#include "app/WidgetGTK.hpp"
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include <sys/stat.h>
#include "platform/Async.hpp"
#include "support/TempHome.hpp"
#include "ui/AppFrame.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <functional>

using namespace torvia;

namespace {

class GtkEnv : public ::testing::Environment {
public:
    void SetUp() override {
        gtk_init();
        Gtk::init_gtkmm_internals();
    }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new GtkEnv);

void spinFor(unsigned ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(2000);
}

bool spinUntil(const std::function<bool()>& done, unsigned ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

Gtk::Widget* findNamed(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (std::string(root->get_name()) == name) return root;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* f = findNamed(c, name)) return f;
    return nullptr;
}

Gtk::Window* findWindow(const std::string& name) {
    GListModel* list = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
        auto* w = GTK_WIDGET(g_list_model_get_item(list, i));
        g_object_unref(w);
        if (name == gtk_widget_get_name(w) && gtk_widget_get_visible(w)) return Glib::wrap(GTK_WINDOW(w));
    }
    return nullptr;
}

void click(Gtk::Widget* w) {
    ASSERT_NE(w, nullptr);
    if (auto* b = dynamic_cast<Gtk::Button*>(w)) {
        g_signal_emit_by_name(b->gobj(), "clicked");
        return;
    }
    FAIL() << "not a button: " << std::string(w->get_name());
}

void screenshot(const std::string& name) {
    std::string cmd = "import -window root '" + std::string(g_get_current_dir()) + "/" + name + "' 2>/dev/null";
    cmd = "/usr/bin/" + cmd;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A window holding the frame, sized as asked.
struct Host {
    Gtk::Window win;
    AppFrame* frame;
    Host(int w, int h) {
        win.set_default_size(w, h);
        win.set_decorated(false);
        frame = Gtk::make_managed<AppFrame>();
        win.set_child(*frame);
    }
    ~Host() { win.destroy(); spinFor(20); }
    void show() {
        win.present();
        spinUntil([this] { return win.get_width() > 0; });
        spinFor(80);
    }
};

WidgetGTKState::Hooks quietHooks() {
    auto h = WidgetGTKState::Hooks::defaults();
    h.suggestionsFetch = []() -> Task<void> { return []() -> Task<void> { co_return; }(); };
    h.notify = [](std::string, std::string) {};
    h.backupRun = nullptr;
    return h;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppData::DataFile = {{"DONE", "TRUE"}};
        AppData::isUpToDate = true;
        WidgetGTKState::selectedTab = 0;
        WidgetGTKState::appBusy = false;
        WidgetGTKState::sideBarOpen = false;
    }
};

TEST_F(MainWindowTest, WidthFlagsAndNarrowLayout) {
    struct { int w; bool wide, veryWide; } cases[] = {{600, false, false}, {601, true, false}, {1000, true, false}, {1001, true, true}};
    for (auto c : cases) {
        Host host(c.w, 700);
        auto page = std::make_unique<WidgetGTK>(quietHooks());
        auto* main = page.get();
        host.frame->setHome(std::move(page));
        host.show();
        EXPECT_EQ(host.win.get_width(), c.w);
        EXPECT_EQ(WidgetGTKState::isWide, c.wide) << c.w;
        EXPECT_EQ(WidgetGTKState::isVeryWide, c.veryWide) << c.w;
        EXPECT_EQ(findNamed(main, "Menu") != nullptr, !c.wide) << c.w;
        auto* side = findNamed(main, "side-column");
        ASSERT_NE(side, nullptr);
        graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at;
        ASSERT_TRUE(gtk_widget_compute_point(side->gobj(), GTK_WIDGET(main->gobj()), &origin, &at));
        EXPECT_EQ(at.x, c.wide ? 0 : -190) << c.w;
        auto* area = findNamed(main, "page-area");
        EXPECT_EQ(area->get_width(), c.wide ? c.w - 165 : c.w) << c.w;
    }
}

TEST_F(MainWindowTest, MenuPullsOutTheSideColumnAndTheDimLayerHidesIt) {
    Host host(500, 700);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    click(findNamed(main, "Menu"));
    spinFor(ThemeDt::d + 150);
    EXPECT_TRUE(WidgetGTKState::sideBarOpen);
    auto pos = [main](const char* name) {
        graphene_point_t o = GRAPHENE_POINT_INIT(0, 0), at;
        gtk_widget_compute_point(findNamed(main, name)->gobj(), GTK_WIDGET(main->gobj()), &o, &at);
        return at.x;
    };
    EXPECT_EQ(pos("side-column"), 0);
    EXPECT_EQ(pos("dim-layer"), 0);
    screenshot("main-window-narrow-open.png");
    // A tap on the dimmed page (right of the column) closes it.
    auto* picked = main->pick(400, 300);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(std::string(picked->get_name()), "dim-layer");
    WidgetGTKState::sideBarOpen = false;
    main->rebuild();
    spinFor(ThemeDt::d + 150);
    EXPECT_EQ(pos("side-column"), -190);
    EXPECT_GE(pos("dim-layer"), 500);
}

TEST_F(MainWindowTest, BottomButtonsFollowTheTab) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    struct { const char* tab; bool store, archive; } cases[] = {{"tab-Theme", true, true}, {"tab-Icons", true, true},
        {"tab-Config", false, false}, {"tab-Extensions", true, false}, {"tab-Settings", false, false}, {"tab-About", false, false}};
    for (auto c : cases) {
        click(findNamed(main, c.tab));
        spinFor(40);
        EXPECT_EQ(findNamed(main, "Store") != nullptr, c.store) << c.tab;
        EXPECT_EQ(findNamed(main, "Install from archive") != nullptr, c.archive) << c.tab;
        std::string tabName = std::string(c.tab).substr(4);
        EXPECT_NE(findNamed(main, "tab-page-" + tabName), nullptr) << c.tab;
    }
    // A store button without its page says so.
    click(findNamed(main, "tab-Extensions"));
    spinFor(40);
    click(findNamed(main, "Store"));
    spinFor(40);
    Gtk::Window* msg = findWindow("not-available");
    ASSERT_NE(msg, nullptr);
    msg->close();
    spinFor(30);
}

TEST_F(MainWindowTest, FirstRunTermsDialogsAndDone) {
    AppData::DataFile = nlohmann::ordered_json::object();
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    host.frame->setHome(std::move(page));
    host.show();
    ASSERT_TRUE(spinUntil([] { return findWindow("terms-dialog-1") != nullptr; }, 2000));
    spinFor(400);
    screenshot("main-window-terms.png");
    EXPECT_FALSE(AppData::DataFile.contains("DONE"));
    click(findNamed(findWindow("terms-dialog-1"), "Accept"));
    ASSERT_TRUE(spinUntil([] { return findWindow("terms-dialog-2") != nullptr; }, 2000));
    EXPECT_EQ(findWindow("terms-dialog-1"), nullptr);
    EXPECT_FALSE(AppData::DataFile.contains("DONE"));
    click(findNamed(findWindow("terms-dialog-2"), "Okay"));
    ASSERT_TRUE(spinUntil([] { return findWindow("terms-dialog-2") == nullptr; }, 2000));
    EXPECT_EQ(AppData::DataFile["DONE"], "TRUE");
    EXPECT_EQ(AppData::DataFile["GNOMEUI"], false);
}

TEST_F(MainWindowTest, BusyWindowIgnoresInputAndDims) {
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    auto* tab = findNamed(main, "tab-Icons");
    graphene_point_t o = GRAPHENE_POINT_INIT(20, 10), at;
    gtk_widget_compute_point(tab->gobj(), GTK_WIDGET(main->gobj()), &o, &at);
    EXPECT_NE(main->pick(at.x, at.y), nullptr);
    WidgetGTKState::appBusy = true;
    main->rebuild();
    spinFor(ThemeDt::d + 150);
    Gtk::Widget* picked = main->pick(at.x, at.y);
    EXPECT_TRUE(picked == nullptr || picked == main) << std::string(picked->get_name());
    auto* root = main->get_first_child();
    EXPECT_NEAR(root->get_opacity(), 0.7, 0.01);
    WidgetGTKState::appBusy = false;
    main->rebuild();
    spinFor(ThemeDt::d + 150);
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
    EXPECT_NE(findNamed(main, "Update Available"), nullptr);
    screenshot("main-window.png");
    AppData::isUpToDate = true;
    main->rebuild();
    EXPECT_EQ(findNamed(main, "Update Available"), nullptr);
}

// ---------------- splash and dependency page ----------------

Task<bool> never(bool) {
    co_await sleepMs(100000);
    co_return true;
}
Task<bool> yes(bool) { co_return true; }
Task<bool> yesUuid(std::string) { co_return true; }
Task<bool> noUuid(std::string) { co_return false; }

TEST(Splash, ShowsTheIconWhileChecking) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    home.write("ruo/apps/Torvia/torviadesk", "x");
    Host host(1100, 720);
    auto hooks = SplashHooks::defaults();
    hooks.isLatestUpdate = &never;
    host.frame->setHome(std::make_unique<CheckValidity>(hooks));
    host.show();
    spinFor(300);
    screenshot("splash.png");
    EXPECT_EQ(host.frame->depth(), 1u);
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
    for (const char* p : {"magick", "git", "curl", "wget", "zenity"}) {
        home.write(std::string("bin/") + p, "#!/bin/sh\nexit 0\n");
        chmod(home.at(std::string("bin/") + p).c_str(), 0755);
    }
    std::string oldPath = g_getenv("PATH");
    g_setenv("PATH", (home.at("bin") + ":" + oldPath).c_str(), TRUE);
    auto oldDep = CheckValidity::makeDependencyPage;
    auto oldMain = CheckValidity::makeMainWindow;
    CheckValidity::makeDependencyPage = [dep] { return std::make_unique<TorviaNotInstalled>(dep); };
    CheckValidity::makeMainWindow = [] { return std::make_unique<WidgetGTK>(quietHooks()); };
    auto hooks = SplashHooks::defaults();
    hooks.startInstaller = [&] { installerStarted = true; };
    hooks.isLatestUpdate = &yes;
    host.frame->setHome(std::make_unique<CheckValidity>(hooks));
    host.show();
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<WidgetGTK*>(host.frame->top()) != nullptr; }, 5000));
    EXPECT_TRUE(installerStarted);
    EXPECT_EQ(host.frame->depth(), 2u); // the splash stays below the main window
    CheckValidity::makeDependencyPage = oldDep;
    CheckValidity::makeMainWindow = oldMain;
    g_setenv("PATH", oldPath.c_str(), TRUE);
}

TEST(DependencyPage, RowsBarAndDownloadHover) {
    test::TempHome home;
    home.write("bin/.keep", "");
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
    dep.isLatestUpdate = &yes;
    auto page = std::make_unique<TorviaNotInstalled>(dep);
    auto* p = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    ASSERT_TRUE(spinUntil([p] { return p->state().rowStatus[5].has_value(); }, 5000));
    p->skipIntro();
    spinFor(800);
    EXPECT_FALSE(p->state().allGood);
    EXPECT_NE(findNamed(p, "Refresh"), nullptr);
    EXPECT_NE(findNamed(p, "Continue Anyway"), nullptr);
    EXPECT_EQ(p->state().rowStatus[2], std::optional<bool>(false)); // no curl
    p->state().setHover(true);
    spinFor(1200);
    auto* dl = findNamed(p, "install-user-themes");
    ASSERT_NE(dl, nullptr);
    EXPECT_TRUE(dl->get_can_target());
    screenshot("dependency-page.png");
    p->state().setHover(false);
    spinFor(1200);
    EXPECT_FALSE(dl->get_can_target());
    g_setenv("PATH", oldPath.c_str(), TRUE);
}

} // namespace
