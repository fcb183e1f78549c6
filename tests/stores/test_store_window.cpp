// SPDX-License-Identifier: GPL-3.0-or-later
// The store's pages in a window, on the app frame, against the loopback
// code-hosting service: the home view and its links, a search, the
// repository page with its install through the package picker, the
// question before an install script, and the local installer; each page
// pushed from windows of several sizes, every control in the pointer's reach.
#include "GitHubFixture.hpp"

#include "core/OnlineConfigs.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "stores/installer/Installer.hpp"
#include "stores/repository/ThemeIcoInst.hpp"
#include "stores/repository/ThemeicoInfo.hpp"
#include "stores/repository/ThemeicoInfoLogic.hpp"
#include "stores/themestore/StoreHomeView.hpp"
#include "stores/themestore/ThemeIconInstaller.hpp"
#include "support/Dialogs.hpp"
#include "support/Reachability.hpp"
#include "support/Render.hpp"
#include "support/UrlRecorder.hpp"
#include "theming/PageTest.hpp"
#include "ui/Animator.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WebPicture.hpp"

using namespace torvia;
using namespace torvia::test;

// Tells LeakSanitizer to ignore leaks reported inside libfontconfig, so font setup done by the
// toolkit does not fail the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The named widget as a GetButtons, or null when the widget found is not one; tests call tapUp on
// the result directly, so a missing button crashes the test rather than failing an assertion.
GetButtons* button(Gtk::Widget* root, const std::string& name) {
    return dynamic_cast<GetButtons*>(findByName(root, name));
}

// The text of a message dialog's body.
std::string messageText(MessageDialog* dlg) {
    auto* l = dynamic_cast<Gtk::Label*>(findByName(dlg, "messageText"));
    return l ? std::string(l->get_text()) : std::string();
}

// Script installed as gnome-terminal: it appends each argument it gets, one per line, to
// terminal.log in the script's own folder, then shifts arguments up to and including "--" and runs
// what remains as the command. The script test reads that log to see that Cancel ran nothing.
const char* kTerminal = "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/terminal.log\"\n"
                        "while [ \"$1\" != \"--\" ]; do shift; done; shift\nexec \"$@\"\n";

// Each test gets its own loopback service, its own temporary home, work and tmp folders, and a
// frame whose home page is an empty box, shown at 1200x800.
class StoreWindow : public PageTest {
protected:
    static void SetUpTestSuite() {
        PageTest::SetUpTestSuite();
        // Called once per suite so the recorder exists before any page opens a link.
        UrlRecorder::get();
    }
    void SetUp() override {
        PageTest::SetUp();
        // Installs land under the temporary home, which is where the tests look for ".themes/...".
        SystemInfo::homeDir = home.path();
        // Every store page is built with this context: the loopback hosts and the three temporary
        // folders.
        context = {gh.hosts(), home.path(), work.path(), tmp.path()};
        terminal.add("gnome-terminal", kTerminal);
        frame = Gtk::make_managed<AppFrame>();
        // With this home, depth 1 means only the home page is shown; TearDown and the reach test
        // pop down to it.
        frame->setHome(std::make_unique<Gtk::Box>());
        showPage(frame, 1200, 800);
    }
    void TearDown() override {
        // Some tests turn instant animation on; resetting it here keeps the next test from
        // inheriting it.
        ui::Animator::instant = false;
        while (frame->depth() > 1) frame->pop(AppFrame::Transition::None);
        // Lets work queued by the popped pages run before the folders and fixture go away.
        pump(20);
        // The online configs are static, so they are emptied here; otherwise the next page would
        // be built with this test's suggestions and cards.
        OnlineConfigs::suggestedThemes = nlohmann::ordered_json::object();
        OnlineConfigs::vidSuggests = nlohmann::ordered_json::object();
        PageTest::TearDown();
    }
    template <class T>
    T* top() {
        // Null when the frame's top page is of another type.
        return dynamic_cast<T*>(frame->top());
    }
    template <class T>
    T* waitTop() {
        // Returns null if the page never arrives before waitFor gives up.
        waitFor([&] { return top<T>() != nullptr; });
        return top<T>();
    }
    // Same wait for a dialog found by name; null when none shows in time.
    MessageDialog* waitDialog(const std::string& name) {
        waitFor([&] { return findDialog(name) != nullptr; });
        return findDialog(name);
    }

