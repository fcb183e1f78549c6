// SPDX-License-Identifier: GPL-3.0-or-later
// The splash sequence, the dependency checks and the main window's start
// steps, without a display.
#include "app/IntroTimeline.hpp"
#include "app/SplashSequence.hpp"
#include "app/TorviaNotInstalledState.hpp"
#include "app/WidgetGTKState.hpp"
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "platform/Async.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "ui/PageLinks.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sys/stat.h>

using namespace torvia;
using nlohmann::json;

namespace {

// The splash the sequences run for: it stays for the whole test program.
const Liveness splashPage;

// ---------------- splash ----------------

struct SplashCase {
    // Name shown in the test's label.
    const char* name;
    bool installed;
    // Both the normal and the minimum check throw when this is -1.
    int upToDate;  // 1 yes, 0 no, -1 the check raises
    int skipCount; // -1: "lastVersSkipped" absent
    // What the minimum check answers; also decides whether the new version page is offered as
    // skippable.
    bool minCheckSkippable;
    // expected
    bool dependencyPage;
    // Expected: the new version page is shown.
    bool newVersionPage;
    // Expected count under "lastVersSkipped"/"170" afterwards.
    long long countAfter; // -1: absent
    // Expected: the data file is written.
    bool written;
};

struct SplashRecord {
    std::vector<std::string> calls;
};

// Records the page, then sleeps 1 ms so the sequence really suspends and resumes at this step.
Task<void> recordPage(SplashRecord* r, std::string what) {
    r->calls.push_back(what);
    co_await sleepMs(1);
}

// Logs which check was asked. It throws for either kind when upToDate is -1; otherwise the minimum
// check answers skippable and the normal check answers upToDate == 1.
Task<bool> answerCheck(SplashRecord* r, int upToDate, bool skippable, bool minCheck) {
    r->calls.push_back(minCheck ? "min-check" : "check");
    co_await sleepMs(1);
    if (upToDate < 0) throw std::runtime_error("version document is empty");
    co_return minCheck ? skippable : upToDate == 1;
}

class SplashTable : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashTable, RunsTheChecksInOrder) {
    const SplashCase& c = GetParam();
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    // The launcher's presence in the temporary home is what counts as installed.
    if (c.installed) home.write("ruo/apps/Torvia/torviadesk", "#!/bin/sh\n");
    // A fresh document, so no earlier case's count leaks into this one.
    AppData::DataFile = nlohmann::ordered_json::object();
    // The skip count is stored for release 170 only.
    if (c.skipCount >= 0) AppData::DataFile["lastVersSkipped"] = {{"170", c.skipCount}};

    SplashRecord rec;
    SplashHooks h = SplashHooks::defaults();
    h.startInstaller = [&] { rec.calls.push_back("installer"); };
    h.showDependencyPage = [&] { return recordPage(&rec, "dependency-page"); };
    // c is copied into the lambda; rec is taken by reference.
    h.isLatestUpdate = [&, c](bool minCheck) { return answerCheck(&rec, c.upToDate, c.minCheckSkippable, minCheck); };
    h.showNewVersionPage = [&](bool skippable) {
        return recordPage(&rec, skippable ? "new-version-page skippable" : "new-version-page");
    };
    h.writeDataFile = [&] { rec.calls.push_back("write"); };
    h.pushMainWindow = [&] { rec.calls.push_back("main-window"); };
    runUntilDone(SplashSequence::fetchCode(h, splashPage.guard()));

    // The expected calls, built in order: installer and dependency page only when not installed,
    // the check every time, the minimum check and the page only when the page is due, then the
    // write, and the main window last.
    std::vector<std::string> want;
    if (!c.installed) {
        want.push_back("installer");
        want.push_back("dependency-page");
    }
    want.push_back("check");
    if (c.newVersionPage) {
        want.push_back("min-check");
        want.push_back(c.minCheckSkippable ? "new-version-page skippable" : "new-version-page");
    }
    if (c.written) want.push_back("write");
    want.push_back("main-window");
    EXPECT_EQ(rec.calls, want);

    if (c.countAfter < 0) {
        EXPECT_FALSE(AppData::DataFile.contains("lastVersSkipped"));
    } else {
        EXPECT_EQ(AppData::DataFile["lastVersSkipped"]["170"].get<long long>(), c.countAfter);
    }
}

