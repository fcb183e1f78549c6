// SPDX-License-Identifier: GPL-3.0-or-later
// The installed-extensions tab and the details page against a real headless
// GNOME Shell with the packaged extensions and one user extension
// ("hello@torvia.test", put in place before the Shell starts), and a
// loopback extensions website. Run inside tests/harness/in-shell-session.sh.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "stores/extensions/ExtensionInfoPageState.hpp"
#include "stores/extensions/ExtensionUiState.hpp"
#include "stores/extensions/ExtensionsSite.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace torvia;
using namespace torvia::test;

namespace {

const std::string kHello = "hello@torvia.test";
const std::string kDock = ExtensionsSite::dashToDock;

// Takes the text after "State: " (7 characters on) up to the next newline, or to the end when no
// newline follows, from the output of gnome-extensions info; for "State: ENABLED\n" it returns
// "ENABLED". It returns an empty string when the output has no such label.
std::string state(const std::string& uuid) {
    const std::string info = run({"gnome-extensions", "info", uuid}).out;
    const size_t at = info.find("State: ");
    return at == std::string::npos ? "" : info.substr(at + 7, info.find('\n', at) - at - 7);
}

// Waits until the desktop reports the state (the Shell applies a switch on
// its own time).
bool becomes(const std::string& uuid, const std::string& wanted) {
    // Polls state() through waitFor with a limit of 10000. It returns false if the wanted state
    // never shows within that limit.
    return waitFor([&] { return state(uuid) == wanted; }, 10000);
}

// Each test starts from the real HOME and an empty AppData::DataFile. The fixture counts the
// refreshes, redraws and busy switches that the tab state reports through its links.
class InstalledTab : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = std::getenv("HOME");
        // Emptied so that values a listing writes, such as maxExts, do not carry over from one
        // test to the next.
        AppData::DataFile = nlohmann::ordered_json::object();
    }
    // Wires a fresh tab state to the fixture's counters: refresh adds to refreshes, setBusy
    // records each flag in order, and onChange adds to redraws.
    std::unique_ptr<ExtensionUiState> open() {
        auto s = std::make_unique<ExtensionUiState>(ExtensionUiState::Links{
            .refresh = [this] { ++refreshes; }, .setBusy = [this](bool b) { busy.push_back(b); }});
        s->onChange = [this] { ++redraws; };
        return s;
    }
    // Linear search by uuid. It returns a pointer into the state's own container, which is valid
    // only until the next listing, or nullptr when the uuid is absent.
    const ExtensionRecord* find(const ExtensionUiState& s, const std::string& uuid) {
        for (const auto& [id, r] : s.installed)
            if (id == uuid) return &r;
        return nullptr;
    }
    // Starts a listing and fails the test unless loading clears within 20000.
    void listed(ExtensionUiState& s) {
        s.start();
        ASSERT_TRUE(waitFor([&] { return !s.loading; }, 20000));
    }
    int refreshes = 0, redraws = 0;
    std::vector<bool> busy;
};

TEST_F(InstalledTab, ListsWhatGnomeExtensionsKnows) {
    auto s = open();
    EXPECT_EQ(s->rowCount(), 10); // placeholders before the first listing
    listed(*s);
    const std::string list = output({"gnome-extensions", "list"});
    std::string ours;
    // Joins the uuids with newlines in the state's order, so the comparison also checks that the
    // order matches the command's own listing.
    for (const auto& [id, r] : s->installed) ours += (ours.empty() ? "" : "\n") + id;
    EXPECT_EQ(ours, list);
    EXPECT_EQ(s->rowCount(), static_cast<int>(s->installed.size()));
    // A finished listing stores the number of installed extensions under maxExts.
    EXPECT_EQ(AppData::DataFile["maxExts"], s->installed.size());
    // A single start is expected to switch busy on and then off once, and to call refresh twice.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(refreshes, 2);

    const ExtensionRecord* dock = find(*s, kDock);
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->name, "Dash to Dock");
    EXPECT_EQ(dock->vers, "75");
    // rfind starting at 0 can only match at position 0, so this checks that desc begins with the
    // text.
    EXPECT_EQ(dock->desc.rfind("A dock for the Gnome Shell.", 0), 0u);
    // The dock starts disabled here, and SwitchesChangeTheDesktop disables it again at its end so
    // that this expectation holds in any test order.
    EXPECT_FALSE(dock->enable);
    const ExtensionRecord* hello = find(*s, kHello);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->name, "Hello");
    EXPECT_EQ(hello->vers, "3");
    // The packaged GNOME extensions carry no version.
    const ExtensionRecord* places = find(*s, "places-menu@gnome-shell-extensions.gcampax.github.com");
    ASSERT_TRUE(places);
    EXPECT_EQ(places->name, "Places Status Indicator");
    EXPECT_EQ(places->vers, "N/A");
}

