// SPDX-License-Identifier: GPL-3.0-or-later
// The maintenance pages in windows under Xvfb: the scripts page with the New
// Script dialog, the new-version page, the updater page and the About page,
// each checked through its widgets and saved as a screenshot.
#include "../theming/PageTest.hpp"

#include "core/SystemInfo.hpp"
#include "maintenance/aboutpage/AboutPage.hpp"
#include "maintenance/appupdator/AppUpdate.hpp"
#include "maintenance/appupdator/AppUpdator.hpp"
#include "maintenance/dialogs/FramedDialog.hpp"
#include "maintenance/newscript/Dialogs.hpp"
#include "maintenance/newscript/NewTextField.hpp"
#include "maintenance/newscript/UserInt.hpp"
#include "maintenance/nverspage/NVersPage.hpp"
#include "maintenance/nverspage/ReleaseCard.hpp"
#include "maintenance/scriptsui/CustomScripts.hpp"
#include "maintenance/scriptsui/ScriptsUi.hpp"
#include "support/LoopbackServer.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "support/UrlRecorder.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"

#include <gtkmm/label.h>

using namespace torvia;
using namespace torvia::test;
using json = nlohmann::ordered_json;

// LeakSanitizer reads suppression rules from this function, so leaks from libfontconfig.so are not
// reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Installed before anything in the process asks GIO for an application.
const UrlRecorder& recorder = UrlRecorder::get();

// Dispatches by widget type: the app's buttons get tapUp, toggle buttons get click, and plain GTK
// buttons get activate. A null widget fails the test before any of them.
void tap(Gtk::Widget* w) {
    ASSERT_TRUE(w);
    if (auto* b = dynamic_cast<GetButtons*>(w)) b->tapUp();
    else if (auto* t = dynamic_cast<GetToggleButton*>(w)) t->click();
    else if (auto* button = dynamic_cast<Gtk::Button*>(w)) button->activate();
}

// Escape as the window's key controllers receive it.
void pressEscape(Gtk::Window& w) {
    // The returned list model and each item from g_list_model_get_item are new references, hence
    // the unrefs. Every key controller gets key-pressed with keyval Escape, keycode 0 and no
    // modifiers.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(w.gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        GObject* c = G_OBJECT(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_KEY(c)) {
            gboolean handled = FALSE;
            g_signal_emit_by_name(c, "key-pressed", guint(GDK_KEY_Escape), guint(0), GdkModifierType(0), &handled);
        }
        g_object_unref(c);
    }
    g_object_unref(controllers);
}

// The dialog window that is showing, if any.
FramedDialog* openDialog() {
    // Returns the first visible FramedDialog among all toplevels, or null.
    auto list = Gtk::Window::list_toplevels();
    for (auto* w : list)
        if (auto* d = dynamic_cast<FramedDialog*>(w); d && d->get_visible()) return d;
    return nullptr;
}

// Every test gets a temporary home with "{}" as its data, no latest-version info, and an AppFrame
// whose home page is an empty Box.
class MaintenanceWindow : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        SystemInfo::shellVersionFull = "43.9";
        home.write(".RuoData/Torvia/data.json", "{}");
        AppData::latestVers = json::object();
        frame = Gtk::make_managed<AppFrame>();
        frame->setHome(std::make_unique<Gtk::Box>());
    }
    void TearDown() override {
        // Closes any dialog a failed assertion left open and pumps so the close completes, then
        // resets the statics some tests change.
        if (auto* d = openDialog()) d->close();
        pump(20);
        AppData::latestVers = json::object();
        ui::Animator::instant = false;
        PageTest::TearDown();
    }
    void showFrame(int w, int h) { showPage(frame, w, h); }
    json stored() {
        runUntilDone(AppData::settled());
        return json::parse(home.read(".RuoData/Torvia/data.json"));
    }
    // Starts an opener and waits until its page is on top of the frame.
    template <typename Page>
    Page* push(Task<void> opener, bool* closed) {
        // Sets *done when the opener's task completes; the tests read that as the page having been
        // left.
        auto run = [](Task<void> t, bool* done) -> Task<void> {
            co_await t;
            *done = true;
        };
        spawn(run(std::move(opener), closed));
        // Waits up to 3000 ms for the page to become the frame's top.
        waitFor([&] { return dynamic_cast<Page*>(frame->top()) != nullptr; }, 3000);
        // The page's fade is over.
        pump(AppFrame::fadeMs + 50);
        return dynamic_cast<Page*>(frame->top());
    }

    TempHome home;
    AppFrame* frame = nullptr;
    SavedPageLinks links;
};