// Traced: newer_count1 starts at 1, shows no page, stores 2 and writes. Each step up to
// newer_count5 does the same. newer_count6_offers_again starts at 6, offers the skippable page,
// and keeps 6 without writing. A check that throws leads straight to the main window and leaves
// the count alone, as in not_installed_check_raises.
INSTANTIATE_TEST_SUITE_P(
    Splash, SplashTable,
    ::testing::Values(SplashCase{"installed_up_to_date", true, 1, -1, false, false, false, -1, false},
                      SplashCase{"not_installed_up_to_date", false, 1, -1, false, true, false, -1, false},
                      SplashCase{"up_to_date_keeps_count", true, 1, 3, false, false, false, 3, false},
                      SplashCase{"newer_no_skip", true, 0, -1, true, false, true, -1, false},
                      SplashCase{"newer_no_skip_must_update", true, 0, -1, false, false, true, -1, false},
                      SplashCase{"newer_count1", true, 0, 1, false, false, false, 2, true},
                      SplashCase{"newer_count2", true, 0, 2, false, false, false, 3, true},
                      SplashCase{"newer_count3", true, 0, 3, false, false, false, 4, true},
                      SplashCase{"newer_count4", true, 0, 4, false, false, false, 5, true},
                      SplashCase{"newer_count5", true, 0, 5, false, false, false, 6, true},
                      SplashCase{"newer_count6_offers_again", true, 0, 6, true, false, true, 6, false},
                      SplashCase{"check_raises", true, -1, -1, false, false, false, -1, false},
                      SplashCase{"not_installed_check_raises", false, -1, 2, false, true, false, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Splash, MinimumCheckRaisingGoesOnToTheMainWindow) {
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    // The launcher exists, so no installer or dependency page runs.
    home.write("ruo/apps/Torvia/torviadesk", "x");
    AppData::DataFile = nlohmann::ordered_json::object();
    std::vector<std::string> calls;
    SplashHooks h = SplashHooks::defaults();
    SplashRecord rec;
    h.showNewVersionPage = [&](bool) {
        calls.push_back("page");
        return recordPage(&rec, "page");
    };
    h.pushMainWindow = [&] { calls.push_back("main"); };
    // The normal check says a newer release exists; the minimum check then throws.
    h.isLatestUpdate = [&](bool minCheck) { return answerCheck(&rec, minCheck ? -1 : 0, false, minCheck); };
    runUntilDone(SplashSequence::fetchCode(h, splashPage.guard()));
    // Both checks ran, yet no page was shown: the sequence went straight to the main window.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"check", "min-check"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"main"}));
}

TEST(Splash, TheInstallerIsOnlyTheProgramsOwnPrivateScript) {
    test::TempHome home;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool runs;
    };
    const Case cases[] = {
        {"own, 0755", [](const std::string& f) { chmod(f.c_str(), 0755); }, true},
        {"own, 0700", [](const std::string& f) { chmod(f.c_str(), 0700); }, true},
        {"group may write", [](const std::string& f) { chmod(f.c_str(), 0775); }, false},
        {"others may write", [](const std::string& f) { chmod(f.c_str(), 0757); }, false},
        {"a link to a script",
         [](const std::string& f) {
             std::filesystem::rename(f, f + ".real");
             std::filesystem::create_symlink(f + ".real", f);
         },
         false},
        {"a folder",
         [](const std::string& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(f);
         },
         false},
        {"missing", [](const std::string& f) { std::filesystem::remove(f); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, release1 to release7, so no case sees another's file.
        const std::string folder = home.at("release" + std::to_string(++n));
        home.write("release" + std::to_string(n) + "/install.sh", "#!/bin/sh\n");
        c.make(folder + "/install.sh");
        // installerScript returns a value only for the two cases with a regular file, owned by the
        // user, that neither group nor others may write.
        EXPECT_EQ(SplashSequence::installerScript(folder).has_value(), c.runs);
    }
    // Someone else's script (possible where the tests run as root).
    home.write("theirs/install.sh", "#!/bin/sh\n");
    // chown to another owner succeeds only with root rights; otherwise this case is skipped.
    if (chown(home.at("theirs/install.sh").c_str(), 65534, 65534) == 0) {
        EXPECT_FALSE(SplashSequence::installerScript(home.at("theirs")));
    }
    // An empty folder path yields no installer.
    EXPECT_FALSE(SplashSequence::installerScript(""));
}

TEST(Splash, AScriptInTheWorkingFolderIsNeverRun) {
    // Started from a downloaded theme repository: its install.sh is not
    // the program's (none lies beside this test program).
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    AppData::DataFile = nlohmann::ordered_json::object();
    // If this script ever ran, it would leave a file named "ran" in the working folder.
    home.write("repo/install.sh", "#!/bin/sh\necho ran > \"$PWD/ran\"\n");
    chmod(home.at("repo/install.sh").c_str(), 0755);
    // g_get_current_dir returns a string the caller frees; it is kept to return to this folder at
    // the end.
    char* old = g_get_current_dir();
    ASSERT_EQ(chdir(home.at("repo").c_str()), 0);
    bool mainShown = false;
    SplashHooks h = SplashHooks::defaults();
    SplashRecord rec;
    h.showDependencyPage = [&] { return recordPage(&rec, "dependency-page"); };
    h.isLatestUpdate = [&](bool m) { return answerCheck(&rec, 1, false, m); };
    h.pushMainWindow = [&] { mainShown = true; };
    // Captures stdout so the sequence's message about the installer can be read.
    testing::internal::CaptureStdout();
    runUntilDone(SplashSequence::fetchCode(h, splashPage.guard()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(mainShown);
    // The message names install.sh in the folder of the test program, not in the working folder,
    // showing that only the first is looked for.
    EXPECT_NE(printed.find("No installer to run: " + FileIO::parent(FileIO::ownExecutable()) + "/install.sh"),
              std::string::npos)
        << printed;
    // No "$ bash" line was printed, so no shell command was started for the script.
    EXPECT_EQ(printed.find("$ bash"), std::string::npos) << printed;
    ASSERT_EQ(chdir(old), 0);
    g_free(old);
}

// ---------------- dependency checks ----------------

class StandIns {
public:
    StandIns() : oldPath_(g_getenv("PATH") ? g_getenv("PATH") : "") {
        bin_ = home_.at("bin");
        // A placeholder file, so the bin folder exists before any program is written.
        home_.write("bin/.keep", "");
        g_setenv("PATH", bin_.c_str(), TRUE);
    }
    ~StandIns() { g_setenv("PATH", oldPath_.c_str(), TRUE); }
    // A program that logs its call and exits with status.
    void program(const std::string& name, int status = 0, const std::string& out = {}) {
        home_.write("bin/" + name, "#!/bin/sh\necho " + name + " >> '" + home_.at("calls") + "'\nprintf '%s\\n' '" +
                                       out + "'\nexit " + std::to_string(status) + "\n");
        // Made executable so the shell can run it through PATH.
        chmod(home_.at("bin/" + name).c_str(), 0755);
    }
    std::string calls() const { return home_.exists("calls") ? home_.read("calls") : std::string(); }
private:
    test::TempHome home_;
    std::string bin_;
    std::string oldPath_;
};

// Lists the installed extensions with the stand-in "gnome-extensions".
CommandOptions quiet() { return CommandOptions{.echo = false}; }
std::vector<std::string> listArgs() { return {"gnome-extensions", "list"}; }

// True when the uuid appears anywhere in the listing output, not only as a whole line.
Task<bool> listed(std::string uuid) {
    CommandRunner runner(quiet());
    std::string out = co_await runner.text(listArgs());
    co_return out.find(uuid) != std::string::npos;
}

Task<bool> upToDate(bool) { co_return true; }
// The co_return makes this a coroutine, so the exception is thrown inside the Task's body rather
// than from an ordinary call.
Task<bool> raising(bool) {
    throw std::runtime_error("empty version document");
    co_return true;
}

TorviaNotInstalledState::Hooks standInHooks() {
    // Starts from an empty Hooks, not from the defaults, and sets each field the tests use.
    TorviaNotInstalledState::Hooks h;
    h.runner = CommandRunner(CommandOptions{.echo = false});
    h.extensionInstalled = &listed;
    // The install hook runs nothing and answers "cancelled".
    h.installExtension = [](std::string) -> Task<std::string> {
        return []() -> Task<std::string> { co_return "cancelled"; }();
    };
    h.isLatestUpdate = &upToDate;
    return h;
}

using Rows = std::array<std::optional<bool>, 6>;

// One row of the dependency table. Rows run in order: magick or convert, git, curl and wget
// together, zenity, the extension, then the update check.
struct DepCase {
    const char* name;
    std::vector<std::string> present; // programs that succeed
    std::vector<std::string> failing; // programs that exit 1
    bool extension;                   // the stand-in lists User Themes
    bool listing;                     // "gnome-extensions" present
    bool updateRaises;
    // nullopt means the row was never tested.
    Rows want;
    // Expected: onClose fires once and allGood is set.
    bool closes;
    std::string calls; // programs run, in order
};

class DependencyTable : public ::testing::TestWithParam<DepCase> {};

TEST_P(DependencyTable, TestsEachRowInOrder) {
    const DepCase& c = GetParam();
    StandIns bin;
    for (auto& p : c.present) bin.program(p);
    for (auto& p : c.failing) bin.program(p, 1);
    // Without a listing program, gnome-extensions is missing from PATH altogether.
    if (c.listing) bin.program("gnome-extensions", 0, c.extension ? std::string(userThemesUuid) : "other@ext");
    auto hooks = standInHooks();
    if (c.updateRaises) hooks.isLatestUpdate = &raising;
    TorviaNotInstalledState st(hooks);
    int closed = 0, rebuilds = 0;
    st.onClose = [&] { ++closed; };
    st.onRebuild = [&] { ++rebuilds; };
    runUntilDone(st.check());
    EXPECT_EQ(st.rowStatus, c.want);
    EXPECT_EQ(closed, c.closes ? 1 : 0);
    EXPECT_EQ(st.allGood, c.closes);
    // At least one rebuild, so the page redraws after each row's answer.
    EXPECT_GT(rebuilds, 0);
    std::string calls = bin.calls();
    // The log has one name per line; turning newlines into spaces gives the single-line form, with
    // its trailing space, used in the table.
    for (auto& ch : calls)
        if (ch == '\n') ch = ' ';
    EXPECT_EQ(calls, c.calls);
}

const std::vector<std::string> allTools = {"magick", "git", "curl", "wget", "zenity"};

// Traced: with magick missing and convert present, convert is logged and row 1 passes. With curl
// missing, neither curl nor wget logs, even though wget exists. Without gnome-extensions, rows 5
// and 6 stay untested. A throwing update check leaves row 6 untested, yet the page still closes.
INSTANTIATE_TEST_SUITE_P(Dependencies, DependencyTable,
                         ::testing::Values(DepCase{"all_met_closes",
                                                   allTools,
                                                   {},
                                                   true,
                                                   true,
                                                   false,
                                                   Rows{true, true, true, true, true, true},
                                                   true,
                                                   "magick git curl wget zenity gnome-extensions "},
                                           DepCase{"all_met_update_raises_still_closes",
                                                   allTools,
                                                   {},
                                                   true,
                                                   true,
                                                   true,
                                                   Rows{true, true, true, true, true, std::nullopt},
                                                   true,
                                                   "magick git curl wget zenity gnome-extensions "},
                                           DepCase{"magick_missing_convert_present",
                                                   {"convert", "git", "curl", "wget", "zenity"},
                                                   {},
                                                   true,
                                                   true,
                                                   false,
                                                   Rows{true, true, true, true, true, true},
                                                   true,
                                                   "convert git curl wget zenity gnome-extensions "},
                                           DepCase{"magick_failing_convert_missing",
                                                   {"git", "curl", "wget", "zenity"},
                                                   {"magick"},
                                                   true,
                                                   true,
                                                   false,
                                                   Rows{false, true, true, true, true, true},
                                                   false,
                                                   "magick git curl wget zenity gnome-extensions "},
                                           DepCase{"curl_missing_wget_not_tried",
                                                   {"magick", "git", "wget", "zenity"},
                                                   {},
                                                   true,
                                                   true,
                                                   false,
                                                   Rows{true, true, false, true, true, true},
                                                   false,
                                                   "magick git zenity gnome-extensions "},
                                           DepCase{"wget_failing",
                                                   {"magick", "git", "curl", "zenity"},
                                                   {"wget"},
                                                   true,
                                                   true,
                                                   false,
                                                   Rows{true, true, false, true, true, true},
                                                   false,
                                                   "magick git curl wget zenity gnome-extensions "},
                                           DepCase{"extension_missing",
                                                   allTools,
                                                   {},
                                                   false,
                                                   true,
                                                   false,
                                                   Rows{true, true, true, true, false, true},
                                                   false,
                                                   "magick git curl wget zenity gnome-extensions "},
                                           DepCase{"gnome_extensions_missing_stops_at_row5",
                                                   allTools,
                                                   {},
                                                   false,
                                                   false,
                                                   false,
                                                   Rows{true, true, true, true, std::nullopt, std::nullopt},
                                                   false,
                                                   "magick git curl wget zenity "},
                                           DepCase{"nothing_there",
                                                   {},
                                                   {},
                                                   false,
                                                   false,
                                                   false,
                                                   Rows{false, false, false, false, std::nullopt, std::nullopt},
                                                   false,
                                                   ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dependencies, HoverShowsTheDownloadOnlyWhileRow5IsMissing) {
    TorviaNotInstalledState st(standInHooks());
    st.rowStatus[4] = true;
    // With row 5 met, hovering does not bring up the download.
    st.setHover(true);
    EXPECT_FALSE(st.downloadHover);
    EXPECT_FALSE(st.showDownload());
    // Once row 5 is missing, the download follows the hover state in both directions.
    st.rowStatus[4] = false;
    st.setHover(true);
    EXPECT_TRUE(st.showDownload());
    st.setHover(false);
    EXPECT_FALSE(st.showDownload());
}

TEST(Dependencies, DownloadInstallsThenTestsAgain) {
    StandIns bin;
    for (auto& p : allTools) bin.program(p);
    // The first listing shows no extension, so row 5 fails.
    bin.program("gnome-extensions", 0, "none");
    auto hooks = standInHooks();
    std::vector<std::string> installs;
    hooks.installExtension = [&](std::string uuid) -> Task<std::string> {
        installs.push_back(uuid);
        // The user accepts: the stand-in now lists the extension.
        bin.program("gnome-extensions", 0, userThemesUuid);
        return []() -> Task<std::string> { co_return "successful"; }();
    };
    TorviaNotInstalledState st(hooks);
    int closed = 0;
    st.onClose = [&] { ++closed; };
    runUntilDone(st.check());
    EXPECT_EQ(st.rowStatus[4], std::optional<bool>(false));
    st.setHover(true);
    runUntilDone(st.download());
    EXPECT_EQ(installs, std::vector<std::string>{userThemesUuid});
    // The hover is cleared after the download.
    EXPECT_FALSE(st.downloadHover);
    EXPECT_EQ(st.rowStatus[4], std::optional<bool>(true));
    EXPECT_TRUE(st.allGood);
    // The recheck passes every row and closes the page once.
    EXPECT_EQ(closed, 1);
}

TEST(Dependencies, FailedInstallShowsRow5MissingAgain) {
    StandIns bin;
    for (auto& p : allTools) bin.program(p);
    bin.program("gnome-extensions", 0, "none");
    auto hooks = standInHooks();
    hooks.installExtension = [](std::string) -> Task<std::string> {
        return []() -> Task<std::string> {
            // The install throws; the state must absorb it, since download() is awaited directly.
            throw std::runtime_error("busctl failed");
            co_return std::string();
        }();
    };
    TorviaNotInstalledState st(hooks);
    // The download button is there only while row 5 is missing.
    runUntilDone(st.check());
    ASSERT_EQ(st.rowStatus[4], std::optional<bool>(false));
    runUntilDone(st.download());
    // After the failure row 5 is shown missing again, and the page stays open.
    EXPECT_EQ(st.rowStatus[4], std::optional<bool>(false));
    EXPECT_FALSE(st.allGood);
}

TEST(Dependencies, IntroductionTimes) {
    // IntroFrame::at takes seconds since the intro started.
    IntroFrame start = IntroFrame::at(0), two = IntroFrame::at(2.0), end = IntroFrame::at(6.0);
    EXPECT_EQ(start.headingOpacity, 0);
    EXPECT_EQ(start.cardGrow, 0);
    // By 2 s the heading is fully shown but has not moved yet, and the card has not grown.
    EXPECT_NEAR(two.headingOpacity, 1, 1e-9);
    EXPECT_EQ(two.headingMove, 0);
    EXPECT_EQ(two.cardGrow, 0);
    EXPECT_EQ(IntroFrame::at(2.25).cardOpacity, 0);   // the card fades in from 2.3 s
    EXPECT_EQ(IntroFrame::at(2.2).taglineOpacity, 0); // gone within 0.2 s of 2 s
    EXPECT_EQ(IntroFrame::at(3.99).rowIn[0], 0);
    // Rows start coming in just after 4 s, row 1 first.
    EXPECT_GT(IntroFrame::at(4.05).rowIn[0], 0);
    EXPECT_EQ(IntroFrame::at(4.45).rowIn[5], 0); // row 6 starts at 4.5 s
    EXPECT_EQ(IntroFrame::at(4.99).barIn, 0);
    // At 6 s every row, the heading's move and the bar are complete, and the intro reports done.
    for (double v : end.rowIn) EXPECT_NEAR(v, 1, 1e-9);
    EXPECT_NEAR(end.headingMove, 1, 1e-9);
    EXPECT_NEAR(end.barIn, 1, 1e-9);
    EXPECT_TRUE(end.done);
}

// ---------------- main window logic ----------------

TEST(MainWindowLayout, WidthThresholds) {
    struct {
        int w;
        bool wide, veryWide;
    } cases[] = {{600, false, false}, {601, true, false}, {1000, true, false}, {1001, true, true}};
    for (auto c : cases) {
        // compute reads sideBarOpen, so it is reset for every case.
        WidgetGTKState::sideBarOpen = false;
        MainLayout l = MainLayout::compute(c.w, 700);
        EXPECT_EQ(l.isWide, c.wide) << c.w;
        EXPECT_EQ(l.isVeryWide, c.veryWide) << c.w;
        EXPECT_EQ(l.menuButton, !c.wide) << c.w;
        // A wide layout gives the page everything past 165 px. At 800, pageWidth is 635 and pageX
        // 165; at 600 the page takes all 600 from x = 0.
        EXPECT_EQ(l.pageWidth, c.wide ? c.w - 165 : c.w) << c.w;
        EXPECT_EQ(l.pageX + l.pageWidth, c.w) << c.w;
        // In the narrow layout the closed side column waits at x = -190.
        EXPECT_EQ(l.sideX, c.wide ? 0 : -190) << c.w;
    }
    WidgetGTKState::sideBarOpen = true;
    // Opening the side column in a narrow window brings it to x = 0 and adds the dimming layer; a
    // wide window gets no dimming layer even while open.
    MainLayout narrowOpen = MainLayout::compute(500, 700);
    EXPECT_EQ(narrowOpen.sideX, 0);
    EXPECT_TRUE(narrowOpen.dimLayer);
    EXPECT_FALSE(MainLayout::compute(800, 700).dimLayer);
    WidgetGTKState::sideBarOpen = false;
}

TEST(MainWindowLayout, BottomButtonsPerTab) {
    struct {
        int tab;
        bool store, archive;
    } cases[] = {{0, true, true},   {1, true, true},   {2, false, false}, {3, true, false},
                 {4, false, false}, {5, false, false}, {9, false, false}};
    for (auto c : cases) {
        WidgetGTKState::selectedTab = c.tab;
        MainLayout l = MainLayout::compute(1100, 700);
        EXPECT_EQ(l.storeButton, c.store) << c.tab;
        EXPECT_EQ(l.archiveButton, c.archive) << c.tab;
    }
    // Tab 0 again, since selectedTab is shared by later tests.
    WidgetGTKState::selectedTab = 0;
}

TEST(MainWindowLayout, BusyAndUpdateFlags) {
    WidgetGTKState::appBusy = true;
    AppData::isUpToDate = false;
    MainLayout l = MainLayout::compute(1100, 700);
    // While busy the window is drawn at 0.7 opacity and takes no input; being out of date shows
    // the update button.
    EXPECT_DOUBLE_EQ(l.opacity, 0.7);
    EXPECT_FALSE(l.acceptsInput);
    EXPECT_TRUE(l.updateButton);
    WidgetGTKState::appBusy = false;
    AppData::isUpToDate = true;
    l = MainLayout::compute(1100, 700);
    EXPECT_DOUBLE_EQ(l.opacity, 1.0);
    EXPECT_TRUE(l.acceptsInput);
    EXPECT_FALSE(l.updateButton);
}

struct MainRecord {
    std::vector<std::string> events;
    int rebuilds = 0;
    int terms = 0;
    // Selections passed to the backup runner, in call order.
    std::vector<nlohmann::ordered_json> selections;
};

Task<void> noFetch() { co_return; }

WidgetGTKState::Hooks mainHooks(MainRecord& r) {
    WidgetGTKState::Hooks h;
    h.rebuild = [&r] { ++r.rebuilds; };
    h.showTerms = [&r] {
        ++r.terms;
        r.events.push_back("terms");
    };
    h.suggestionsFetch = [&r] {
        r.events.push_back("fetch");
        return noFetch();
    };
    h.notify = [&r](std::string head, std::string m) { r.events.push_back(head + ": " + m); };
    h.showError = [&r](std::string m) { r.events.push_back("Error: " + m); };
    h.writeDataFile = [&r] { r.events.push_back("write"); };
    // A fixed clock. tm_mon counts from 0 and tm_year from 1900, so the backup time text shows
    // month 2 and the year plus 1900.
    h.now = [] {
        std::tm t{};
        t.tm_mday = 3;
        t.tm_mon = 1;
        t.tm_year = 125;
        t.tm_hour = 7;
        t.tm_min = 5;
        return t;
    };
    // Short delays, so the brief spins in these tests outlast them.
    h.backupDelay = 5;
    h.termsDelay = 2;
    h.previewDelay = 1;
    h.previewHold = 1;
    h.wallpaperHold = 1;
    return h;
}

// Runs the main loop until a sleep of ms ends, letting any timers due before it fire.
void spin(unsigned ms) {
    runUntilDone([](unsigned m) -> Task<void> { co_await sleepMs(m); }(ms));
}

TEST(MainWindowStart, FixesSettingsAndShowsTermsOnFirstRun) {
    // No "autoUpdateBackup" and no "DONE": a first run.
    AppData::DataFile = {{"GNOMEUI", true}};
    MainRecord r;
    WidgetGTKState st(mainHooks(r));
    st.start();
    // A missing autoUpdateBackup is stored as false, and GNOMEUI is turned off.
    EXPECT_EQ(AppData::DataFile["autoUpdateBackup"], false);
    EXPECT_EQ(AppData::DataFile["GNOMEUI"], false);
    EXPECT_EQ(r.terms, 0); // after 100 ms, not at once
    spin(30);
    EXPECT_EQ(r.terms, 1);
    EXPECT_FALSE(AppData::DataFile.contains("DONE"));
    // Accepting the terms stores "DONE" as "TRUE" and writes the file, which is the last event.
    st.termsAccepted();
    EXPECT_EQ(AppData::DataFile["DONE"], "TRUE");
    EXPECT_EQ(r.events.front(), "fetch");
    EXPECT_EQ(r.events.back(), "write");
}

TEST(MainWindowStart, KeepsAutoUpdateBackupAndSkipsTermsWhenDone) {
    AppData::DataFile = {{"autoUpdateBackup", true}, {"DONE", "TRUE"}};
    MainRecord r;
    auto h = mainHooks(r);
    // backupRun is emptied, so this case also passes only if start() calls no backup.
    h.backupRun = nullptr;
    WidgetGTKState st(h);
    st.start();
    spin(30);
    EXPECT_EQ(AppData::DataFile["autoUpdateBackup"], true);
    EXPECT_EQ(r.terms, 0);
}

Task<void> backupOk(MainRecord* r, std::string home, nlohmann::ordered_json sel, std::string folder) {
    r->selections.push_back(sel);
    // The running flag is read at call time, showing it is already set while the backup runs.
    r->events.push_back("backup " + home + " " + folder + " running=" + (WidgetGTKState::bgBackupRunning ? "1" : "0"));
    co_await sleepMs(1);
}

Task<void> backupFails(std::string, nlohmann::ordered_json, std::string) {
    co_await sleepMs(1);
    throw std::runtime_error("zip failed");
}

TEST(MainWindowStart, StartUpBackup) {
    SystemInfo::homeDir = "/home/u";
    struct Case {
        json doc;
        bool runs;
        bool fails;
        nlohmann::ordered_json selection;
    };
    // The selection used when the document has no "confData": every part switched on.
    nlohmann::ordered_json all = {{"theme", true}, {"icon", true}, {"exts", true}, {"kx+", true}, {"wal", true}};
    // The backup runs only with autoUpdateBackup true and a backUPLoc. A stored confData replaces
    // the full selection; a failing run reports its error and stores no time.
    Case cases[] = {
        {{{"autoUpdateBackup", true}, {"backUPLoc", "/b"}, {"DONE", "TRUE"}}, true, false, all},
        {{{"autoUpdateBackup", true}, {"backUPLoc", "/b"}, {"DONE", "TRUE"}, {"confData", {{"theme", false}}}},
         true,
         false,
         {{"theme", false}}},
        {{{"autoUpdateBackup", true}, {"DONE", "TRUE"}}, false, false, {}},
        {{{"autoUpdateBackup", false}, {"backUPLoc", "/b"}, {"DONE", "TRUE"}}, false, false, {}},
        {{{"autoUpdateBackup", true}, {"backUPLoc", "/b"}, {"DONE", "TRUE"}}, true, true, all},
    };
    for (auto& c : cases) {
        AppData::DataFile = c.doc;
        MainRecord r;
        auto h = mainHooks(r);
        if (c.fails) h.backupRun = &backupFails;
        else
            h.backupRun = [&r](std::string a, nlohmann::ordered_json b, std::string d) {
                return backupOk(&r, a, b, d);
            };
        WidgetGTKState st(h);
        runUntilDone(st.setLaunch());
        // The running flag is cleared afterwards, whether the backup succeeded or failed.
        EXPECT_FALSE(WidgetGTKState::bgBackupRunning);
        EXPECT_GE(r.rebuilds, 1);
        if (!c.runs) {
            EXPECT_TRUE(r.events.empty()) << c.doc.dump();
            EXPECT_FALSE(AppData::DataFile.contains("lastBackUp"));
            continue;
        }
        if (c.fails) {
            EXPECT_EQ(r.events,
                      (std::vector<std::string>{"Info: Updating config.zip in background. DO NOT CLOSE THE APP!",
                                                "Error: zip failed"}));
            EXPECT_FALSE(AppData::DataFile.contains("lastBackUp"));
        } else {
            EXPECT_EQ(r.events, (std::vector<std::string>{
                                    "Info: Updating config.zip in background. DO NOT CLOSE THE APP!",
                                    "backup /home/u /b running=1", "Info: Config updated successfully!", "write"}));
            // The fixed clock's time in backupTime's format.
            EXPECT_EQ(AppData::DataFile["lastBackUp"], "3-2-2025 at 07:05");
            ASSERT_EQ(r.selections.size(), 1u);
            // Compared as dumped text, so the order of keys must match as well.
            EXPECT_EQ(r.selections[0].dump(), c.selection.dump());
        }
    }
}

TEST(MainWindowState, RefreshHoldsTheAdaptivePreviewOnANewWallpaper) {
    MainRecord r;
    WidgetGTKState st(mainHooks(r));
    ThemeDt::currentWallpaper = "/w/a.jpg";
    AppData::DataFile = {{"AUTOTHEMECOLOR", true}};
    // A new wallpaper with Adaptive Theming on gives two rebuilds and records the wallpaper as
    // seen.
    runUntilDone(st.state());
    EXPECT_EQ(st.lastWallpaperSeen, "/w/a.jpg");
    EXPECT_EQ(AppData::DataFile["AUTOTHEMECOLOR"], true);
    EXPECT_EQ(r.rebuilds, 2);
    // The same wallpaper again: one plain rebuild.
    runUntilDone(st.state());
    EXPECT_EQ(r.rebuilds, 3);
    // Another wallpaper without Adaptive Theming: a rebuild, the seen one kept.
    ThemeDt::currentWallpaper = "/w/b.jpg";
    AppData::DataFile = {{"AUTOTHEMECOLOR", false}};
    runUntilDone(st.state());
    EXPECT_EQ(r.rebuilds, 4);
    // With Adaptive Theming off, the new wallpaper is not recorded.
    EXPECT_EQ(st.lastWallpaperSeen, "/w/a.jpg");
    // currentWallpaper is shared, so it is cleared for the tests that follow.
    ThemeDt::currentWallpaper.reset();
}

TEST(MainWindowState, HoldingThePreviewNeverChangesTheStoredSetting) {
    // Whatever writes data.json while the preview is held (the terms'
    // "Okay", closing) stores "AUTOTHEMECOLOR" as the user left it.
    struct Seen {
        std::string doc;
        bool shown;
    };
    for (bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "refresh" : "start-up preview");
        MainRecord r;
        std::vector<Seen> seen;
        auto h = mainHooks(r);
        // Each rebuild records the stored document and whether adaptive colours are shown at that
        // moment.
        h.rebuild = [&seen] { seen.push_back({AppData::DataFile.dump(), AppData::adaptiveColoursShown()}); };
        WidgetGTKState st(h);
        AppData::DataFile = {{"AUTOTHEMECOLOR", true}};
        ThemeDt::currentWallpaper = "/w/new.jpg";
        if (refresh) {
            runUntilDone(st.state());
            ASSERT_EQ(seen.size(), 2u);
        } else {
            bool finished = false;
            auto run = [&]() -> Task<void> {
                co_await st.fetchImage();
                finished = true;
            };
            // Starts fetchImage without waiting, so the state can be read while it is suspended.
            spawn(run());
            // Held while it waits; the document as the user left it.
            EXPECT_FALSE(AppData::adaptiveColoursShown());
            EXPECT_EQ(AppData::DataFile.dump(), R"({"AUTOTHEMECOLOR":true})");
            while (!finished) g_main_context_iteration(nullptr, TRUE);
            ASSERT_EQ(seen.size(), 1u);
        }
        // The first rebuild already sees the document unchanged, and so does every later one.
        EXPECT_EQ(seen.front().doc, R"({"AUTOTHEMECOLOR":true})");
        if (refresh) {
            EXPECT_FALSE(seen.front().shown);
        }
        EXPECT_TRUE(seen.back().shown);
        EXPECT_EQ(AppData::DataFile.dump(), R"({"AUTOTHEMECOLOR":true})");
        // The hold is released once the preview is done.
        EXPECT_FALSE(AppData::adaptivePreviewHeld);
        ThemeDt::currentWallpaper.reset();
    }
}

TEST(MainWindowState, BackupTimeFormat) {
    std::tm t{};
    t.tm_mday = 13;
    t.tm_mon = 11;
    t.tm_year = 124;
    t.tm_hour = 23;
    t.tm_min = 9;
    // tm_mon 11 prints as 12 and tm_year 124 as 1900 + 124; the minutes are zero-padded to two
    // digits, the day is not.
    EXPECT_EQ(BackUpRunner::backupTime(t), "13-12-2024 at 23:09");
}

// ---------------- production wiring ----------------

// Every page link and every start-up hook has its production value once
// wirePageLinks() ran (the test program's main runs it), so no page follows
// an empty link in the program. A new link fails the size check until it is
// named here.
TEST(ProductionWiring, EveryLinkAndStartHookIsSet) {
    // The program's link set, as wired by main before the tests ran.
    const PageLinks& l = pageLinks();
    const std::pair<const char*, bool> links[] = {
        {"dependencyPage", bool(l.dependencyPage)},
        {"mainWindow", bool(l.mainWindow)},
        {"createConfigPage", bool(l.createConfigPage)},
        {"applyConfigPage", bool(l.applyConfigPage)},
        {"setAppBusy", bool(l.setAppBusy)},
        {"themeTab", bool(l.themeTab)},
        {"iconsTab", bool(l.iconsTab)},
        {"configTab", bool(l.configTab)},
        {"extensionsTab", bool(l.extensionsTab)},
        {"settingsTab", bool(l.settingsTab)},
        {"aboutTab", bool(l.aboutTab)},
        {"themeStorePage", bool(l.themeStorePage)},
        {"extensionStorePage", bool(l.extensionStorePage)},
        {"installerPage", bool(l.installerPage)},
        {"executeScripts", bool(l.executeScripts)},
        {"openColourEditor", bool(l.openColourEditor)},
        {"openNewTheme", bool(l.openNewTheme)},
        {"openAdaptiveSettings", bool(l.openAdaptiveSettings)},
        {"genColours", bool(l.genColours)},
        {"openOnlineWallpapers", bool(l.openOnlineWallpapers)},
        {"openPackPreview", bool(l.openPackPreview)},
        {"pickFile", bool(l.pickFile)},
        {"pickFolder", bool(l.pickFolder)},
        {"pickFolderAt", bool(l.pickFolderAt)},
        {"setWallpaper", bool(l.setWallpaper)},
        {"startCommand", bool(l.startCommand)},
        {"openCustomScripts", bool(l.openCustomScripts)},
        {"showUpdater", bool(l.showUpdater)},
    };
    // Every field is a std::function, all of one size.
    static_assert(sizeof(PageLinks) == 28 * sizeof(std::function<void()>), "a link is missing from this list");
    // Each link must be non-empty.
    for (const auto& [name, set] : links) EXPECT_TRUE(set) << name;

    // The defaults of the splash, dependency and main window hooks must fill each hook named here.
    const SplashHooks splash = SplashHooks::defaults();
    EXPECT_TRUE(splash.isLatestUpdate && splash.showNewVersionPage && splash.fileExists && splash.startInstaller &&
                splash.writeDataFile);
    const TorviaNotInstalledState::Hooks dependencies = TorviaNotInstalledState::Hooks::defaults();
    EXPECT_TRUE(dependencies.extensionInstalled && dependencies.installExtension && dependencies.isLatestUpdate);
    const WidgetGTKState::Hooks window = WidgetGTKState::Hooks::defaults();
    EXPECT_TRUE(window.suggestionsFetch && window.backupRun && window.writeDataFile && window.now);
}

} // namespace