TEST_F(InstalledTab, SwitchesChangeTheDesktop) {
    auto s = open();
    listed(*s);
    // toggle flips the record before the Shell reports anything; becomes() then waits until
    // gnome-extensions agrees.
    s->toggle(kDock);
    EXPECT_TRUE(find(*s, kDock)->enable); // at once
    EXPECT_TRUE(becomes(kDock, "ENABLED"));
    s->toggle(kDock);
    EXPECT_FALSE(find(*s, kDock)->enable);
    EXPECT_TRUE(becomes(kDock, "DISABLED"));
    // A new listing shows the real state.
    s->toggle(kDock);
    ASSERT_TRUE(becomes(kDock, "ENABLED"));
    // Listing again after a real switch shows that the flag is read back from the desktop rather
    // than kept from the last toggle.
    listed(*s);
    EXPECT_TRUE(find(*s, kDock)->enable);
    // Leaves the dock disabled, as the session started.
    s->toggle(kDock);
    EXPECT_TRUE(becomes(kDock, "DISABLED"));
}

TEST_F(InstalledTab, AFailingSwitchGoesBack) {
    StandIns bin;
    // gnome-extensions refuses to switch one extension, as for an
    // extension the desktop forbids changing.
    bin.add("gnome-extensions", "case \"$*\" in\n"
                                "  'enable -- " +
                                    kHello + "'|'disable -- " + kHello +
                                    "') "
                                    "echo 'Extension cannot be changed' >&2; exit 2;;\n"
                                    "esac\nexec /usr/bin/gnome-extensions \"$@\"\n");
    // Opened after the script is in place, so the toggle runs the refusing command.
    auto s = open();
    listed(*s);
    const bool before = find(*s, kHello)->enable;
    const int drawn = redraws;
    s->toggle(kHello);
    // The flip shows at once. The refusal then reverts it, which accounts for the two redraws
    // awaited below.
    EXPECT_EQ(find(*s, kHello)->enable, !before);
    ASSERT_TRUE(waitFor([&] { return redraws == drawn + 2; }));
    EXPECT_EQ(find(*s, kHello)->enable, before);
    // The refused command never reached the Shell, so the desktop keeps its old state; a user
    // extension that is not enabled reports INITIALIZED here.
    EXPECT_EQ(state(kHello), before ? "ENABLED" : "INITIALIZED");
}

TEST_F(InstalledTab, UninstallListsAgain) {
    auto s = open();
    listed(*s);
    // A system extension cannot be uninstalled: the row stays.
    runUntilDone(s->uninstall(kDock));
    EXPECT_FALSE(s->loading);
    EXPECT_TRUE(find(*s, kDock));

    ASSERT_TRUE(find(*s, kHello));
    // This uninstall starts a new listing, and the row disappears only after it ends. The
    // extension's folder under the user's gnome-shell extensions directory is removed as well.
    runUntilDone(s->uninstall(kHello));
    ASSERT_TRUE(waitFor([&] { return !s->loading; }, 20000));
    EXPECT_FALSE(find(*s, kHello));
    EXPECT_EQ(output({"gnome-extensions", "list"}).find(kHello), std::string::npos);
    EXPECT_FALSE(FileIO::exists(SystemInfo::homeDir + "/.local/share/gnome-shell/extensions/" + kHello));
}

