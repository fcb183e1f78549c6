// SPDX-License-Identifier: GPL-3.0-or-later
// The pack preview's state object without its page: its apply of a fixture
// pack in a temporary home, with the pack's command and the wallpaper
// recorded instead of reaching the desktop.
#include "support/SavedPageLinks.hpp"
#include "theming/packs/KxPlusPreviewState.hpp"
#include "theming/packs/PThemes.hpp"
#include "ui/PageLinks.hpp"

#include "core/SystemInfo.hpp"

#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace torvia;

namespace {

class PackPreviewStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        PThemes::themeMap.clear();
        savedPause = PThemes::specialPackPauseMs;
        pageLinks().startCommand = [this](std::vector<std::string> argv, CommandOptions, std::string) {
            commands.push_back(std::move(argv));
        };
        pageLinks().setWallpaper = [](std::string) -> Task<void> { co_return; };
    }
    void TearDown() override {
        PThemes::specialPackPauseMs = savedPause;
        PThemes::themeMap.clear();
    }
    // Pack 6, whose apply pauses, then copies its GTK 4 part into place.
    void specialPack(unsigned pauseMs) {
        PThemes::specialPackPauseMs = pauseMs;
        home.write("KX/UID6/tv.json", R"({"theme_name": "Six", "preview": "N/A", "apply": "./install.sh"})");
        home.write(".themes/Larchmoss-GTK-KX/gtk-4.0/gtk.css", "window {}");
        runUntilDone(PThemes::populatePThemes());
    }
    // Waits until the pack's GTK 4 part has been copied into place.
    bool copied() {
        const std::string css = ".config/gtk-4.0/gtk.css";
        return torvia::test::waitFor([&] { return home.exists(css) && home.read(css) == "window {}"; });
    }
    std::unique_ptr<KxPlusPreviewState> makeState() {
        return std::make_unique<KxPlusPreviewState>(PThemes::descriptorAt(0), home.path(), [this] { ++rebuilds; });
    }

    torvia::test::TempHome home;
    torvia::test::SavedPageLinks savedLinks;
    unsigned savedPause = 0;
    std::vector<std::vector<std::string>> commands;
    int rebuilds = 0;
};

Task<void> applyThenMark(KxPlusPreviewState* state, int number, nlohmann::json descriptor, bool* done) {
    co_await state->apply(number, std::move(descriptor));
    *done = true;
}

TEST_F(PackPreviewStateTest, ASecondApplyWhileOneRunsDoesNothing) {
    specialPack(300);
    auto state = makeState();
    bool first = false;
    spawn(applyThenMark(state.get(), 6, PThemes::descriptorAt(0), &first));
    EXPECT_TRUE(state->loading);
    EXPECT_EQ(rebuilds, 1);
    // The second one ends at once.
    runUntilDone(state->apply(6, PThemes::descriptorAt(0)));
    EXPECT_TRUE(state->loading);
    EXPECT_EQ(rebuilds, 1);
    ASSERT_TRUE(torvia::test::waitFor([&] { return first; }));
    EXPECT_FALSE(state->loading);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"bash", "-c", "./install.sh"}}));
    // Its GTK 4 part is copied into place.
    EXPECT_TRUE(copied());
}

TEST_F(PackPreviewStateTest, TheApplyGoesOnWhenThePageGoes) {
    specialPack(100);
    auto state = makeState();
    bool done = false;
    spawn(applyThenMark(state.get(), 6, PThemes::descriptorAt(0), &done));
    state.reset();
    ASSERT_TRUE(torvia::test::waitFor([&] { return done; }));
    // The page that went is not drawn again; the pack is applied, its GTK 4
    // part copied after the pause.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_TRUE(copied());
}

} // namespace
