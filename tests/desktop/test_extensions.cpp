// SPDX-License-Identifier: GPL-3.0-or-later
// The extension installer: with stand-in programs, then with the real
// gnome-extensions and busctl against a stand-in GNOME Shell on the private
// session bus (run inside tests/harness/in-desktop-session.sh).
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

using namespace torvia;
using namespace torvia::test;

namespace {

using Result = ThemeManager::ExtensionResult;

const std::string kUserTheme = "user-theme@gnome-shell-extensions.gcampax.github.com";

// Turns each kind of result into text so a failed comparison shows which kind was returned: no
// value, a bool or a quoted string.
std::string describe(const Result& r) {
    if (std::holds_alternative<std::monostate>(r)) return "(no result)";
    if (auto* b = std::get_if<bool>(&r)) return *b ? "true" : "false";
    return "\"" + std::get<std::string>(r) + "\"";
}

class ExtensionStandIns : public ::testing::Test {
protected:
    void SetUp() override {
        // The gnome-extensions script logs its arguments and lists two installed UUIDs, and busctl
        // logs each argument on its own line and prints a fixed reply.
        bin.add("gnome-extensions", "echo \"$*\" >> '" + bin.at("list-calls") +
                                        "'\n"
                                        "printf '%s\\n' " +
                                        kUserTheme + " dash-to-dock@micxgx.gmail.com\n");
        bin.add("busctl", "printf '%s\\n' \"$@\" >> '" + bin.at("busctl-args") +
                              "'\n"
                              "echo 's \"successful\"'\n");
    }
    StandIns bin;
};

TEST_F(ExtensionStandIns, AnswersByTheTable) {
    struct Case {
        std::optional<std::string> uuid;
        bool check;
        Result expected;
        bool listed;   // gnome-extensions list was asked
        bool installs; // GNOME Shell was asked
    };
    // No UUID gives no result and runs nothing, while check mode answers true or false from the
    // list. A UUID wrapped in spaces and quotes still matches, but part of an installed UUID does
    // not. Installing prints busctl's raw reply.
    const Case cases[] = {
        {std::nullopt, false, Result{}, false, false},
        {std::nullopt, true, Result{}, false, false},
        {kUserTheme, true, Result{true}, true, false},
        {" '" + kUserTheme + "' ", true, Result{true}, true, false},
        {kUserTheme, false, Result{std::string("extension already installed...")}, true, false},
        // A part of an installed UUID is not that extension.
        {"user-theme@gnome-shell-extensions", true, Result{false}, true, false},
        {"dock@micxgx.gmail.com", true, Result{false}, true, false},
        {"caffeine@patapon.info", true, Result{false}, true, false},
        {"caffeine@patapon.info", false, Result{std::string("s \"successful\"")}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uuid.value_or("(none)") + (c.check ? " check" : ""));
        // The logs are removed for each case, so every read shows only that case's calls.
        FileIO::removeFile(bin.at("list-calls"));
        FileIO::removeFile(bin.at("busctl-args"));
        Result r = runUntilDone(ThemeManager::extensionInstaller(c.uuid, c.check));
        EXPECT_EQ(describe(r), describe(c.expected));
        EXPECT_EQ(bin.read("list-calls"), c.listed ? "list\n" : "");
        if (c.installs)
            EXPECT_EQ(bin.read("busctl-args"),
                      "--user\n--timeout=600\ncall\norg.gnome.Shell\n/org/gnome/Shell\norg.gnome.Shell.Extensions\n"
                      "InstallRemoteExtension\ns\ncaffeine@patapon.info\n");
        else EXPECT_EQ(bin.read("busctl-args"), "");
    }
}

TEST_F(ExtensionStandIns, TextThatIsNoUuidNeverReachesGnomeShell) {
    // Each text here is rejected before any command runs: an invalid_argument is thrown and busctl
    // is never called.
    for (const std::string bad : {"--help@x", "-x@y.z", "a b@c", "x;rm -rf ~@y", "no-at-sign", "", "@x", ".a@b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(runUntilDone(ThemeManager::extensionInstaller(bad)), std::invalid_argument);
        EXPECT_EQ(bin.read("busctl-args"), "");
    }
}

TEST(ExtensionUuid, Form) {
    for (const std::string& ok :
         {kUserTheme, std::string("dash-to-dock@micxgx.gmail.com"), std::string("Vitals@CoreCoding.com"),
          std::string("appindicatorsupport@rgcjonas.gmail.com"), std::string("a_b.c@d-e")})
        EXPECT_TRUE(ThemeManager::isExtensionUuid(ok)) << ok;
    // Rejected: empty text, a leading dash, a space, a slash, no "@", a trailing line break and
    // quotes.
    for (const std::string bad : {"", "-a@b", "a b@c", "a/b@c", "nothing", "a@b\n", "'a@b'"})
        EXPECT_FALSE(ThemeManager::isExtensionUuid(bad)) << bad;
}

TEST(ExtensionInstaller, FailingCommandsFailTheCall) {
    StandIns bin;
    // A failing list command makes even check mode throw.
    bin.add("gnome-extensions", "echo 'Failed to connect to GNOME Shell' >&2\nexit 2\n");
    EXPECT_THROW(runUntilDone(ThemeManager::extensionInstaller(kUserTheme, true)), std::exception);
    // The script is rewritten to list nothing, so the install path is reached and its failing
    // busctl is what throws.
    bin.add("gnome-extensions", "exit 0\n");
    bin.add("busctl", "echo 'Call failed: unknown extension' >&2\nexit 1\n");
    EXPECT_THROW(runUntilDone(ThemeManager::extensionInstaller("x@y.z")), std::exception);
}

// ---- Real gnome-extensions and busctl, stand-in GNOME Shell ----

class ExtensionsOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder for the record files the fake shell writes.
        gchar* d = g_dir_make_tmp("torvia-shell-XXXXXX", nullptr);
        dir = d;
        g_free(d);
    }
    void TearDown() override { FileIO::removeTree(dir); }
    std::string dir;
};