// Each test gets a work folder under HOME, where the page stores the info it fetches.
class DetailsPage : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = std::getenv("HOME");
        work = SystemInfo::homeDir + "/work";
        FileIO::makeDirs(work);
    }
    // Builds the page from an optional installed record and an optional store entry, pointed at
    // the loopback site. It runs fetchMapFromList and waits up to 10000 for the first onChange.
    // onChange is cleared before returning because it captures the local done, which dies with
    // this call.
    std::unique_ptr<ExtensionInfoPageState> open(const std::string& uuid, std::optional<ExtensionRecord> info,
                                                 std::optional<nlohmann::ordered_json> entry = std::nullopt) {
        auto s = std::make_unique<ExtensionInfoPageState>(
            ExtensionInfoPageState::Options{.uuid = uuid,
                                            .info = info,
                                            .storeEntry = entry,
                                            .website = ExtensionsWebsite(site.baseUrl()),
                                            .workingDir = work});
        bool done = false;
        s->onChange = [&done] { done = true; };
        spawn(s->fetchMapFromList());
        EXPECT_TRUE(waitFor([&] { return done; }, 10000));
        s->onChange = nullptr;
        return s;
    }
    ExtensionsSite site;
    std::string work;
};

TEST_F(DetailsPage, FromTheInstalledTab) {
    const ExtensionRecord record{.name = "Dash to Dock", .desc = "A dock", .enable = false, .vers = "75"};
    auto s = open(kDock, record);
    ASSERT_FALSE(s->hasError) << s->errorText;
    // The info request carries this session's Shell version.
    EXPECT_EQ(site.server.requests().back().param("shell_version"), "43");
    EXPECT_EQ(s->name, "Dash to Dock");
    EXPECT_EQ(s->version, "75");
    EXPECT_EQ(s->creator, "micxgx@gmail.com");
    EXPECT_EQ(s->installState, "installed");
    EXPECT_FALSE(s->genericIcon());
    EXPECT_EQ(s->screenshotUrl, site.baseUrl() + "/extension-data/screenshots/screenshot_301.png");
    // The fetched info is also written to info.json in the working folder.
    EXPECT_TRUE(FileIO::exists(work + "/info.json"));

    // Preferences open in the Shell's own dialog; a second one is refused
    // with the Shell's reason while the first shows.
    EXPECT_EQ(runUntilDone(s->prefs()), std::nullopt);
    // A second page, opened with an empty record, asks while the first dialog is still showing.
    auto other = open(ExtensionsSite::userThemes, ExtensionRecord{});
    std::optional<std::string> refused = runUntilDone(other->prefs());
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Already showing a prefs dialog"), std::string::npos) << *refused;
}

TEST_F(DetailsPage, IncompatibleAndUnknownExtensions) {
    // Installed here, but the website has no release for this Shell.
    auto old = open(ExtensionsSite::oldOnly, ExtensionRecord{.name = "windowNavigator", .vers = "N/A"});
    ASSERT_FALSE(old->hasError) << old->errorText;
    EXPECT_TRUE(old->incompatible);
    // The record's version is kept as given, since the website offers no release for this Shell to
    // take one from.
    EXPECT_EQ(old->version, "N/A");
    EXPECT_TRUE(old->genericIcon());
    // Opened from the store, the version stays unknown.
    auto fromStore = open(ExtensionsSite::oldOnly, std::nullopt, site.entry(ExtensionsSite::oldOnly));
    EXPECT_TRUE(fromStore->incompatible);
    // With neither a record nor a compatible release, version stays empty, while installState
    // still reports the local install.
    EXPECT_FALSE(fromStore->version);
    EXPECT_EQ(fromStore->installState, "installed");

    // The user extension exists only in this session. The website answers 404, and the error text
    // names both wget and the status.
    auto unknown = open(kHello, ExtensionRecord{.name = "Hello"});
    EXPECT_TRUE(unknown->hasError);
    EXPECT_NE(unknown->errorText.find("wget"), std::string::npos) << unknown->errorText;
    EXPECT_NE(unknown->errorText.find("404"), std::string::npos) << unknown->errorText;
}

TEST_F(DetailsPage, UninstallAndItsFailure) {
    // Opened from the store, with an entry but no record.
    auto s = open(kDock, std::nullopt, site.entry(kDock));
    EXPECT_EQ(s->installState, "installed");
    runUntilDone(s->uninstall()); // a system extension stays
    EXPECT_EQ(s->installState, "installed");
}

} // namespace