// A framed dialog is as large as the window it is opened over, and as the
// screen when it is opened from a page in no window; its panel is made for
// that size.
TEST_F(MaintenanceWindow, AFramedDialogTakesItsWindowsOrItsScreensSize) {
    showFrame(1100, 720);
    GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
    ASSERT_GT(g_list_model_get_n_items(monitors), 0u);
    // The item is a new reference, released once the geometry has been copied.
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
    GdkRectangle screen;
    gdk_monitor_get_geometry(monitor, &screen);
    g_object_unref(monitor);
    Gtk::Box loose; // a page in no window
    struct Case {
        const char* what;
        Gtk::Widget* context;
        int width, height;
    };
    for (const Case& c :
         {Case{"over the window", frame, 1100, 720}, Case{"in no window", &loose, screen.width, screen.height}}) {
        SCOPED_TRACE(c.what);
        std::pair<int, int> madeFor{-1, -1};
        // Records the size it was asked to build for, so the test can compare it with the dialog's
        // size.
        auto panel = [&madeFor](int w, int h, std::function<void()>) -> Gtk::Widget* {
            madeFor = {w, h};
            return Gtk::make_managed<Gtk::Label>("panel");
        };
        // Spawned, not awaited: run stays pending until the dialog closes.
        spawn(FramedDialog::run(*c.context, panel, {.title = "Sized", .backdropCss = "background: none;"}));
        ASSERT_TRUE(
            waitFor([] { return openDialog() && openDialog()->get_mapped() && openDialog()->get_width() > 0; }, 3000));
        pump(20);
        EXPECT_EQ(openDialog()->get_width(), c.width);
        EXPECT_EQ(openDialog()->get_height(), c.height);
        EXPECT_EQ(madeFor, (std::pair{c.width, c.height}));
        // Each case waits until its dialog is gone; otherwise openDialog could return the old one
        // in the next case.
        pressEscape(*openDialog());
        ASSERT_TRUE(waitFor([] { return openDialog() == nullptr; }, 3000));
        pump(20);
    }
}

