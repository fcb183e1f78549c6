// SPDX-License-Identifier: GPL-3.0-or-later
// The backup page and the apply-config page in a window under Xvfb, with
// real cp, zip, unzip, gsettings and dconf: a foreground backup from the
// Config tab, the chosen archive's parts and its Replace, the unreachable
// folder, the create-config mode and a corrupt archive; each page saved as a
// screenshot.
#include "theming/PageTest.hpp"

#include "core/SystemInfo.hpp"
#include "desktop/DesktopSupport.hpp"
#include "maintenance/config/ApplyConfig.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "maintenance/config/ConfigFixture.hpp"
#include "maintenance/config/ConfigPage.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/Dialogs.hpp"
#include "support/Reachability.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "ui/Animator.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace torvia;
using namespace torvia::test;
using json = nlohmann::ordered_json;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

bool busy = false, bgRunning = false;

ConfigPage::Links flags() {
    return {.setAppBusy = [](bool b) { busy = b; },
            .bgBackupRunning = [] { return bgRunning; },
            .setBgBackupRunning = [](bool b) { bgRunning = b; }};
}

std::string labelOf(Gtk::Widget* w) {
    if (auto* b = dynamic_cast<Gtk::Button*>(w)) return b->get_label();
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) return l->get_text();
    return {};
}

// The message dialog of that name showing, if any.
MessageDialog* openMessage(const std::string& name) { return findDialog(name); }

class ConfigWindow : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        ui::Animator::instant = true;
        frame = Gtk::make_managed<AppFrame>();
        // No GNOME Shell here: the extension list is a stand-in.
        bin.add("gnome-extensions", "[ \"$1\" = list ] && echo dash-to-dock@micxgx.gmail.com\nexit 0\n");
    }
    void TearDown() override {
        closeDialogs();
        frame->setHome(std::make_unique<Gtk::Box>());
        pump(20);
        ConfigPage::releaseTab();
        ui::Animator::instant = false;
        PageTest::TearDown();
    }
    void settings(const json& doc) {
        AppData::DataFile = doc;
        home.write(".RuoData/Torvia/data.json", doc.dump());
    }
    Gtk::Widget* named(const std::string& name) { return findByName(frame, name); }
    // The shown label with this text below root.
    static Gtk::Widget* findLabel(Gtk::Widget* root, const std::string& text) {
        if (auto* l = dynamic_cast<Gtk::Label*>(root); l && l->get_mapped() && std::string(l->get_text()) == text)
            return l;
        for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
            if (auto* f = findLabel(c, text)) return f;
        return nullptr;
    }
    // The window shown again at another width (a shown window keeps its size).
    void resize(int width) {
        window->hide();
        gtk_widget_unrealize(GTK_WIDGET(window->gobj()));
        window->set_default_size(width, 720);
        window->present();
        ASSERT_TRUE(waitFor([&] { return window->get_mapped() && window->get_width() == width; }, 3000)) << width;
    }

    TempHome home;
    StandIns bin;
    AppFrame* frame = nullptr;
    SavedPageLinks links;
};

} // namespace

