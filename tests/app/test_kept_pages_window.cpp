// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's refreshes keep the controls that are still there, so
// their transitions play on: the tab pages stay, with their switches, tiles,
// rows and fades (run under Xvfb).
#include "app/MainWindowTest.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "maintenance/config/ConfigPage.hpp"
#include "stores/extensions/ExtensionUi.hpp"
#include "support/TempHome.hpp"
#include "theming/appearances/Appearances.hpp"
#include "ui/GetIcons.hpp"
#include "ui/ShimmerText.hpp"

#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <filesystem>

using namespace torvia;
using test::click;
using test::EachFrame;
using test::Host;
using test::MainWindowTest;
using test::pump;
using test::quietHooks;
using test::waitFor;

namespace {

// The frame-by-frame checks look for a frame in the middle of a transition.
// A loaded machine (the sanitizer build, two processors) paints a frame
// every 150 ms or more, so the transitions of these tests take a second and
// a half instead of 300 ms. Controls read the duration when they are made
// or when a transition starts, so the guard spans the whole window's life.
class SlowTransitions {
public:
    SlowTransitions() : saved_(ThemeDt::d) { ThemeDt::d = 1500; }
    ~SlowTransitions() { ThemeDt::d = saved_; }
    SlowTransitions(const SlowTransitions&) = delete;
    SlowTransitions& operator=(const SlowTransitions&) = delete;

private:
    unsigned saved_;
};

GetToggleButton* switchNamed(Gtk::Widget& root, const char* name) {
    return dynamic_cast<GetToggleButton*>(test::findByName(&root, name));
}

// Toggles the switch through its action and records its knob on every frame
// until it rests at the other end: the same switch afterwards, seen between
// the two ends.
void slidesAcrossTheRefresh(Gtk::Widget& main, const char* name) {
    GetToggleButton* before = switchNamed(main, name);
    ASSERT_NE(before, nullptr) << name;
    bool to = !before->value();
    double end = to ? 23 : 4;
    std::vector<double> knob;
    {
        EachFrame record(main, [&] {
            if (auto* t = switchNamed(main, name)) knob.push_back(t->knobLeft());
        });
        ASSERT_TRUE(gtk_widget_activate_action(before->gobj(), "switch.toggle", nullptr)) << name;
        ASSERT_TRUE(waitFor(
            [&] {
                auto* t = switchNamed(main, name);
                return t && t->value() == to && t->knobLeft() == end && !WidgetGTKState::appBusy;
            },
            10000))
            << name;
    }
    EXPECT_EQ(switchNamed(main, name), before) << name << ": the refresh made a new switch";
    EXPECT_TRUE(std::any_of(knob.begin(), knob.end(), [](double x) { return x > 4.5 && x < 22.5; }))
        << name << ": no frame between the two positions (" << knob.size() << " frames)";
}

// The refresh after a change keeps the controls that are still there: the
// Theme tab's dark-mode switch and a Settings tab switch slide to their new
// positions and the tab indicator fades from one tab to the other, frame by
// frame, instead of jumping.
TEST_F(MainWindowTest, ARefreshKeepsTheControlsSoTheSwitchesAndTheTabIndicatorMove) {
    SlowTransitions slow;
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    // The Theme tab's state of an earlier test's window would refresh that
    // window.
    Appearances::releaseTab();
    Host host(1100, 720);
    auto page = std::make_unique<WidgetGTK>(quietHooks());
    auto* main = page.get();
    host.frame->setHome(std::move(page));
    host.show();
    auto toggle = [main](const char* name) { return dynamic_cast<GetToggleButton*>(test::findByName(main, name)); };
    auto slides = [main](const char* name) { slidesAcrossTheRefresh(*main, name); };
    ASSERT_TRUE(waitFor(
        [&] {
            auto* tab = dynamic_cast<Appearances*>(test::findByName(main, "appearances"));
            return tab && tab->state().pageOpacity == 1 && toggle("darkModeSwitch") &&
                   toggle("darkModeSwitch")->get_mapped();
        },
        30000));
    pump(ThemeDt::d + 100);
    slides("darkModeSwitch");

    auto* themeTab = dynamic_cast<TabButton*>(test::findByName(main, "tab-Theme"));
    ASSERT_NE(themeTab, nullptr);
    std::vector<int> fill;
    {
        EachFrame record(*main, [&] {
            if (auto* t = dynamic_cast<TabButton*>(test::findByName(main, "tab-Theme")))
                fill.push_back(int(t->box()->drawnStyle().fill.value_or(0) >> 24));
        });
        click(test::findByName(main, "tab-Settings"));
        ASSERT_TRUE(waitFor(
            [&] {
                auto* t = dynamic_cast<TabButton*>(test::findByName(main, "tab-Theme"));
                return toggle("switch-NOTIFIMPUPDATESONLY") && t && !t->box()->animating();
            },
            10000));
    }
    EXPECT_EQ(test::findByName(main, "tab-Theme"), themeTab) << "the refresh made a new tab";
    EXPECT_TRUE(std::any_of(fill.begin(), fill.end(), [](int a) { return a > 10 && a < 245; }))
        << "the indicator left the tab without a fade (" << fill.size() << " frames)";

    pump(ThemeDt::d + 100);
    slides("switch-NOTIFIMPUPDATESONLY");
    AppData::DataFile.erase("NOTIFIMPUPDATESONLY");
}

// The Icons, Config, Extensions and About tabs stay across the window's
// refreshes while they are shown: the page and its controls are the same
// objects afterwards, what moves on a refresh moves frame by frame (the
// applied mark leaving an icon tile, a switch) instead of jumping, and what
// played once (the About page's shimmer) does not play again. Each is then
// drawn in another palette after a refresh.
TEST_F(MainWindowTest, ARefreshKeepsTheOtherTabPagesAndTheirControls) {
    SlowTransitions slow;
    test::TempHome home;
    SystemInfo::homeDir = home.path();
    std::filesystem::create_directories(home.at(".icons"));
    for (std::string theme : {"Papirus", "ePapirus"})
        std::filesystem::create_directory_symlink("/usr/share/icons/" + theme, home.at(".icons/" + theme));
    ThemeDt::appliedIcon.clear();
    ThemeManager::iconPathList.clear();
    AppData::DataFile["backUPLoc"] = home.at("backups");
    test::FakeShell shell("successful", home.at("record"), {"one@torvia.test", "two@torvia.test"});
    ASSERT_TRUE(shell.ready());
    Host host(1100, 720);
    auto owned = std::make_unique<WidgetGTK>(quietHooks());
    WidgetGTK* main = owned.get();
    host.frame->setHome(std::move(owned));
    host.show();
    auto named = [main](const std::string& name) { return test::findByName(main, name); };
    auto tile = [&](const char* name) { return dynamic_cast<GetIcons*>(named(std::string("iconTile-") + name)); };

    struct Case {
        const char* tab;
        const char* page;
        std::function<bool()> ready;
        const char* control;
        // What moves across a refresh, checked frame by frame.
        std::function<void()> moves;
    };
    const Case cases[] = {
        {"tab-Icons", "iconPicker",
         [&] {
             auto* picker = named("iconPicker");
             return picker && picker->get_opacity() == 1 && tile("Papirus") && tile("Papirus")->ready() &&
                    tile("ePapirus") && tile("ePapirus")->ready();
         },
         "iconTile-Papirus",
         [&] {
             // Papirus applied, then ePapirus: the mark leaves Papirus's tile
             // over frames (a tile made afresh would have none at once).
             click(tile("Papirus")->tile());
             ASSERT_TRUE(waitFor([&] { return tile("Papirus")->tile()->options().border; }, 10000));
             pump(ThemeDt::d + 300);
             std::vector<int> border;
             {
                 EachFrame record(*main, [&] {
                     if (auto* t = tile("Papirus"))
                         border.push_back(int(t->tile()->face()->drawnStyle().border.value_or(0) >> 24));
                 });
                 click(tile("ePapirus")->tile());
                 ASSERT_TRUE(waitFor(
                     [&] {
                         auto* t = tile("Papirus");
                         return t && !t->tile()->options().border && !t->tile()->face()->animating();
                     },
                     10000));
             }
             EXPECT_TRUE(std::any_of(border.begin(), border.end(), [](int a) { return a > 10 && a < 245; }))
                 << "the applied mark left the tile without a fade (" << border.size() << " frames)";
         }},
        {"tab-Config", "config-page", [&] { return switchNamed(*main, "config-part-icon") != nullptr; },
         "config-part-icon",
         [&] {
             slidesAcrossTheRefresh(*main, "config-part-icon");
             // The cards keep their scroll position across the page's and
             // the window's rebuilds.
             auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(named("config-scroll"));
             ASSERT_NE(scroll, nullptr);
             auto adjustment = scroll->get_vadjustment();
             ASSERT_GT(adjustment->get_upper() - adjustment->get_page_size(), 40.0);
             adjustment->set_value(40);
             slidesAcrossTheRefresh(*main, "config-smallerConfig");
             main->rebuild();
             int frames = 0;
             EachFrame count(*main, [&] { ++frames; });
             ASSERT_TRUE(waitFor([&] { return frames >= 3; }, 5000));
             ASSERT_EQ(named("config-scroll"), scroll) << "the rebuild made a new scroller";
             EXPECT_EQ(scroll->get_vadjustment()->get_value(), 40);
         }},
        {"tab-Extensions", "extensionsTab",
         [&] {
             auto* tab = dynamic_cast<ExtensionUi*>(named("extensionsTab"));
             return tab && !tab->state().loading && !WidgetGTKState::appBusy;
         },
         "extensionSwitch", [&] { slidesAcrossTheRefresh(*main, "extensionSwitch"); }},
        {"tab-About", "about-page",
         [&] {
             auto* name = dynamic_cast<ShimmerText*>(named("about-name"));
             return name && name->get_mapped() && !name->shimmering();
         },
         "about-icon",
         [&] {
             // The name's shimmer ran once when the page came; it does not
             // run again after a refresh.
             bool shimmered = false;
             {
                 EachFrame record(*main, [&] {
                     if (auto* name = dynamic_cast<ShimmerText*>(named("about-name")))
                         shimmered = shimmered || name->position() >= 0;
                 });
                 main->rebuild();
                 pump(ThemeDt::d + 300);
             }
             EXPECT_FALSE(shimmered) << "the refresh played the shimmer again";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        click(named(c.tab));
        ASSERT_TRUE(waitFor(c.ready, 30000));
        pump(ThemeDt::d + 100);
        Gtk::Widget* page = named(c.page);
        Gtk::Widget* control = named(c.control);
        ASSERT_NE(control, nullptr);
        c.moves();
        main->rebuild();
        EXPECT_EQ(named(c.page), page) << "the refresh made a new page";
        EXPECT_EQ(named(c.control), control) << "the refresh made a new " << c.control;

        // Another palette, as an apply leaves it, then the page's refresh.
        const ColorMap kept = ThemeDt::themeColors;
        ThemeDt::themeColors.set("bg", 0xFFF5F6F7);
        ThemeDt::themeColors.set("fg", 0xFF2E3436);
        ThemeDt::themeColors.set("altbg", 0xFFE0E2E4);
        ThemeDt::themeColors.set("altfg", 0xFF5C616C);
        ThemeDt::generateTheme();
        main->rebuild();
        EXPECT_EQ(named(c.page), page) << "the new palette made a new page";
        EXPECT_EQ(named(c.control), control) << "the new palette made a new " << c.control;
        pump(ThemeDt::d + 300);
        test::screenshot(std::string(c.tab) + "-light");
        ThemeDt::themeColors = kept;
        ThemeDt::generateTheme();
        main->rebuild();
    }
    ThemeDt::appliedIcon.clear();
    ThemeManager::iconPathList.clear();
    ExtensionUi::releaseTab();
    ConfigPage::releaseTab();
    AppData::DataFile.erase("backUPLoc");
}

} // namespace