    GitHubFixture gh;
    TempHome home, work, tmp;
    StandIns terminal;
    StoreContext context;
    AppFrame* frame = nullptr;
};

} // namespace

// The home view fills its suggestions from the service, its promoted cards open only http(s)
// links, a suggestion opens its repository page, and a search swaps the home view for results.
TEST_F(StoreWindow, HomeViewLinksAndSearch) {
    // Only Sweet's record is served; the second suggestion asks for /repos/o/Missing, which has no
    // handler, so only one suggestion has a record to open.
    gh.server.on("/api/repos/o/Sweet", LoopbackReply::json(gh.record("o", "Sweet", "Dark and sweet").dump()));
    gh.server.on("/api/search/repositories",
                 LoopbackReply::json(GitHubFixture::searchAnswer(
                     {gh.record("o", "Nordic", "A nord theme"), gh.record("o", "Orchis")})));
    const std::string api = gh.hosts().api;
    // Two groups, "Fav" and "Dark themes", each with one entry; the second entry's icon is not an
    // address at all.
    OnlineConfigs::suggestedThemes =
        nlohmann::ordered_json::parse("{\"Fav\":{\"Sweet\":{\"api\":\"" + api +
                                      "/repos/o/Sweet\",\"icon\":\"http://127.0.0.1:1/i.png\"}},"
                                      "\"Dark themes\":{\"Sweet GTK Theme\":{\"api\":\"" +
                                      api + "/repos/o/Missing\",\"icon\":\"x\"}}}");
    // The main card links to an https page, the side card to a javascript: link that must never
    // reach the browser.
    OnlineConfigs::vidSuggests = nlohmann::ordered_json::parse(
        R"J({"main":{"thumbnail":"http://127.0.0.1:1/t.png","toptext":"NEW","maintext":"Theming in five minutes",)J"
        R"J("description":"Watch the guide","link":"https://video.example/guide"},)J"
        R"J("side":{"thumbnail":"http://127.0.0.1:1/s.png","toptext":"TIP","maintext":"Icons that fit",)J"
        R"J("description":"Short","link":"javascript:alert(1)"}})J");
    frame->push(std::make_unique<ThemeIconInstaller>("Themes", context), AppFrame::Transition::None);
    auto* store = waitTop<ThemeIconInstaller>();
    ASSERT_NE(store, nullptr);
    // The first slot of the first group holds a value once Sweet's record has arrived.
    ASSERT_TRUE(waitFor([&] { return store->state().suggestionData[0][0].has_value(); }));
    ASSERT_TRUE(waitFor([&] { return findByName(store, "chip-dracula") && findByName(store, "suggestion-Sweet"); }));
    pump(200);
    screenshot("store-home");

    // Card links reach the browser; a link that is not http(s) does not.
    button(store, "promotedSide")->tapUp();
    button(store, "promotedMain")->tapUp();
    // Waits for one opened address, then requires that it be the only one and the https one.
    ASSERT_TRUE(UrlRecorder::get().waitForCount(1));
    EXPECT_EQ(UrlRecorder::get().opened(), std::vector<std::string>{"https://video.example/guide"});

    // A suggestion whose record arrived opens the repository page.
    button(store, "suggestion-Sweet")->tapUp();
    auto* repo = waitTop<ThemeicoInfo>();
    ASSERT_NE(repo, nullptr);
    EXPECT_EQ(repo->state().repo["name"], "Sweet");
    // Back to the store page so the search below runs on it.
    frame->pop(AppFrame::Transition::None);

    // A submitted search replaces the chips and the home view with results.
    store->searchBox()->entry()->set_text("nord");
    store->searchBox()->submit();
    ASSERT_TRUE(waitFor([&] { return findByName(store, "result-Nordic") != nullptr; }, 5000));
    // "nord" on the Themes store gets the " gtk theme" suffix, spaces sent as "+".
    EXPECT_EQ(gh.searchQueries(), std::vector<std::string>{"q=nord+gtk+theme"});
    EXPECT_EQ(findByName(store, "chip-sweet"), nullptr);
    // The Refresh button appears only with results; the chips and the suggestions are gone.
    EXPECT_NE(findByName(store, "Refresh"), nullptr);
    EXPECT_EQ(findByName(store, "suggestions"), nullptr);
    pump(200);
    screenshot("store-results");
    button(store, "result-Nordic")->tapUp();
    ASSERT_NE(waitTop<ThemeicoInfo>(), nullptr);
}