TEST_F(ConfigWindow, ConfigTabBacksUpAndAppliesTheChosenArchive) {
    Look look = makeLook(home);
    setDesktop(look.light, look.dark, "Arc-Dark", "hicolor", "");
    settings({{"DONE", "TRUE"}, {"backUPLoc", home.at("Backups")}});
    int refreshes = 0;
    frame->setHome(ConfigPage::forTab([&] { ++refreshes; }, flags()));
    showPage(frame, 1100, 720);
    auto* page = findType<ConfigPage>(frame);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return named("config-reachable") != nullptr; }, 3000));
    EXPECT_EQ(labelOf(named("config-run")), "Run Backup");
    EXPECT_EQ(labelOf(named("config-last-updated")), "last updated : never");
    EXPECT_EQ(labelOf(named("config-location-text")), "Update Location : " + home.at("Backups"));
    // Every control is found by its accessible name.
    const std::pair<const char*, const char*> names[] = {
        {"config-run", "Run Backup"},
        {"config-apply", "Apply Config"},
        {"config-part-theme", "Installed Themes"},
        {"config-part-exts", "Installed Extensions"},
        {"config-ext-options", "Extension options"},
        {"config-location", "Update Location"},
        {"config-autoUpdateBackup", "Auto-Run Backup"},
        {"config-smallerConfig", "Smaller configs (better for sharing)"},
    };
    for (const auto& [name, label] : names) {
        ASSERT_TRUE(named(name)) << name;
        EXPECT_EQ(accessibleLabelMismatch(*named(name), label), "") << name;
    }
    screenshot("config.tab");

    // The badge keeps its 110 pixels; the closed extension options take no
    // room in the card (its rows keep one pitch), and open to 70 pixels.
    auto height = [&](const char* name) { return bounds(*named(name), *window).size.height; };
    auto top = [&](const char* name) { return bounds(*named(name), *window).origin.y; };
    EXPECT_EQ(bounds(*named("config-badge"), *window).size.width, 110);
    EXPECT_EQ(height("config-ext-sub"), 0);
    const float pitch = top("config-part-icon") - top("config-part-theme");
    EXPECT_GT(pitch, 0);
    EXPECT_EQ(top("config-part-kx+") - top("config-part-exts"), pitch);
    dynamic_cast<GetButtons*>(named("config-ext-options"))->tapUp();
    ASSERT_TRUE(waitFor([&] { return named("config-ext-sub") && height("config-ext-sub") == 70; }, 3000));
    EXPECT_EQ(top("config-part-kx+") - top("config-part-exts"), pitch + 70);
    pump(50);
    screenshot("config.tab-ext-options");
    dynamic_cast<GetButtons*>(named("config-ext-options"))->tapUp();
    ASSERT_TRUE(waitFor([&] { return named("config-ext-sub") && height("config-ext-sub") == 0; }, 3000));

    // The page in a light and a dark palette, narrow and wide.
    for (const char* theme : {"Arc", "Arc-Dark"}) {
        output({"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", theme});
        runUntilDone(ThemeDt::setTheme(std::string(theme) == "Arc-Dark"));
        AppTheme::apply();
        for (int width : {560, 1100}) {
            // The page takes its width from the window when it is built.
            frame->setHome(std::make_unique<Gtk::Box>());
            resize(width);
            frame->setHome(ConfigPage::forTab([&] { ++refreshes; }, flags()));
            page = findType<ConfigPage>(frame);
            ASSERT_TRUE(waitFor([&] { return page->get_mapped(); }, 3000));
            pump(50);
            EXPECT_EQ(bounds(*named("config-badge"), *window).size.width, 110) << theme << " " << width;
            screenshot(std::string("config.tab-") + theme + "-" + std::to_string(width));
        }
    }

    // Extensions off (the stand-in has no info), then the foreground backup.
    dynamic_cast<GetToggleButton*>(named("config-part-exts"))->click();
    ASSERT_TRUE(waitFor([&] { return page->state().backupChoices["exts"] == false; }, 2000));
    dynamic_cast<Gtk::Button*>(named("config-run"))->activate();
    ASSERT_TRUE(waitFor([&] { return page->state().isBackingUp; }, 3000));
    ASSERT_TRUE(waitFor([&] { return named("config-progress-text") != nullptr; }, 3000));
    ASSERT_TRUE(waitFor([&] { return !page->state().isBackingUp; }, 60000));
    EXPECT_EQ(openMessage("config-message"), nullptr);
    ASSERT_TRUE(FileIO::exists(home.at("Backups/config.zip")));
    ASSERT_TRUE(waitFor([&] { return labelOf(named("config-last-updated")) != "last updated : never"; }, 3000));
    EXPECT_GE(refreshes, 2);

    // "Apply Config" with the chosen archive opens the apply-config page.
    const std::string archive = home.at("Backups/config.zip");
    pageLinks().pickFile = [](Gtk::Window*) -> Task<std::optional<std::string>> {
        co_return SystemInfo::homeDir + "/Backups/config.zip";
    };
    ASSERT_TRUE(waitFor([&] { return named("config-apply") && named("config-apply")->get_mapped(); }, 3000));
    pump(ThemeDt::d + 50);
    screenshot("config.tab-after-backup");
    dynamic_cast<Gtk::Button*>(named("config-apply"))->activate();
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<ApplyConfig*>(frame->top()) != nullptr; }, 3000));
    auto* apply = dynamic_cast<ApplyConfig*>(frame->top());
    ASSERT_TRUE(waitFor([&] { return findByName(apply, "apply-parts-card") != nullptr; }, 30000));
    pump(AppFrame::fadeMs + 50);
    for (const char* key : {"theme", "icon", "kx+", "wal", "appData"})
        EXPECT_TRUE(findByName(apply, std::string("apply-part-") + key)) << key;
    EXPECT_FALSE(findByName(apply, "apply-part-exts")); // not in this archive
    EXPECT_EQ(accessibleLabelMismatch(*findByName(apply, "apply-part-appData"), "Torvia App Data"), "");
    screenshot("config.apply");
    // Every control of the page within reach of the pointer at every size.
    auto failures = unreachableAtEverySize(*window, {.page = "apply-config", .scope = apply}, [&](int w, int h) {
        if (h == 900) screenshot("reach.apply-config-" + std::to_string(w));
    });
    EXPECT_TRUE(failures.empty()) << report(failures);
    ASSERT_TRUE(resizeWindow(*window, 1100, 720));

    home.write(".themes/Arc-Dark/index.theme", "changed since the backup");
    dynamic_cast<Gtk::Button*>(findByName(apply, "apply-replace"))->activate();
    ASSERT_TRUE(waitFor([] { return openMessage("apply-done") != nullptr; }, 60000));
    pump(100);
    screenshot("config.apply-done");
    EXPECT_NE(home.read(".themes/Arc-Dark/index.theme"), "changed since the backup");
    dynamic_cast<GetButtons*>(findByName(openMessage("apply-done"), "apply-result-exit"))->tapUp();
    ASSERT_TRUE(waitFor([] { return openMessage("apply-done") == nullptr; }, 3000));
    EXPECT_EQ(frame->top(), apply); // Replace's "Exit" closes only the message
}

