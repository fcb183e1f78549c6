// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings tab's state object without its page: what its actions do to
// the home folder and what they ask of the page (a redraw, a refresh, a
// message), with du, cp, gresource and GNOME Shell's own theme bundle.
#include "theming/settings/AppSettingsState.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "theming/settings/AppSettingsLogic.hpp"

#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace torvia;
using torvia::test::TempHome;
namespace fs = std::filesystem;

namespace {

// What the state asked of its page.
struct PageCalls {
    int rebuilds = 0;
    int refreshes = 0;
    std::vector<std::pair<std::string, std::string>> messages; // text, title
};

class SettingsStateTest : public ::testing::Test {
protected:
    void SetUp() override { SystemInfo::homeDir = home.path(); }
    std::unique_ptr<AppSettingsState> makeState(bool withRefresh) {
        AppSettingsState::Hooks hooks;
        hooks.rebuild = [this] { ++calls.rebuilds; };
        if (withRefresh) hooks.refresh = [this] { ++calls.refreshes; };
        hooks.message = [this](const std::string& text, const std::string& title) {
            calls.messages.emplace_back(text, title);
        };
        return std::make_unique<AppSettingsState>(home.path(), std::move(hooks));
    }
    TempHome home;
    PageCalls calls;
};

Task<void> copyThenMark(AppSettingsState* state, std::string name, std::function<void(bool)> made, bool* done) {
    co_await state->makeCopy(std::move(name), std::move(made));
    *done = true;
}

TEST_F(SettingsStateTest, TheCacheIsClearedOnlyOnceMeasured) {
    auto state = makeState(true);
    const std::string cache = AppSettingsLogic::cacheFolder(home.path());
    fs::create_directories(cache + "/walls");
    {
        std::ofstream big(cache + "/walls/w.jpg", std::ios::binary);
        big << std::string(3 << 20, 'x');
    }
    // Not measured yet: the row does nothing.
    state->clearCache();
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_EQ(calls.rebuilds, 0);

    runUntilDone(state->measure());
    EXPECT_GE(state->cacheSize, 3.07);
    EXPECT_EQ(calls.rebuilds, 1);

    state->clearCache();
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(fs::exists(home.at(".RuoData")));
    EXPECT_EQ(state->cacheSize, 0.0);
    EXPECT_EQ(calls.rebuilds, 2);
    EXPECT_TRUE(calls.messages.empty());
    EXPECT_EQ(calls.refreshes, 0);
}

TEST_F(SettingsStateTest, ASwitchRefreshesTheWindowOrElseRedrawsThePage) {
    home.write(".RuoData/Torvia/data.json", "{}");
    AppData::DataFile = nlohmann::ordered_json::object();
    for (bool withRefresh : {true, false}) {
        calls = {};
        auto state = makeState(withRefresh);
        const bool before = AppData::boolSetting("FLATPAK");
        state->toggle("FLATPAK");
        EXPECT_EQ(AppData::boolSetting("FLATPAK"), !before);
        EXPECT_EQ(calls.refreshes, withRefresh ? 1 : 0);
        EXPECT_EQ(calls.rebuilds, withRefresh ? 0 : 1);
    }
    runUntilDone(AppData::settled());
}

// The copy from the real bundle (GNOME Shell 43's, which has no dark
// stylesheet), the same name again, and a copy whose page went meanwhile.
TEST_F(SettingsStateTest, ACopyReportsWhatItMadeOrWhyNot) {
    auto state = makeState(true);
    std::vector<bool> made;
    auto onMade = [&made](bool usedLight) { made.push_back(usedLight); };
    runUntilDone(state->makeCopy("Adwaita-Copy", onMade));
    EXPECT_TRUE(fs::exists(home.at(".themes/Adwaita-Copy/gnome-shell/gnome-shell.css")));
    EXPECT_EQ(made, std::vector<bool>{true});
    EXPECT_TRUE(calls.messages.empty());

    // Refused: the message says why (the name dialog stays open).
    runUntilDone(state->makeCopy("Adwaita-Copy", onMade));
    EXPECT_EQ(made.size(), 1u);
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0],
              std::make_pair(std::string("A theme with the same name already exists. Try a different name."),
                             std::string("Error")));

    // The page goes while the copy runs: the copy is made, nothing is asked
    // of the page.
    bool done = false;
    spawn(copyThenMark(state.get(), "Second-Copy", onMade, &done));
    state.reset();
    ASSERT_TRUE(torvia::test::waitFor([&] { return done; }));
    EXPECT_TRUE(fs::exists(home.at(".themes/Second-Copy/gnome-shell/gnome-shell.css")));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(calls.messages.size(), 1u);
}

} // namespace
