// SPDX-License-Identifier: GPL-3.0-or-later
// The lock files that choose the root's home page.
#include "app/MyAppState.hpp"
#include "platform/FileIO.hpp"
#include "support/MainLoop.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <optional>

using namespace torvia;
using torvia::test::TempHome;
using Home = MyAppState::Home;

// load and create are the lock files' contents, nullopt meaning no file. An empty load file gives
// <home>/KX/config.zip, every '\n' in the load path is removed while '\r' stays, and a path of
// only newlines counts as none. A non-empty create file wins and is kept as written, newline
// included, while an empty one is ignored.
TEST(LockFiles, ChoiceTable) {
    struct Case {
        const char* what;
        std::optional<std::string> load, create;
        Home home;
        std::string zip; // "<home>" stands for the home folder
        std::string folder;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, Home::Splash, "", ""},
        {"empty load", "", std::nullopt, Home::ApplyConfig, "<home>/KX/config.zip", ""},
        {"load path", "/tmp/c.zip\n", std::nullopt, Home::ApplyConfig, "/tmp/c.zip", ""},
        {"load split", "/tmp/my\nconf\n.zip", std::nullopt, Home::ApplyConfig, "/tmp/myconf.zip", ""},
        {"load cr stays", "/tmp/c.zip\r\n", std::nullopt, Home::ApplyConfig, "/tmp/c.zip\r", ""},
        {"load only breaks", "\n\n", std::nullopt, Home::Splash, "", ""},
        {"both", "/tmp/c.zip", "/backups\n", Home::CreateConfig, "/tmp/c.zip", "/backups\n"},
        {"empty create", "/tmp/c.zip", "", Home::ApplyConfig, "/tmp/c.zip", ""},
        {"empty create alone", std::nullopt, "", Home::Splash, "", ""},
        {"create alone", std::nullopt, "/b", Home::CreateConfig, "", "/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome h;
        const std::string dir = "ruo/apps/Torvia/";
        if (c.load) h.write(dir + "loadconfig.lock", *c.load);
        if (c.create) h.write(dir + "createconfig.lock", *c.create);
        MyAppState st;
        int rebuilds = 0;
        st.onRebuild = [&] { ++rebuilds; };
        // Reads the lock files under the given home, not under SystemInfo::homeDir.
        st.consumeLockFiles(h.path());
        // Cleared because home() answers Loading while loading is set, as the next test shows.
        st.loading = false;
        std::string zip = c.zip;
        // "<home>" is six characters, so the rest of the expected path is appended to the real
        // home.
        if (zip.rfind("<home>", 0) == 0) zip = h.path() + zip.substr(6);
        EXPECT_EQ(st.home(), c.home);
        EXPECT_EQ(st.configZipPath, zip);
        EXPECT_EQ(st.applyConfigRequested, c.load.has_value());
        EXPECT_EQ(st.createConfigArg, c.folder);
        // onRebuild is called once for each lock file that existed, whatever it held.
        EXPECT_EQ(rebuilds, int(c.load.has_value()) + int(c.create.has_value()));
        // The lock files may be removed after consumeLockFiles returns, so the test waits for both
        // to be gone.
        EXPECT_TRUE(
            test::waitFor([&] { return !h.exists(dir + "loadconfig.lock") && !h.exists(dir + "createconfig.lock"); }));
    }
}

// A new state still shows Loading even though a create folder is set.
TEST(LockFiles, LoadingWinsUntilCleared) {
    MyAppState st;
    st.createConfigArg = "/b";
    EXPECT_EQ(st.home(), Home::Loading);
}

// A folder at the lock file's path cannot be read, so a "Cannot read" message is printed and the
// home page stays Splash.
TEST(LockFiles, UnreadableLockCountsAsAbsent) {
    TempHome h;
    // A folder of that name cannot be read as text.
    FileIO::makeDirs(h.at("ruo/apps/Torvia/loadconfig.lock"));
    MyAppState st;
    testing::internal::CaptureStdout();
    st.consumeLockFiles(h.path());
    std::string out = testing::internal::GetCapturedStdout();
    st.loading = false;
    EXPECT_EQ(st.home(), Home::Splash);
    EXPECT_FALSE(st.applyConfigRequested);
    EXPECT_NE(out.find("Cannot read"), std::string::npos) << out;
}
