// SPDX-License-Identifier: GPL-3.0-or-later
// The About page's logic: the update check's answer, its texts and where its
// elements float.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/aboutpage/AboutPageState.hpp"
#include "platform/Async.hpp"
#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace torvia;

// The hook is replaced by a coroutine that either throws or returns `answer`. A page starts out
// believing it is the latest. The first check therefore turns isLatest to false and asks for
// exactly one redraw. A later check that throws leaves that false in place, and a fresh page whose
// only check throws keeps its starting true.
TEST(AboutPage, CheckAnswersAndFailures) {
    int redraws = 0;
    bool answer = false;
    bool raise = false;
    AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults();
    hooks.redraw = [&] { ++redraws; };
    // The throw happens inside the coroutine, so it reaches check() only when the task is awaited.
    // runUntilDone returning normally here shows that check() handles the failure itself.
    hooks.isLatestUpdate = [&]() -> Task<bool> {
        if (raise) throw std::runtime_error("The version document is empty");
        co_return answer;
    };
    AboutPageState state(hooks);
    EXPECT_TRUE(state.isLatest);
    runUntilDone(state.check());
    EXPECT_FALSE(state.isLatest);
    EXPECT_EQ(redraws, 1);
    // A check that raises keeps the last answer.
    raise = true;
    runUntilDone(state.check());
    EXPECT_FALSE(state.isLatest);
    AboutPageState fresh(hooks);
    runUntilDone(fresh.check());
    EXPECT_TRUE(fresh.isLatest);
}

// The check's answer is static: the hook outlives the page it was given to.
bool slowAnswerDue = false, slowCheckDone = false;

// The page is destroyed while its check is still sleeping. Once the hook finishes and the main
// loop is drained, no redraw may have happened, so a late answer never reaches a page that is
// gone.
TEST(AboutPage, AnAnswerAfterTheTabWasLeftIsDropped) {
    int redraws = 0;
    AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults();
    hooks.redraw = [&redraws] { ++redraws; };
    // The lambda captures nothing and keeps its state in the globals above, because it keeps
    // running after `state` is reset.
    hooks.isLatestUpdate = []() -> Task<bool> {
        while (!slowAnswerDue) co_await sleepMs(5);
        slowCheckDone = true;
        co_return false;
    };
    auto state = std::make_unique<AboutPageState>(hooks);
    spawn(state->check(), "update check");
    // Resetting before setting slowAnswerDue guarantees that the answer can only arrive after the
    // page no longer exists.
    state.reset();
    slowAnswerDue = true;
    ASSERT_TRUE(torvia::test::waitFor([] { return slowCheckDone; }));
    torvia::test::drainMainLoop();
    EXPECT_EQ(redraws, 0);
}

TEST(AboutPage, Texts) {
    SystemInfo::shellVersionFull = "43.9";
    EXPECT_EQ(AboutPageState::versionChip(false), "vers : " + AppData::appVersion);
    EXPECT_EQ(AboutPageState::versionChip(true), "vers : " + AppData::appVersion + "-" + AppData::releaseChannel);
    EXPECT_EQ(AboutPageState::buildLine(),
              "Shell Version : 43.9  //  App Build No. : " + std::to_string(AppData::buildNumber));
    AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults();
    hooks.contactPage = "https://contact.example/me";
    EXPECT_EQ(AboutPageState(hooks).reportText().rfind("Report problems, 'Contact me' on https://contact.example/me "
                                                       "Make sure",
                                                       0),
              0u);
}

// Three widths against a height of 800 (half is 400): narrow, wide and very wide. The icon is
// centred horizontally in every case, and the report line is hidden (opacity 0) only in the narrow
// layout. For example, at 1200 the icon's top is 400 - 80 - 150 = 170 and the report's top is 400
// - 80 + 20 = 340.
TEST(AboutPage, PlacesPerWidthClass) {
    struct Case {
        int w, h;
        bool wide, veryWide;
        double iconTop, iconWidth, reportTop, reportOpacity;
    };
    const Case cases[] = {
        {500, 800, false, false, 400 - 240, 150, 400 + 59, 0},
        {800, 800, true, false, 400 - 240, 350, 400 + 59, 1},
        {1200, 800, true, true, 400 - 80 - 150, 600, 400 - 80 + 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        AboutLayout L = AboutLayout::compute(c.w, c.h, c.wide, c.veryWide);
        EXPECT_DOUBLE_EQ(L.icon.y, c.iconTop);
        EXPECT_DOUBLE_EQ(L.icon.width, c.iconWidth);
        EXPECT_DOUBLE_EQ(L.icon.x, (c.w - c.iconWidth) / 2);
        EXPECT_DOUBLE_EQ(L.report.y, c.reportTop);
        EXPECT_DOUBLE_EQ(L.reportOpacity, c.reportOpacity);
        EXPECT_EQ(L.narrow, !c.wide);
    }
}
