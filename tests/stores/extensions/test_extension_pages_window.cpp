// SPDX-License-Identifier: GPL-3.0-or-later
// The Extensions tab, the extension store and the details page in windows
// of their own (Xvfb, private session bus), with the real gnome-extensions
// against the stand-in Shell interface and a loopback extensions website.
#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/SystemInfo.hpp"
#include "desktop/DesktopSupport.hpp"
#include "stores/extensions/ExtensionInfoPage.hpp"
#include "stores/extensions/ExtensionUi.hpp"
#include "stores/extensions/ExtensionsSite.hpp"
#include "stores/extensions/ExtsSurf.hpp"
#include "support/MainLoop.hpp"
#include "support/Reachability.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "theming/PageTest.hpp"
#include "ui/Animator.hpp"
#include "ui/Buttons.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WebPicture.hpp"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

using namespace torvia;
using namespace torvia::test;

// LeakSanitizer reads this hook and ignores leaks reported inside libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const std::vector<std::string> kInstalled = {ExtensionsSite::userThemes, ExtensionsSite::dashToDock,
                                             "places-menu@gnome-shell-extensions.gcampax.github.com"};

class ExtensionPages : public PageTest {
protected:
    // The base setup runs first, then settings are pointed at this test's temporary home and the
    // Shell version is set to 43, the key looked up in version maps.
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        SystemInfo::shellVersion = "43";
        // These store values are static and outlive a page, so they are reset for each test to
        // start from the store's home view with no query and no results.
        ExtsSurfState::query.clear();
        ExtsSurfState::showHome = true;
        ExtsSurfState::results = ExtsSurfState::Json::object();
    }
    template <typename T>
    std::vector<T*> all() {
        std::vector<T*> out;
        // Collects every widget of type T below the window, in the order findAllOfType walks them.
        findAllOfType<T>(window, out);
        return out;
    }
    std::vector<Gtk::Widget*> named(const std::string& name) {
        std::vector<Gtk::Widget*> out;
        findAllByName(window, name, out);
        return out;
    }
    // True once each web picture has either loaded or failed, so screenshots and reach checks wait
    // until no picture is still in flight.
    bool picturesSettled() {
        for (auto* p : all<WebPicture>())
            if (!p->loaded() && !p->failed()) return false;
        return true;
    }
    // Members are built in declaration order, home before site, and both are fresh for each test;
    // the site's constructor throws when the needed extensions are missing.
    TempHome home;
    ExtensionsSite site;
};

TEST_F(ExtensionPages, TheTabListsAndSwitches) {
    FakeShell shell("successful", home.at("record"), kInstalled);
    ASSERT_TRUE(shell.ready());
    SavedPageLinks saved;
    std::vector<bool> busy;
    // Each busy change is recorded, so {true, false} means the tab marked the app busy once while
    // loading and cleared it once.
    pageLinks().setAppBusy = [&busy](bool b) { busy.push_back(b); };
    int refreshes = 0;
    auto page = ExtensionUi::forTab([&refreshes] { ++refreshes; });
    ExtensionUi* tab = page.get();
    // showPage takes ownership of the released page; tab is kept only as a raw pointer to read its
    // state.
    showPage(page.release(), 1100, 760);
    ASSERT_TRUE(waitFor([&] { return !tab->state().loading; }, 10000));
    pump(100);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(named("extensionRow").size(), kInstalled.size());
    screenshot("extensions-tab");

    // gnome-extensions switches an extension off in the Shell's settings.
    auto switches = all<GetToggleButton>();
    ASSERT_EQ(switches.size(), kInstalled.size());
    // The second row's switch starts on, so the click below turns it off.
    ASSERT_TRUE(switches[1]->value());
    switches[1]->click();
    // The tab's state changes at once on the click, while the Shell setting is written later,
    // hence the wait for gsettings below.
    EXPECT_FALSE(tab->state().installed[1].second.enable);
    EXPECT_TRUE(waitFor(
        [] {
            return gsettingsGet("org.gnome.shell", "disabled-extensions").find(ExtensionsSite::dashToDock) !=
                   std::string::npos;
        },
        10000));
    // The switch is queried again after the setting lands, to show the rebuilt row still reads
    // off.
    EXPECT_FALSE(all<GetToggleButton>()[1]->value());
    // Paired with ExtensionUi::forTab at the end of each test that opens the tab.
    ExtensionUi::releaseTab();
}