TEST_F(MaintenanceWindow, ScriptsPageAddsSwitchesAndRemoves) {
    showFrame(1100, 720);
    bool closed = false;
    auto* page = push<ScriptsUi>(ScriptsUi::open(), &closed);
    ASSERT_TRUE(page);
    // No list yet: the hint and an empty card.
    ASSERT_TRUE(findByName(page, "scripts-hint"));
    EXPECT_TRUE(findByName(page, "scripts-card"));
    EXPECT_FALSE(findByName(page, "script-row"));
    screenshot("maintenance.scripts-empty");

    // "+" opens the New Script dialog; Escape closes it without a script.
    tap(findByName(page, "add-script"));
    ASSERT_TRUE(waitFor([] { return openDialog() != nullptr; }, 3000));
    FramedDialog* dlg = openDialog();
    EXPECT_EQ(std::string(dlg->get_title()), "New Script");
    // The panel: the window's width / 1.1 and half its height, at most 450 by 300.
    EXPECT_EQ(Dialogs::panelSize(1100, 720), (std::pair<double, double>{450, 300}));
    EXPECT_NEAR(Dialogs::panelSize(440, 400).first, 400, 1e-9);
    EXPECT_EQ(Dialogs::panelSize(440, 400).second, 200);
    pressEscape(*dlg);
    ASSERT_TRUE(waitFor([] { return openDialog() == nullptr; }, 3000));
    pump(50);
    // Escape left the list key absent.
    EXPECT_FALSE(AppData::DataFile.contains("CUSTOMSCRIPTS"));

    // A chosen file with the name left empty.
    pageLinks().pickFile = [](Gtk::Window*) -> Task<std::optional<std::string>> { co_return "/home/u/bin/rice.sh"; };
    tap(findByName(page, "add-script"));
    ASSERT_TRUE(waitFor([] { return openDialog() != nullptr; }, 3000));
    dlg = openDialog();
    pump(100);
    auto* form = findType<UserInt>(dlg);
    ASSERT_TRUE(form);
    std::vector<NewTextField*> fields;
    findAllOfType<NewTextField>(form, fields);
    ASSERT_EQ(fields.size(), 2u);
    // "Add Script" with no path does nothing and keeps the dialog.
    fields[0]->entry()->set_text("x");
    // The first field's box is 65 high while it holds text and 40 when empty; the untouched second
    // field stays at 40.
    EXPECT_EQ(fields[0]->boxHeight(), 65);
    EXPECT_EQ(fields[1]->boxHeight(), 40);
    fields[0]->entry()->set_text("");
    EXPECT_EQ(fields[0]->boxHeight(), 40);
    tap(findByName(form, "Add Script"));
    pump(50);
    EXPECT_TRUE(openDialog());
    // choose-script runs pickFile, and the path lands in the form's txt entry.
    tap(findByName(form, "choose-script"));
    ASSERT_TRUE(waitFor([&] { return form->txt->get_text() == "/home/u/bin/rice.sh"; }, 3000));
    pump(1100); // the entry animation is over
    {
        // The variable is set only around this render and unset straight after; its folder is
        // created first.
        g_mkdir_with_parents("screenshots", 0755);
        g_setenv("TORVIA_DUMP_RENDER", "screenshots/maintenance.new-script.png", TRUE);
        render(*dlg);
        g_unsetenv("TORVIA_DUMP_RENDER");
    }
    tap(findByName(form, "Add Script"));
    ASSERT_TRUE(waitFor([] { return openDialog() == nullptr; }, 3000));
    ASSERT_TRUE(waitFor([&] { return findByName(page, "script-row") != nullptr; }, 3000));
    // The empty name became the file's last path component.
    EXPECT_EQ(stored()["CUSTOMSCRIPTS"],
              json::parse(R"([{"name":"rice.sh","location":"/home/u/bin/rice.sh","run":true}])"));
    EXPECT_FALSE(findByName(page, "scripts-hint"));
    pump(200);
    screenshot("maintenance.scripts-one");

    // The switch stores "run" at once; the close button removes the entry.
    tap(findByName(page, "script-switch"));
    // stored() waits for AppData to settle, so this shows the switch wrote run=false at once.
    EXPECT_FALSE(stored()["CUSTOMSCRIPTS"][0]["run"].get<bool>());
    EXPECT_FALSE(dynamic_cast<GetToggleButton*>(findByName(page, "script-switch"))->value());
    tap(findByName(page, "script-remove"));
    ASSERT_TRUE(waitFor([&] { return findByName(page, "scripts-hint") != nullptr; }, 3000));
    EXPECT_EQ(stored()["CUSTOMSCRIPTS"], json::array());

    // The back arrow leaves the page.
    tap(findByName(page, "appBarBack"));
    EXPECT_TRUE(waitFor([&] { return closed; }, 3000));
}

TEST_F(MaintenanceWindow, NewVersionPageSkipsOnlyWhenAllowed) {
    ui::Animator::instant = true;
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.7.0","versInt":170,
        "features":{"Faster start":{"desc":"The window opens in half the time."},
                    "New cards":{"desc":"Cards with pictures.","imgLink":"http://127.0.0.1:9/none.png"}}},
        "leastVersInt":100})");
    showFrame(1100, 720);
    bool closed = false;
    auto* locked = push<NVersPage>(NVersPage::open(false), &closed);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->state.versInt, 170);
    EXPECT_DOUBLE_EQ(locked->card()->gradientShare(), 1.0);
    pump(200);
    screenshot("maintenance.new-version");
    // A page opened with open(false) ignores Skip Release: it stays open and nothing is stored.
    tap(findByName(locked, "Skip Release"));
    pump(50);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(AppData::DataFile.contains("lastVersSkipped"));
    // The next feature has a picture: the card turns "altbg".
    locked->nextFeature();
    EXPECT_EQ(locked->shownFeature(), 1u);
    EXPECT_TRUE(locked->state.imgLink);
    EXPECT_DOUBLE_EQ(locked->card()->gradientShare(), 0.0);
    // Popped without a transition; closed becomes true only when the opener finishes.
    frame->pop(AppFrame::Transition::None);
    ASSERT_TRUE(waitFor([&] { return closed; }, 3000));

    closed = false;
    auto* page = push<NVersPage>(NVersPage::open(true), &closed);
    ASSERT_TRUE(page);
    tap(findByName(page, "Skip Release"));
    ASSERT_TRUE(waitFor([&] { return closed; }, 3000));
    // The skip is stored under versInt as a string key, "170", with the value 1.
    EXPECT_EQ(stored()["lastVersSkipped"], (json{{"170", 1}}));
}