// A search that fails says so in the page, what failed and that Refresh
// tries again; Refresh searches again for the words in the box (not for the
// store's suffix alone) and shows the results once the service answers.
TEST_F(StoreWindow, AFailedSearchSaysWhyAndRefreshRetriesTheWordsInTheBox) {
    // What the service answers next.
    LoopbackReply next = LoopbackReply::error(
        403,
        R"J({"message":"API rate limit exceeded for 127.0.0.1. (But here's the good news: Authenticated )J"
        R"J(requests get a higher rate limit. Check out the documentation for more details.)",)J"
        R"J("documentation_url":"https://docs.github.com/rest/overview/resources-in-the-rest-api#rate-limiting"})J");
    next.headers = {{"X-RateLimit-Limit", "10"}, {"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", "1766000000"}};
    // The handler returns whatever `next` holds when each request comes in (captured by
    // reference), so assigning `next` before tapping Refresh chooses the following answer.
    gh.server.on("/api/search/repositories", [&next](const LoopbackRequest&) { return next; });
    frame->push(std::make_unique<ThemeIconInstaller>("Themes", context), AppFrame::Transition::None);
    auto* store = waitTop<ThemeIconInstaller>();
    ASSERT_NE(store, nullptr);
    store->searchBox()->entry()->set_text("nord");
    store->searchBox()->submit();
    // True only when the failure label exists, is mapped and contains the given words.
    auto failureShown = [&](const std::string& part) {
        auto* l = dynamic_cast<Gtk::Label*>(findByName(store, "searchFailure"));
        return l && l->get_mapped() && std::string(l->get_text()).find(part) != std::string::npos;
    };
    // Shown in assertion messages so a failure prints what the page actually said.
    auto failureText = [&] {
        auto* l = dynamic_cast<Gtk::Label*>(findByName(store, "searchFailure"));
        return l ? std::string(l->get_text()) : std::string("(none)");
    };
    // The 403 is reported as a search limit, names the words searched for and says Refresh tries
    // again.
    ASSERT_TRUE(waitFor([&] { return failureShown("search limit"); }, 10000)) << failureText();
    EXPECT_TRUE(failureShown("\"nord\"")) << failureText();
    EXPECT_TRUE(failureShown("Refresh tries again")) << failureText();
    // A failure is not shown as an empty result list.
    EXPECT_EQ(findByName(store, "noResults"), nullptr);
    pump(100);
    screenshot("store-rate-limited");

    // Each reply and the words the page must then show: a 503 with an HTML body is named by its
    // status, an unparseable body as unreadable.
    struct {
        LoopbackReply reply;
        std::string says;
    } cases[] = {
        {LoopbackReply::error(503, "<html>Service Unavailable</html>"), "HTTP 503"},
        {LoopbackReply::garbage(), "could not be read"},
    };
    for (auto& c : cases) {
        next = c.reply;
        ASSERT_NE(button(store, "Refresh"), nullptr);
        button(store, "Refresh")->tapUp();
        ASSERT_TRUE(waitFor([&] { return failureShown(c.says); }, 10000)) << c.says << ": " << failureText();
    }
    // The service answers properly at last; Refresh must now show the result and drop the failure
    // label.
    next = LoopbackReply::json(GitHubFixture::searchAnswer({gh.record("o", "Nordic", "A nord theme")}));
    button(store, "Refresh")->tapUp();
    ASSERT_TRUE(waitFor([&] { return findByName(store, "result-Nordic") != nullptr; }, 10000));
    EXPECT_EQ(findByName(store, "searchFailure"), nullptr);
    // Every request, the retries included, asked for "nord" with its suffix, never for the suffix
    // alone.
    for (const auto& q : gh.searchQueries()) EXPECT_EQ(q, "q=nord+gtk+theme");
    // At least one request each for the first search, the two failing retries and the successful
    // one.
    EXPECT_GE(gh.searchQueries().size(), 4u);
    // No connection at all (the service's port refuses): said the same way,
    // in place of the results shown before.
    gh.server.down();
    button(store, "Refresh")->tapUp();
    ASSERT_TRUE(waitFor([&] { return failureShown("could not be reached"); }, 10000)) << failureText();
    EXPECT_TRUE(failureShown("\"nord\"")) << failureText();
    EXPECT_TRUE(failureShown("Refresh tries again")) << failureText();
    EXPECT_EQ(findByName(store, "result-Nordic"), nullptr);
}

// The web pictures inside a widget, in drawing order.
std::vector<WebPicture*> webPictures(Gtk::Widget* w) {
    // Depth first: a widget comes before its children, children in sibling order.
    std::vector<WebPicture*> out;
    if (auto* p = dynamic_cast<WebPicture*>(w)) out.push_back(p);
    for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) {
        auto more = webPictures(c);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// Alpha and the spread of the red channel along one row of a render.
struct RowLook {
    int alpha = 0, spread = 0;
};
RowLook rowLook(const Pixels& px, double fraction) {
    // The row is the fraction of the height, kept inside the image: 0.95 of a 450-pixel render is
    // row 427, and 1.0 would be the last row.
    const int y = std::clamp(static_cast<int>(fraction * px.height), 0, px.height - 1);
    int lo = 255, hi = 0, alpha = 0;
    // Columns width/4 up to, not including, 3*width/4; each pixel is read as 32-bit ARGB, red in
    // bits 16 to 23, alpha in the top byte.
    for (int x = px.width / 4; x < px.width * 3 / 4; ++x) {
        const int r = (px.at(x, y) >> 16) & 0xFF;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        alpha = std::max<int>(alpha, px.at(x, y) >> 24);
    }
    return {alpha, hi - lo};
}

// The main card lays a blurred copy over its sharp picture, fading in towards the bottom; the side
// card lays its sharp picture over a blurred background, fading out towards the bottom. Both are
// checked by rendering each picture and measuring rows.
TEST_F(StoreWindow, PromotedCardsBlurAndFadeTowardsTheBottom) {
    ui::Animator::instant = true;
    // Black and white stripes, 8 pixels each: sharp where they keep their
    // contrast, blurred where they melt into grey.
    const std::string stripes = tmp.at("stripes.png");
    // ImageMagick's convert joins an 8-pixel black and an 8-pixel white column into a tile and
    // repeats it over 800x450; the test needs convert on the PATH.
    const std::string make = "convert -size 8x450 xc:black -size 8x450 xc:white +append -write mpr:t +delete "
                             "-size 800x450 tile:mpr:t " +
                             stripes;
    ASSERT_EQ(std::system(make.c_str()), 0);
    gh.server.on("/pictures/stripes.png", LoopbackReply{.body = tmp.read("stripes.png"), .contentType = "image/png"});
    const std::string pic = gh.server.baseUrl() + "/pictures/stripes.png";
    // Both cards use the same striped picture, so every difference measured comes from the card's
    // treatment.
    OnlineConfigs::vidSuggests =
        nlohmann::ordered_json::parse(R"({"main":{"thumbnail":")" + pic +
                                      R"(","maintext":"Main","link":"https://video.example/a"},)"
                                      R"("side":{"thumbnail":")" +
                                      pic + R"(","maintext":"Side","link":"https://video.example/b"}})");
    frame->push(std::make_unique<ThemeIconInstaller>("Themes", context), AppFrame::Transition::None);
    auto* store = waitTop<ThemeIconInstaller>();
    ASSERT_NE(store, nullptr);
    // Laid out for the window: side by side.
    ASSERT_TRUE(waitFor([&] {
        auto* m = findByName(store, "promotedMain");
        return m && findByName(store, "promotedSide") && m->get_width() > 0 && m->get_width() < 900;
    }));
    const auto main = webPictures(findByName(store, "promotedMain"));
    const auto side = webPictures(findByName(store, "promotedSide"));
    ASSERT_EQ(main.size(), 2u); // the sharp picture, then its blurred copy
    ASSERT_EQ(side.size(), 2u); // the blurred background, then the sharp picture
    // Renders are only meaningful once all four pictures have loaded; waits up to 10 seconds.
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* p : main)
                if (!p->loaded()) return false;
            for (auto* p : side)
                if (!p->loaded()) return false;
            return true;
        },
        10000));
    pump(100);
    screenshot("store-home-cards");

    // Main card: the sharp picture keeps its stripes; the blurred copy over
    // it is clear at the top and shows, melted, towards the bottom.
    const Pixels sharp = render(*main[0]);
    // Near the top the sharp picture still shows full stripes.
    EXPECT_GT(rowLook(sharp, 0.1).spread, 200);
    const Pixels over = render(*main[1]);
    // The blurred copy is almost transparent at the top, nearly opaque near the bottom, and its
    // stripes there have melted.
    EXPECT_LT(rowLook(over, 0.1).alpha, 10);
    EXPECT_GT(rowLook(over, 0.95).alpha, 200);
    EXPECT_LT(rowLook(over, 0.95).spread, 60);
    // Side card: a blurred background; the sharp picture over it fades out
    // towards the bottom.
    EXPECT_LT(rowLook(render(*side[0]), 0.5).spread, 60);
    const Pixels fading = render(*side[1]);
    // The side card's sharp picture is opaque and striped at the top and almost transparent at 98%
    // of its height.
    EXPECT_GT(rowLook(fading, 0.1).alpha, 245);
    EXPECT_GT(rowLook(fading, 0.1).spread, 200);
    EXPECT_LT(rowLook(fading, 0.98).alpha, 30);
    ui::Animator::instant = false;
}