TEST_F(ExtensionsOnTheBus, InstallsThroughGnomeShellsInterface) {
    for (const std::string answer : {"successful", "cancelled"}) {
        SCOPED_TRACE(answer);
        const std::string record = dir + "/" + answer;
        // A new fake shell per answer; it is killed when the iteration ends, before the next one
        // starts.
        FakeShell shell(answer, record, {kUserTheme, "dash-to-dock@micxgx.gmail.com"});
        ASSERT_TRUE(shell.ready());
        // The real gnome-extensions lists the UUIDs served by ListExtensions.
        EXPECT_EQ(output({"gnome-extensions", "list"}), kUserTheme + "\ndash-to-dock@micxgx.gmail.com");

        EXPECT_EQ(describe(runUntilDone(ThemeManager::extensionInstaller(kUserTheme, true))), "true");
        EXPECT_EQ(describe(runUntilDone(ThemeManager::extensionInstaller("user-theme@gnome-shell", true))), "false");
        EXPECT_EQ(describe(runUntilDone(ThemeManager::extensionInstaller(kUserTheme))),
                  "\"extension already installed...\"");
        Result r = runUntilDone(ThemeManager::extensionInstaller("caffeine@patapon.info"));
        // The result is busctl's reply text, such as s "successful".
        EXPECT_EQ(describe(r), "\"s \"" + answer + "\"\"");
        // The record holds exactly one line: the check calls and the already-installed call never
        // reached InstallRemoteExtension.
        EXPECT_EQ(FileIO::exists(record) ? FileIO::readTextSync(record) : "", "caffeine@patapon.info\n");
    }
}

TEST_F(ExtensionsOnTheBus, WithoutGnomeShellTheCallFails) {
    // With no fake shell on the bus, even check mode throws.
    EXPECT_THROW(runUntilDone(ThemeManager::extensionInstaller("caffeine@patapon.info", true)), std::exception);
}

} // namespace
