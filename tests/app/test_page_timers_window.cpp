// SPDX-License-Identifier: GPL-3.0-or-later
// Every tab page rebuilt again and again while its timers run: a timer of
// an old page (the Config tab's pulsing bar while a background backup runs)
// must never touch a control that a rebuild has dropped. Run under Xvfb
// with fatal criticals, and under the sanitizers in CI.
#include "app/MainWindowTest.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/config/ConfigPage.hpp"
#include "platform/Async.hpp"
#include "support/TempHome.hpp"
#include "theming/appearances/Appearances.hpp"

#include <gtkmm/progressbar.h>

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

} // namespace