TEST_F(StoreWindow, RepositoryInstallsThroughThePicker) {
    // The repository page's screenshots come from its HTML page: two links to the same shot.png
    // and one to dark.png give two distinct pictures.
    auto rec = gh.addRepo("jnsh", "arc-theme", &GitHubFixture::arcTheme);
    gh.addPage("jnsh", "arc-theme",
               "<a href=\"/jnsh/arc-theme/blob/master/shot.png\">1</a><a href=\"/jnsh/arc-theme/blob/master/shot.png\">"
               "2</a><a href=\"/jnsh/arc-theme/blob/master/dark.png\">3</a>");
    // The page is built straight from the record and pushed over the frame's home.
    frame->push(std::make_unique<ThemeicoInfo>(rec, true, context), AppFrame::Transition::None);
    auto* page = waitTop<ThemeicoInfo>();
    ASSERT_TRUE(waitFor([&] { return page->state().screenshots.size() == 2; }));
    pump(200);
    screenshot("repository");

    button(page, "Install")->tapUp();
    auto* picker = waitTop<ThemeIcoInst>();
    ASSERT_NE(picker, nullptr);
    // The picker opens with one package chosen for arc-theme.
    ASSERT_EQ(picker->state().selection.size(), 1u);
    pump(100);
    screenshot("package-picker");
    // Installing shows the "installed" dialog and the theme's files appear under the temporary
    // home.
    button(picker, "pickerInstall")->tapUp();
    auto* done = waitDialog("installed");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(messageText(done), ThemeIcoInstState::installedText);
    done->close();
    EXPECT_TRUE(home.exists(".themes/arc-theme/gtk-3.0/gtk.css"));

    // Back to the repository page, then closing it removes the clone.
    const std::string clone = ThemeicoInfoState::clonedDir;
    ASSERT_TRUE(FileIO::isDir(clone));
    // Leaving the picker returns to the same repository page object, not a new one; the clone must
    // still be there for it.
    dynamic_cast<Gtk::Button*>(findByName(picker, "appBarBack"))->activate();
    ASSERT_TRUE(waitFor([&] { return top<ThemeicoInfo>() == page; }));
    pump(300);
    // Leaving the repository page itself is what removes the clone.
    dynamic_cast<Gtk::Button*>(findByName(page, "appBarBack"))->activate();
    EXPECT_TRUE(waitFor([&] { return !FileIO::exists(clone); }));
}