// A hundred extensions arrive one after the other: each row makes its texts
// when it is built and once more when its record comes, never again for the
// records of the other rows (the tab's rebuilds leave filled rows alone).
TEST_F(ExtensionPages, EachRowIsFilledOnceAsTheListingArrives) {
    constexpr int count = 100;
    std::vector<std::string> uuids;
    // Names run from many100 to many199, so all hundred UUIDs have the same length and sort in
    // creation order.
    for (int i = 0; i < count; ++i) uuids.push_back("many" + std::to_string(100 + i) + "@torvia.test");
    FakeShell shell("successful", home.at("record"), uuids);
    ASSERT_TRUE(shell.ready());
    SavedPageLinks saved;
    pageLinks().setAppBusy = [](bool) {};
    // The data file is replaced and maxExts set to count before the tab is built, so the tab reads
    // these values when it loads.
    AppData::DataFile = nlohmann::ordered_json::object();
    AppData::DataFile[keys::maxExts] = count;
    auto page = ExtensionUi::forTab([] {});
    ExtensionUi* tab = page.get();
    showPage(page.release(), 1100, 760);
    ASSERT_TRUE(waitFor([&] { return !tab->state().loading; }, 20000));
    pump(100);
    ASSERT_EQ(tab->state().installed.size(), size_t(count));
    // Built as placeholders, then filled by its own record.
    EXPECT_LE(tab->rowFills(), 2 * count);
    // At least one fill per row and at most two: once as a placeholder and once when its own
    // record arrives.
    EXPECT_GE(tab->rowFills(), count);

    // Every row shows its own extension, in the listing's order.
    auto names = named("extensionName");
    ASSERT_EQ(names.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(names[size_t(i)])->get_text().raw(),
                  tab->state().installed[size_t(i)].second.name);

    // A switch fills its own row again, no other.
    const int before = tab->rowFills();
    all<GetToggleButton>()[5]->click();
    EXPECT_FALSE(tab->state().installed[5].second.enable);
    EXPECT_FALSE(all<GetToggleButton>()[5]->value());
    EXPECT_LE(tab->rowFills(), before + 1);
    ExtensionUi::releaseTab();
}

TEST_F(ExtensionPages, StoreHomeSearchAndDetails) {
    FakeShell shell("successful", home.at("record"), {ExtensionsSite::userThemes});
    ASSERT_TRUE(shell.ready());
    auto* store =
        Gtk::make_managed<ExtsSurf>(ExtsSurfState::Options{.website = ExtensionsWebsite(site.baseUrl()),
                                                           .userThemesPicture = site.baseUrl() + "/userthemes.png",
                                                           .debounceMs = 100});
    showPage(store, 900, 760);
    ASSERT_TRUE(waitFor([&] { return !store->state().loading; }, 10000));
    // The large card and every picture must be done before the screenshot, or it would catch
    // placeholders.
    ASSERT_TRUE(waitFor([&] { return !named("largeCard").empty() && picturesSettled(); }, 10000));
    pump(400);
    EXPECT_EQ(named("recommended").size(), 1u);
    // Two of the store's extensions are expected not to appear as ordinary tiles.
    EXPECT_EQ(named("storeTile").size(), store->state().extensions.size() - 2);
    EXPECT_EQ(named("quickSearch").size(), 5u);
    screenshot("extension-store-home");

    // The page is laid out for the window's width (three columns of tiles in
    // 900 pixels, not the four of a page that missed it) and leaves that
    // width as it is.
    auto columns = [&] {
        auto grid = named("storeGrid");
        auto* flow = grid.empty() ? nullptr : findType<Gtk::FlowBox>(grid.front());
        // A missing grid or FlowBox yields 0 columns, so the check below fails instead of the test
        // crashing.
        return flow ? int(flow->get_max_children_per_line()) : 0;
    };
    EXPECT_EQ(columns(), 3);
    EXPECT_EQ(window->get_width(), 900);

    store->state().submit("Window");
    ASSERT_TRUE(waitFor([&] { return !store->state().searching && !named("searchResult").empty(); }, 10000));
    pump(200);
    // The number of result rows must match the static results the search stored.
    EXPECT_EQ(named("searchResult").size(), ExtsSurfState::results.size());
    EXPECT_EQ(named("Home").size(), 1u);
    screenshot("extension-store-search");

    // Nothing found.
    store->state().tx = "no such extension";
    store->state().submit("no such extension");
    ASSERT_TRUE(waitFor([&] { return !store->state().searching && !named("noResults").empty(); }, 10000));
}