// The unattended apply is the root page: none of its screens (loading, the
// corrupt archive) shows a back arrow, and a corrupt archive ends the run.
TEST_F(ConfigWindow, UnattendedApplyShowsNoAppBarOnAnyScreen) {
    settings({{"DONE", "TRUE"}});
    bool closed = false;
    appWindow::setCloser([&closed] { closed = true; });
    makeArchive(home.at("bad.zip"), json::array({{{"name", "../x"}, {"data", "x"}}}));
    frame->setHome(std::make_unique<ApplyConfig>(
        home.at("bad.zip"), [] {}, std::string("aply")));
    // The loading screen, as the page is made: the archive is looked at on
    // the main loop, which has not run yet (a small archive is soon found
    // corrupt, before a look at the shown window would come).
    ASSERT_NE(named("apply-loading"), nullptr);
    bool sawBack = named("appBarBack") != nullptr || named("appBar") != nullptr;
    showPage(frame, 1100, 720);
    sawBack = sawBack || named("appBarBack") != nullptr || named("appBar") != nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            sawBack = sawBack || named("appBarBack") != nullptr || named("appBar") != nullptr;
            return named("apply-corrupt") != nullptr;
        },
        10000));
    EXPECT_FALSE(sawBack) << "the unattended apply showed an app bar";
    EXPECT_EQ(named("appBarBack"), nullptr);
    screenshot("config.unattended-corrupt");
    EXPECT_TRUE(waitFor([&] { return closed; }, 10000));
    appWindow::setCloser({});
}

TEST_F(ConfigWindow, UnreachableFolderAndCorruptArchive) {
    settings({{"DONE", "TRUE"}});
    frame->setHome(ConfigPage::forTab([] {}, flags()));
    showPage(frame, 1100, 720);
    ASSERT_TRUE(waitFor([&] { return named("config-unreachable") != nullptr; }, 3000));
    EXPECT_EQ(labelOf(named("config-run")), "Refresh Loc.");
    EXPECT_EQ(labelOf(named("config-location-text")), "Update Location : null");
    EXPECT_DOUBLE_EQ(named("config-parts-card")->get_opacity(), 0.4);
    EXPECT_FALSE(named("config-parts-card")->get_sensitive());
    screenshot("config.unreachable");

    // A corrupt archive: only the sentence, no app bar.
    makeArchive(home.at("bad.zip"), json::array({{{"name", "../x"}, {"data", "x"}}}));
    frame->setHome(std::make_unique<ApplyConfig>(
        home.at("bad.zip"), [] {}, std::nullopt));
    ASSERT_TRUE(waitFor([&] { return named("apply-corrupt") != nullptr; }, 10000));
    EXPECT_EQ(labelOf(named("apply-corrupt")), "The config file is corrupt.");
    screenshot("config.corrupt");
}