// A repository with an executable install.sh asks before running it, Cancel runs nothing, "Run it"
// runs it in the clone folder, and a repository with nothing installable shows an error.
TEST_F(StoreWindow, InstallScriptAsksFirstAndNothingInstallableSaysSo) {
    auto rec = gh.addRepo("maker", "scripted", [](const std::string& t) {
        // The script only creates "ran" in its working folder, so the file's place shows where it
        // ran.
        FileIO::writeTextSync(t + "/install.sh", "#!/bin/sh\ntouch \"$PWD/ran\"\n");
        run({"chmod", "+x", t + "/install.sh"});
    });
    frame->push(std::make_unique<ThemeicoInfo>(rec, true, context), AppFrame::Transition::None);
    auto* page = waitTop<ThemeicoInfo>();
    button(page, "Install")->tapUp();
    auto* question = waitDialog("messageDialog");
    ASSERT_NE(question, nullptr);
    // The question names the repository as owner/name.
    EXPECT_NE(messageText(question).find("maker/scripted"), std::string::npos);
    pump(100);
    screenshot("repository-script-question");
    button(question, "Cancel")->tapUp();
    // After Cancel the page is no longer installing, and nothing went through the terminal script,
    // whose log stays empty.
    ASSERT_TRUE(waitFor([&] { return page->state().installing == std::optional<bool>(false); }));
    EXPECT_EQ(terminal.read("terminal.log"), "");

    button(page, "Install")->tapUp();
    question = waitDialog("messageDialog");
    ASSERT_NE(question, nullptr);
    button(question, "Run it")->tapUp();
    // "ran" in the clone folder shows the script ran with the clone as its working folder.
    ASSERT_TRUE(waitFor([&] { return FileIO::exists(page->state().cloneFolder() + "/ran"); }));
    auto* tried = waitDialog("repositoryInfo");
    ASSERT_NE(tried, nullptr);
    EXPECT_EQ(messageText(tried), ThemeicoInfoLogic::officialTried);
    tried->close();
    frame->pop(AppFrame::Transition::None);

    // A repository with only a README has no theme, icons or script to install.
    auto none = gh.addRepo("someone", "notes", [](const std::string& t) { FileIO::writeTextSync(t + "/README", "x"); });
    frame->push(std::make_unique<ThemeicoInfo>(none, true, context), AppFrame::Transition::None);
    button(waitTop<ThemeicoInfo>(), "Install")->tapUp();
    auto* error = waitDialog("repositoryError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(messageText(error), ThemeicoInfoLogic::nothingInstallable);
    error->close();
}

// The local installer browses from home into Downloads, hides folders that are neither themes nor
// icon packs, installs a chosen theme, and on Close reloads the GTK theme list and calls its close
// callback.
TEST_F(StoreWindow, LocalInstallerInstallsAndReloadsTheThemeList) {
    GitHubFixture::numixTheme(home.at("Downloads/Numix"));
    GitHubFixture::papirusIcons(home.at("Downloads/Papirus"));
    // An empty Wallpapers folder sits beside the theme and the icon pack, for the filter to hide.
    FileIO::makeDirs(home.at("Downloads/Wallpapers"));
    bool closed = false;
    frame->push(std::make_unique<Installer>([&] { closed = true; }, home.path()), AppFrame::Transition::None);
    auto* page = waitTop<Installer>();
    ASSERT_TRUE(waitFor([&] { return findByName(page, "folder-Downloads") != nullptr; }));
    button(page, "Downloads")->tapUp();
    ASSERT_TRUE(waitFor([&] { return findByName(page, "folder-Numix") != nullptr; }));
    pump(100);
    screenshot("local-installer");
    // With the filter on, Wallpapers goes but the Papirus icon pack stays.
    button(page, "Show only themes and icon packs")->tapUp();
    ASSERT_TRUE(waitFor([&] { return findByName(page, "folder-Wallpapers") == nullptr; }));
    EXPECT_NE(findByName(page, "folder-Papirus"), nullptr);

    // Tapping a theme folder asks first; only after Install is the theme copied to ~/.themes.
    button(page, "folder-Numix")->tapUp();
    auto* question = waitDialog("installQuestion");
    ASSERT_NE(question, nullptr);
    button(question, "Install")->tapUp();
    auto* done = waitDialog("installSuccess");
    ASSERT_NE(done, nullptr);
    done->close();
    EXPECT_TRUE(home.exists(".themes/Numix/gtk-3.0/gtk.css"));

    // Close runs the callback given to the Installer; by then the new theme is in ThemeManager's
    // list and the frame is back at its home.
    button(page, "Close")->tapUp();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    auto& list = ThemeManager::GTKThemeList;
    EXPECT_NE(std::find(list.begin(), list.end(), home.at(".themes/Numix")), list.end());
    EXPECT_EQ(frame->depth(), 1u);
}

namespace {

// Pushed from a window of each width, a page leaves the window's width as it
// is, and at both heights every shown control lies inside the window with
// nothing over its centre. open pushes the page and waits until it shows
// what it is checked with; close goes back to the frame's home.
int screenWidth(Gtk::Window& win) {
    // Width of the monitor the window's surface is on; 0 when there is no surface or monitor, in
    // which case every width tried takes the "at most" branch below.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(win.gobj()));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(win.gobj()));
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
    GdkRectangle r{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &r);
    return r.width;
}

// For each of four widths the window starts 600 high, the page is opened fresh, the width is
// checked, then reach is checked at heights 600 and 900 before the page is closed again.
void everyControlInReach(Gtk::Window& win, const std::string& page, const std::function<Gtk::Widget*()>& open,
                         const std::function<void()>& close, const std::function<void(const std::string&)>& shot) {
    for (int width : {560, 800, 1100, 1600}) {
        ASSERT_TRUE(resizeWindow(win, width, 600)) << page << ": the window did not take " << width << "x600";
        // open must return the page widget to check, or null when it never showed.
        Gtk::Widget* shown = open();
        ASSERT_NE(shown, nullptr) << page << " did not show at " << width;
        settleLayout(win);
        // (A window wider than the screen keeps its width only until the
        // toolkit sizes it again, to the screen at most.)
        if (width <= screenWidth(win))
            EXPECT_EQ(win.get_width(), width) << page << " changed the window's width from " << width;
        else EXPECT_LE(win.get_width(), width) << page << " widened the window from " << width;
        for (int height : {600, 900}) {
            // The first height is already 600 after the resize above, so only the change to 900
            // needs another resize.
            if (height != win.get_height()) {
                ASSERT_TRUE(resizeWindow(win, width, height)) << page << ": no " << width << "x" << height;
            }
            // Reach is checked only inside the page that was opened, not the whole window.
            const auto failures = unreachable(win, {.page = page, .scope = shown});
            EXPECT_TRUE(failures.empty()) << report(failures);
            // Names come out like "reach-theme-store-560x600" once spaces become dashes.
            std::string file = "reach-" + page + "-" + std::to_string(width) + "x" + std::to_string(height);
            std::replace(file.begin(), file.end(), ' ', '-');
            shot(file);
        }
        close();
    }
}

} // namespace

// Each of the five store pages, opened the way a user reaches it, keeps every control in reach at
// four widths and two heights.
TEST_F(StoreWindow, EveryStorePageIsInReachAtEveryWindowSize) {
    // Pushes and pops land at once, so layout is settled when reach is measured.
    ui::Animator::instant = true;
    gh.server.on("/api/search/repositories",
                 LoopbackReply::json(GitHubFixture::searchAnswer(
                     {gh.record("o", "Nordic", "A nord theme"), gh.record("o", "Orchis")})));
    const std::string api = gh.hosts().api;
    gh.server.on("/api/repos/o/Sweet", LoopbackReply::json(gh.record("o", "Sweet", "Dark and sweet").dump()));
    // Both suggestions point at the served Sweet record, so every suggestion has a record.
    OnlineConfigs::suggestedThemes =
        nlohmann::ordered_json::parse("{\"Fav\":{\"Sweet\":{\"api\":\"" + api +
                                      "/repos/o/Sweet\",\"icon\":\"http://127.0.0.1:1/i.png\"}},"
                                      "\"Dark themes\":{\"Sweet GTK Theme\":{\"api\":\"" +
                                      api + "/repos/o/Sweet\",\"icon\":\"x\"}}}");
    OnlineConfigs::vidSuggests = nlohmann::ordered_json::parse(
        R"J({"main":{"thumbnail":"http://127.0.0.1:1/t.png","toptext":"NEW","maintext":"Theming in five minutes",)J"
        R"J("description":"Watch the guide","link":"https://video.example/guide"},)J"
        R"J("side":{"thumbnail":"http://127.0.0.1:1/s.png","toptext":"TIP","maintext":"Icons that fit",)J"
        R"J("description":"Short","link":"https://video.example/tip"}})J");
    // One screenshot link, so the repository page is ready once it holds one picture and shows
    // Install.
    auto rec = gh.addRepo("jnsh", "arc-theme", &GitHubFixture::arcTheme);
    gh.addPage("jnsh", "arc-theme", "<a href=\"/jnsh/arc-theme/blob/master/shot.png\">1</a>");
    GitHubFixture::numixTheme(home.at("Downloads/Numix"));
    // Pops every page back to the frame's home after each size.
    const auto home_ = [&] {
        while (frame->depth() > 1) frame->pop(AppFrame::Transition::None);
        pump(20);
    };
    const auto shot = [&](const std::string& name) { screenshot(name); };

    everyControlInReach(
        *window, "theme store",
        [&]() -> Gtk::Widget* {
            frame->push(std::make_unique<ThemeIconInstaller>("Themes", context), AppFrame::Transition::None);
            auto* store = waitTop<ThemeIconInstaller>();
            if (!store ||
                !waitFor([&] { return findByName(store, "chip-dracula") && findByName(store, "suggestion-Sweet"); }))
                return nullptr;
            return store;
        },
        home_, shot);
    // A new store page is pushed and searched for each size; it counts as shown only once the
    // Nordic result is there.
    everyControlInReach(
        *window, "store results",
        [&]() -> Gtk::Widget* {
            frame->push(std::make_unique<ThemeIconInstaller>("Themes", context), AppFrame::Transition::None);
            auto* store = waitTop<ThemeIconInstaller>();
            if (!store) return nullptr;
            store->searchBox()->entry()->set_text("nord");
            store->searchBox()->submit();
            return waitFor([&] { return findByName(store, "result-Nordic") != nullptr; }, 5000) ? store : nullptr;
        },
        home_, shot);
    everyControlInReach(
        *window, "repository page",
        [&]() -> Gtk::Widget* {
            frame->push(std::make_unique<ThemeicoInfo>(rec, true, context), AppFrame::Transition::None);
            auto* page = waitTop<ThemeicoInfo>();
            return page && waitFor([&] { return page->state().screenshots.size() == 1 && findByName(page, "Install"); })
                       ? page
                       : nullptr;
        },
        home_, shot);
    // The picker is reached the usual way: repository page, then Install.
    everyControlInReach(
        *window, "package picker",
        [&]() -> Gtk::Widget* {
            frame->push(std::make_unique<ThemeicoInfo>(rec, true, context), AppFrame::Transition::None);
            auto* page = waitTop<ThemeicoInfo>();
            if (!page || !waitFor([&] { return findByName(page, "Install") != nullptr; })) return nullptr;
            button(page, "Install")->tapUp();
            return waitTop<ThemeIcoInst>();
        },
        home_, shot);
    everyControlInReach(
        *window, "local installer",
        [&]() -> Gtk::Widget* {
            // The close callback does nothing; the page is checked once it shows Downloads'
            // contents.
            frame->push(std::make_unique<Installer>([] {}, home.path()), AppFrame::Transition::None);
            auto* page = waitTop<Installer>();
            if (!page || !waitFor([&] { return findByName(page, "folder-Downloads") != nullptr; })) return nullptr;
            button(page, "Downloads")->tapUp();
            return waitFor([&] { return findByName(page, "folder-Numix") != nullptr; }) ? page : nullptr;
        },
        home_, shot);
}
