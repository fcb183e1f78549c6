// SPDX-License-Identifier: GPL-3.0-or-later
// Every tab page, and every pushed page with timers of its own, rebuilt
// again and again while its timers run: a timer of an old page (the Config
// tab's pulsing bar while a background backup runs) must never touch a
// control that a rebuild has dropped. Run under Xvfb with fatal criticals,
// and under the sanitizers in CI.
#include "app/MainWindowTest.hpp"
#include "app/TorviaNotInstalled.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/config/ConfigPage.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "stores/StoreContext.hpp"
#include "stores/themestore/ThemeIconInstaller.hpp"
#include "stores/wallpapers/OnlineWallpaper.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TempHome.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettings.hpp"
#include "theming/appearances/Appearances.hpp"
#include "ui/AdaptiveList.hpp"

#include <gtkmm/progressbar.h>

#include <functional>

using namespace torvia;
using test::click;
using test::findAll;
using test::Host;
using test::MainWindowTest;
using test::pump;
using test::quietHooks;
using test::waitFor;

namespace {

bool backupReleased = false;

Task<bool> upToDate(bool) { co_return true; }
Task<bool> notInstalled(std::string) { co_return false; }
Task<std::string> noAnswer(std::string) { co_return std::string(); }

TEST_F(MainWindowTest, EveryTabRebuiltTwentyTimesWhileItsTimersRun) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    Appearances::releaseTab();
    ConfigPage::releaseTab();
    AppData::DataFile = {
        {"DONE", "TRUE"}, {"autoUpdateBackup", true}, {"bgUpdateBackup", true}, {"backUPLoc", home.at("backups")}};
    backupReleased = false;
    auto hooks = quietHooks();
    hooks.backupDelay = 10;
    hooks.writeDataFile = [] {};
    // The start-up backup runs on until the test has done.
    hooks.backupRun = [](std::string, nlohmann::ordered_json, std::string) -> Task<void> {
        return []() -> Task<void> {
            while (!backupReleased) co_await sleepMs(50);
        }();
    };
    {
        Host host(1100, 720);
        auto page = std::make_unique<WidgetGTK>(hooks);
        auto* main = page.get();
        host.frame->setHome(std::move(page));
        host.show();
        ASSERT_TRUE(waitFor([] { return WidgetGTKState::bgBackupRunning; }, 5000));
        for (const char* tab :
             {"tab-Config", "tab-Theme", "tab-Icons", "tab-Extensions", "tab-Settings", "tab-About"}) {
            click(test::findByName(main, tab));
            ASSERT_TRUE(waitFor([] { return !WidgetGTKState::appBusy; }, 10000)) << tab;
            for (int i = 0; i < 20; ++i) {
                main->rebuild();
                // Longer than the bar's pulse, so the timers of the pages
                // just dropped come due.
                pump(130);
            }
            if (std::string(tab) == "tab-Config") {
                std::vector<Gtk::ProgressBar*> bars;
                findAll(main, bars);
                ASSERT_FALSE(bars.empty()) << "no pulsing bar while the background backup runs";
            }
        }
        backupReleased = true;
        EXPECT_TRUE(waitFor([] { return !WidgetGTKState::bgBackupRunning; }, 5000));
        pump(200);
    }
    ConfigPage::releaseTab();
    Appearances::releaseTab();
}

// The pushed pages whose own timers run while they are shown: the online
// wallpapers' pulsing bar while a search runs, the theme store's shimmering
// placeholder rows while its answer is awaited, the dependency page's
// entrance and the Adaptive Theming page's progress ring while it reads the
// wallpaper's colours. Each is rebuilt twenty times, each time for longer
// than its timers' period.
TEST_F(MainWindowTest, EveryPushedPageRebuiltTwentyTimesWhileItsTimersRun) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    home.write(".RuoData/Torvia/data.json", "{}");
    const std::string nowhere = test::LoopbackServer::closedPortUrl();
    struct Row {
        const char* page;
        std::function<std::unique_ptr<Gtk::Widget>()> make;
        std::function<void(Gtk::Widget&)> rebuild;
        // What shows that the page's timers run (checked after the rebuilds).
        std::function<bool(Gtk::Widget&)> running;
    };
    const Row rows[] = {
        {"online wallpapers",
         [&] {
             OnlineWallpaperState::Options o{PexelsClient(nowhere),
                                             []() -> Task<std::optional<std::string>> { co_return std::nullopt; }};
             auto page = std::make_unique<OnlineWallpaper>(std::move(o), OnlineWallpaper::Addresses{nowhere, nowhere});
             page->state().loading = true;
             page->rebuild();
             return page;
         },
         [](Gtk::Widget& w) { static_cast<OnlineWallpaper&>(w).rebuild(); },
         [](Gtk::Widget& w) {
             std::vector<Gtk::ProgressBar*> bars;
             findAll(&w, bars);
             return !bars.empty();
         }},
        {"theme store",
         [&] {
             StoreContext context{{nowhere, nowhere, nowhere, nowhere, nowhere}, home.path(), home.path(), home.path()};
             auto page = std::make_unique<ThemeIconInstaller>("Themes", context);
             auto& st = page->state();
             st.isHome = false;
             st.query = "nord";
             page->rebuild();
             return page;
         },
         [](Gtk::Widget& w) { static_cast<ThemeIconInstaller&>(w).rebuild(); },
         [](Gtk::Widget& w) {
             std::vector<FutureWid*> rows;
             findAll(&w, rows);
             return !rows.empty();
         }},
        {"dependency check",
         [] {
             TorviaNotInstalledState::Hooks dep = TorviaNotInstalledState::Hooks::defaults();
             dep.runner = CommandRunner(CommandOptions{.echo = false});
             dep.extensionInstalled = &notInstalled;
             dep.installExtension = &noAnswer;
             dep.isLatestUpdate = &upToDate;
             return std::make_unique<TorviaNotInstalled>(dep);
         },
         [](Gtk::Widget& w) {
             auto& st = static_cast<TorviaNotInstalled&>(w).state();
             if (st.onRebuild) st.onRebuild();
         },
         [](Gtk::Widget& w) { return w.get_mapped(); }},
        {"Adaptive Theming settings", [] { return std::make_unique<AdaptiveThemingSettings>([] {}); },
         [](Gtk::Widget& w) { static_cast<AdaptiveThemingSettings&>(w).rebuild(); },
         [](Gtk::Widget& w) { return w.get_mapped(); }},
    };
    for (const Row& row : rows) {
        Host host(1100, 720);
        host.frame->setHome(std::make_unique<Gtk::Box>());
        host.show();
        auto page = row.make();
        Gtk::Widget* shown = page.get();
        host.frame->push(std::move(page), AppFrame::Transition::None);
        ASSERT_TRUE(waitFor([&] { return shown->get_mapped(); }, 10000)) << row.page;
        for (int i = 0; i < 20; ++i) {
            row.rebuild(*shown);
            pump(130);
        }
        EXPECT_TRUE(row.running(*shown)) << row.page;
    }
}

} // namespace