// The screens of a run that has the window to itself, the create-config
// mode and the unattended apply: their texts and bar sit in the middle of
// the window while the run goes on; then the program closes, the run done.
TEST_F(ConfigWindow, RunScreensHaveTheirTextsAndBarInTheMiddle) {
    settings({{"DONE", "TRUE"}});
    showPage(frame, 1100, 720);
    Look look = makeLook(home);
    setDesktop(look.light, look.dark, "Arc-Dark", "hicolor", "");
    const std::string thanks = "Thanks for supporting me on Patreon and thanks for making open source apps better.";
    struct Case {
        const char* what;
        const char* shot;
        std::function<std::unique_ptr<Gtk::Widget>()> page;
        std::vector<std::string> texts;
        const char* bar;
        std::function<void()> finish;    // lets the run end
        std::function<void()> checkDone; // what the finished run left
    };
    const Case cases[] = {
        {"create-config",
         "config.create-mode",
         [&] {
             bin.add("gnome-extensions", "exit 0\n");
             auto plain = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
             plain->set_margin(30);
             plain->append(*Gtk::manage(new ConfigPage([] {}, home.at("Made\n"), flags())));
             return plain;
         },
         {"Sit back and relax 😎", "Torvia is creating a config!", thanks},
         "config-progress-bar",
         [] {},
         [&] {
             EXPECT_TRUE(FileIO::exists(home.at("Made/config.zip")));
             EXPECT_EQ(AppData::DataFile["backUPLoc"], home.at("Made"));
             EXPECT_FALSE(busy);
         }},
        {"unattended apply",
         "config.unattended-apply",
         [&] {
             // The extension list answers once the screen has been looked
             // at: the apply is still going on meanwhile.
             bin.add("gnome-extensions",
                     "[ \"$1\" = list ] && while [ ! -e '" + home.at("answer") + "' ]; do sleep 0.05; done\nexit 0\n");
             bin.add("busctl", "echo 's \"successful\"'\n");
             const json descriptor = {
                 {"avail", {{"theme", false}, {"icon", false}, {"exts", true}, {"kx+", false}, {"wal", false}}},
                 {"extsRUN", json::array()},
                 {"exts", {"new@ext.org"}},
                 {"walLight", "~/Pictures/a.svg"},
                 {"walDark", "~/Pictures/a.svg"},
                 {"appdata", {{"DONE", "TRUE"}}},
                 {"appliedGTK3", "Arc-Dark"},
                 {"appliedIcon", "hicolor"},
                 {"appliedSHELL", ""}};
             FileIO::makeDirs(home.at("Downloads"));
             makeArchive(home.at("Downloads/config.zip"),
                         json::array({{{"name", "bckup/config.torvia"},
                                       {"data", ConfigArchive::encodeDescriptor(descriptor)}}}));
             return std::make_unique<ApplyConfig>(
                 home.at("Downloads/config.zip"), [] {}, std::string("aply"));
         },
         {"Sit back and relax 😎", "Torvia is auto-applying a config!", thanks},
         "apply-progress-bar",
         [&] { home.write("answer", ""); },
         [&] { EXPECT_FALSE(FileIO::exists(home.at("Downloads/config.zip"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool closed = false;
        appWindow::setCloser([&closed] { closed = true; });
        frame->setHome(c.page());
        // Looked up afresh each time: a page that follows its run is rebuilt.
        auto parts = [&] {
            std::vector<Gtk::Widget*> found;
            for (const auto& text : c.texts) found.push_back(findLabel(frame, text));
            auto* bar = named(c.bar);
            found.push_back(bar && bar->get_mapped() ? bar : nullptr);
            return found;
        };
        auto allShown = [&] {
            auto found = parts();
            return std::find(found.begin(), found.end(), nullptr) == found.end();
        };
        ASSERT_TRUE(waitFor(allShown, 30000));
        settleLayout(*window);
        screenshot(c.shot);
        ASSERT_TRUE(allShown());
        for (auto* w : parts()) {
            graphene_rect_t r = bounds(*w, *window);
            EXPECT_NEAR(r.origin.x + r.size.width / 2, window->get_width() / 2.0, 3) << describe(w);
        }
        c.finish();
        ASSERT_TRUE(waitFor([&] { return closed; }, 60000));
        appWindow::setCloser({});
        c.checkDone();
    }
}
