// SPDX-License-Identifier: GPL-3.0-or-later
// Install on the details page: the real gnome-extensions and busctl against
// the stand-in for GNOME Shell's extension interface on a private session
// bus (the real Shell would download from the real website), with a
// loopback extensions website. Run inside tests/harness/in-desktop-session.sh.
#include "core/GnomeCmd.hpp"
#include "core/SystemInfo.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "stores/extensions/ExtensionInfoPageState.hpp"
#include "stores/extensions/ExtensionsSite.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using namespace torvia::test;

namespace {

TEST(DetailsInstall, AnswersOfGnomeShell) {
    TempHome home;
    ExtensionsSite site;
    const std::string uuid = ExtensionsSite::dashToDock;
    struct Case {
        std::string answer;
        std::string after;
    };
    const Case cases[] = {{"successful", "installed"}, {"cancelled", "notinstalled"}, {"error", "notinstalled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string record = home.at(c.answer + ".record");
        FakeShell shell(c.answer, record, {ExtensionsSite::userThemes});
        ASSERT_TRUE(shell.ready());
        ExtensionInfoPageState s({.uuid = uuid,
                                  .storeEntry = site.entry(uuid),
                                  .website = ExtensionsWebsite(site.baseUrl()),
                                  .workingDir = home.path()});
        runUntilDone(s.fetchMapFromList());
        ASSERT_FALSE(s.hasError) << s.errorText;
        EXPECT_EQ(s.installState, "notinstalled");
        EXPECT_EQ(s.name, "Dash to Dock");
        EXPECT_EQ(s.version, "75");
        // Opened from the store, nothing is downloaded.
        EXPECT_EQ(site.hits("/extension-info/"), 0);

        std::vector<std::optional<std::string>> seen;
        s.onChange = [&] { seen.push_back(s.installState); };
        runUntilDone(s.install());
        EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, c.after}));
        EXPECT_EQ(FileIO::exists(record) ? FileIO::readTextSync(record) : "", uuid + "\n");
    }
}

TEST(DetailsInstall, VersionKeysAndListing) {
    const std::pair<std::string, std::string> keys[] = {
        {"GNOME Shell 43.9\n", "43"}, {"GNOME Shell 46.2", "46"}, {"GNOME Shell 3.38.4\n", "3.38"}};
    for (const auto& [answer, key] : keys) EXPECT_EQ(ExtensionInfoPageState::versionKey(answer), key);
    EXPECT_THROW(ExtensionInfoPageState::versionKey("GNOME Shell 43"), std::exception);
    // A UUID counts as listed only as a whole line, not inside a longer one.
    const std::string list = "user-theme@gnome-shell-extensions.gcampax.github.com\ndash-to-dock@micxgx.gmail.com\n";
    EXPECT_TRUE(GnomeCmd::listsExtension(list, "dash-to-dock@micxgx.gmail.com"));
    EXPECT_FALSE(GnomeCmd::listsExtension(list, "user-theme@gnome-shell-extensions"));
    EXPECT_FALSE(GnomeCmd::listsExtension(list, "dock@micxgx.gmail.com"));
}

TEST(DetailsInstall, InfoOutputs) {
    struct Case {
        std::string text;
        ExtensionRecord r;
    };
    const Case cases[] = {
        {"a@b\n  Name: Dash to Dock\n  Description: A dock\n  State: ENABLED\n  Version: 75",
         {"Dash to Dock", "A dock", true, "75"}},
        {"a@b\n  Name: X\n  State: ACTIVE\n", {"X", "N/A", true, "N/A"}},
        {"a@b\n  State: active\n", {"N/A", "N/A", false, "N/A"}},
        {"a@b\n  Description: one\ntwo\n  State: INACTIVE\n", {"N/A", "one", false, "N/A"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const ExtensionRecord r = ExtensionUiState::getMap(c.text);
        EXPECT_EQ(r.name, c.r.name) << c.text;
        EXPECT_EQ(r.desc, c.r.desc) << c.text;
        EXPECT_EQ(r.enable, c.r.enable) << c.text;
        EXPECT_EQ(r.vers, c.r.vers) << c.text;
    }
    // Blocks of "list --details": a description that runs over lines, with
    // an empty line and a UUID-like line of its own, stays in its block.
    const std::string details = "a@b\n  Name: A\n  Description: x\n\nc@d\n  State: ENABLED\n\n"
                                "c@d\n  Name: C\n  State: INITIALIZED\n\n"
                                "--bad\n  Name: Bad\n  State: ERROR\n\n"
                                "e@f\n  Name: E\n  State: ACTIVE\n";
    const std::vector<std::pair<std::string, std::string>> blocks = {
        {"a@b", "a@b\n  Name: A\n  Description: x\n\nc@d\n  State: ENABLED\n\n"},
        {"c@d", "c@d\n  Name: C\n  State: INITIALIZED\n\n"},
        {"e@f", "e@f\n  Name: E\n  State: ACTIVE\n"},
    };
    EXPECT_EQ(ExtensionUiState::splitDetails(details), blocks);
    EXPECT_TRUE(ExtensionUiState::splitDetails("").empty());
}

} // namespace