// Shown in a window of each width, the store (its home view, a search and
// one that finds nothing) and the details page leave the window's width as
// it is, and at both heights every shown control lies inside the window
// with nothing over its centre.
TEST_F(ExtensionPages, StoreAndDetailsInReachAtEveryWindowSize) {
    FakeShell shell("successful", home.at("record"), {ExtensionsSite::userThemes});
    ASSERT_TRUE(shell.ready());
    // Animations finish at once so layouts settle before each reach check; the flag is cleared at
    // the end of the test.
    ui::Animator::instant = true;
    // An empty box opens the window at the smallest width before any page is shown.
    showPage(Gtk::make_managed<Gtk::Box>(), 560, 600);
    struct Row {
        std::string page;
        std::function<Gtk::Widget*()> open;
    };
    // Each call builds a fresh store page and makes it the window's only child.
    const auto store = [&]() {
        auto* page =
            Gtk::make_managed<ExtsSurf>(ExtsSurfState::Options{.website = ExtensionsWebsite(site.baseUrl()),
                                                               .userThemesPicture = site.baseUrl() + "/userthemes.png",
                                                               .debounceMs = 100});
        window->set_child(*page);
        return page;
    };
    // Each open returns the shown page, or nullptr when its wait times out, so the assertion can
    // name the page and width that failed.
    const std::vector<Row> rows = {
        {"extension store",
         [&]() -> Gtk::Widget* {
             auto* page = store();
             return waitFor([&] { return !page->state().loading && !named("largeCard").empty() && picturesSettled(); },
                            10000)
                        ? page
                        : nullptr;
         }},
        {"extension search",
         [&]() -> Gtk::Widget* {
             auto* page = store();
             if (!waitFor([&] { return !page->state().loading; }, 10000)) return nullptr;
             page->state().submit("Window");
             return waitFor([&] { return !page->state().searching && !named("searchResult").empty(); }, 10000)
                        ? page
                        : nullptr;
         }},
        {"extension search without results",
         [&]() -> Gtk::Widget* {
             auto* page = store();
             if (!waitFor([&] { return !page->state().loading; }, 10000)) return nullptr;
             page->state().tx = "no such extension";
             page->state().submit("no such extension");
             if (!waitFor([&] { return !page->state().searching && !named("noResults").empty(); }, 10000))
                 return nullptr;
             // One of the two lines shows: the no-results line, not the idle hint.
             for (auto* hint : named("searchHint")) EXPECT_FALSE(hint->get_visible());
             return page;
         }},
        {"extension details",
         [&]() -> Gtk::Widget* {
             // The details page is given the site's own entry, as when opened from the store.
             auto* page = Gtk::make_managed<ExtensionInfoPage>(
                 ExtensionInfoPageState::Options{.uuid = ExtensionsSite::dashToDock,
                                                 .storeEntry = site.entry(ExtensionsSite::dashToDock),
                                                 .website = ExtensionsWebsite(site.baseUrl()),
                                                 .workingDir = home.path()});
             window->set_child(*page);
             return waitFor(
                        [&] {
                            return page->state().installState.has_value() && !named("Install").empty() &&
                                   picturesSettled();
                        },
                        10000)
                        ? page
                        : nullptr;
         }},
    };
    for (const auto& row : rows) {
        for (int width : {560, 800, 1100, 1600}) {
            // The window is emptied before resizing so the previous page's size cannot hold it
            // wider than the target.
            window->set_child(*Gtk::make_managed<Gtk::Box>());
            ASSERT_TRUE(resizeWindow(*window, width, 600)) << row.page << ": no " << width << "x600";
            Gtk::Widget* page = row.open();
            ASSERT_NE(page, nullptr) << row.page << " did not show at " << width;
            settleLayout(*window);
            // Opening the page must not change the width the window was given.
            EXPECT_EQ(window->get_width(), width) << row.page << " changed the window's width from " << width;
            for (int height : {600, 900}) {
                // The window is resized only when its height differs, so a page already at 600 is
                // checked as opened.
                if (height != window->get_height()) {
                    ASSERT_TRUE(resizeWindow(*window, width, height));
                }
                const auto failures = unreachable(*window, {.page = row.page, .scope = page});
                EXPECT_TRUE(failures.empty()) << report(failures);
                std::string file = "reach-" + row.page + "-" + std::to_string(width) + "x" + std::to_string(height);
                // Spaces become dashes, giving names such as
                // "reach-extension-search-without-results-1600x900".
                std::replace(file.begin(), file.end(), ' ', '-');
                screenshot(file);
            }
        }
    }
    ui::Animator::instant = false;
}

TEST_F(ExtensionPages, DetailsOfAStoreEntry) {
    FakeShell shell("successful", home.at("record"), {ExtensionsSite::userThemes});
    ASSERT_TRUE(shell.ready());
    auto* page = Gtk::make_managed<ExtensionInfoPage>(
        ExtensionInfoPageState::Options{.uuid = ExtensionsSite::dashToDock,
                                        .storeEntry = site.entry(ExtensionsSite::dashToDock),
                                        .website = ExtensionsWebsite(site.baseUrl()),
                                        .workingDir = home.path()});
    showPage(page, 1100, 760);
    ASSERT_TRUE(waitFor([&] { return page->state().installState.has_value(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !named("Install").empty() && picturesSettled(); }, 10000));
    pump(400);
    screenshot("extension-details");

    // Install through the stand-in Shell: the page then offers Uninstall.
    static_cast<GetButtons*>(named("Install")[0])->tapUp();
    ASSERT_TRUE(waitFor([&] { return !named("Uninstall").empty(); }, 10000));
    // After the install exactly one preferences control is shown.
    EXPECT_EQ(named("preferences").size(), 1u);

    // An unknown UUID with no store entry has to end on the page's error view.
    auto* bad = Gtk::make_managed<ExtensionInfoPage>(ExtensionInfoPageState::Options{
        .uuid = "unknown@nowhere.org", .website = ExtensionsWebsite(site.baseUrl()), .workingDir = home.path()});
    window->set_child(*bad);
    ASSERT_TRUE(waitFor([&] { return !named("extensionError").empty(); }, 10000));
    pump(100);
    screenshot("extension-details-error");
}

} // namespace