TEST_F(MaintenanceWindow, DownloadWithoutDigestOpensTheReleasePage) {
    recorder.clear();
    // The release has autoinstall and a link but no digest, so Download opens the link and the
    // page stays on top.
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.7.0","versInt":170,"autoinstall":true,
        "link":"https://releases.example/1.7"}})");
    showFrame(1100, 720);
    bool closed = false;
    auto* page = push<NVersPage>(NVersPage::open(true), &closed);
    ASSERT_TRUE(page);
    tap(findByName(page, "Download"));
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(recorder.opened(), std::vector<std::string>{"https://releases.example/1.7"});
    EXPECT_EQ(frame->top(), page);
}

TEST_F(MaintenanceWindow, UpdaterPageShowsAFailureWithAWayBack) {
    LoopbackServer server;
    // The archive answers 404, so the download fails and the page shows its error.
    server.on("/t.zip", LoopbackReply::error(404, "gone"));
    showFrame(800, 600);
    bool closed = false;
    auto* page = push<AppUpdator>(AppUpdator::open(server.baseUrl() + "/t.zip", std::string(64, 'a')), &closed);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return !page->state().error.empty(); }, 5000));
    pump(AppFrame::fadeMs + 100);
    EXPECT_TRUE(findByName(page, "updater-error"));
    screenshot("maintenance.updater-failed");
    // The failed download created no "ruo" entry in the home folder.
    EXPECT_TRUE(home.exists("ruo") == false);
    tap(findByName(page, "Back"));
    EXPECT_TRUE(waitFor([&] { return closed; }, 3000));
}

TEST_F(MaintenanceWindow, AboutPageByWidth) {
    recorder.clear();
    struct Case {
        int w, h;
        bool upToDate;
        bool channelChip;
        double reportOpacity;
        const char* shot;
    };
    // The wide cases leave the report fully opaque, and the 500-wide one hides it. The channel
    // chip appears at 800 and 500 but not at 1200. upToDate chooses the chips stack's child.
    const Case cases[] = {
        {1200, 800, true, false, 1, "maintenance.about-very-wide"},
        {800, 700, false, true, 1, "maintenance.about-wide"},
        {500, 700, true, true, 0, "maintenance.about-narrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults();
        bool upToDate = c.upToDate;
        // The hook's answer is fixed per case, so isLatest and the chip shown are known in
        // advance.
        hooks.isLatestUpdate = [upToDate]() -> Task<bool> { co_return upToDate; };
        auto* page = Gtk::make_managed<AboutPage>(hooks);
        showPage(page, c.w, c.h);
        ASSERT_TRUE(waitFor([&] { return page->layout().icon.width > 0 && findByName(page, "about-chips"); }, 3000));
        // Waits ThemeDt::d plus 1500 ms so that animated values have settled before they are read.
        pump(ThemeDt::d + 1500);
        EXPECT_EQ(page->state().isLatest, c.upToDate);
        auto* chips = dynamic_cast<Gtk::Stack*>(findByName(page, "about-chips")->get_first_child());
        ASSERT_TRUE(chips);
        EXPECT_EQ(std::string(chips->get_visible_child_name()), c.upToDate ? "version" : "update");
        EXPECT_EQ(findByName(page, "channel-chip") != nullptr, c.channelChip);
        EXPECT_NEAR(findByName(page, "about-report")->get_opacity(), c.reportOpacity, 0.01);
        screenshot(c.shot);
    }
    // "Patreon" opens the supporter page.
    auto* page = dynamic_cast<AboutPage*>(window->get_child());
    ASSERT_TRUE(page);
    tap(findByName(page, "Patreon"));
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(recorder.opened(), std::vector<std::string>{AppUpdate::supporterPage});
    // The version chip shows the release notes.
    page->showReleaseNotes();
    ASSERT_TRUE(waitFor([] { return openDialog() != nullptr; }, 3000));
    EXPECT_EQ(std::string(openDialog()->get_title()), "Release Notes");
    EXPECT_TRUE(findByName(openDialog(), "release-notes"));
    // They open with nothing selected (the first focus of a dialog selects
    // a selectable label's whole text).
    auto* notes = dynamic_cast<Gtk::Label*>(findByName(openDialog(), "release-notes-text"));
    ASSERT_TRUE(notes);
    pump(100);
    int start = -1, end = -1;
    // get_selection_bounds returns false when nothing is selected; on failure, the bounds are
    // printed.
    EXPECT_FALSE(notes->get_selection_bounds(start, end)) << start << ".." << end;
}

} // namespace
