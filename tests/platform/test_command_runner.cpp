// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"

#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace torvia;

TEST(CommandRunner, ArgumentsTravelAsTheyAre) {
    CommandRunner r;
    // A value with quotes, blanks and shell syntax stays one argument.
    auto out = runUntilDone(r.text({"printf", "%s|", "it's a $HOME; rm -rf /", "two"}));
    EXPECT_EQ(out, "it's a $HOME; rm -rf /|two|");
}

TEST(CommandRunner, ScriptLinesAreSplitWithShellQuotingAndRunInOrder) {
    torvia::test::TempHome home;
    CommandRunner r(CommandOptions{.workingDir = home.path()});
    auto res = runUntilDone(r.runScript("printf '%s\\n' 'a b'\n\n  echo \"c  d\" e\ntouch made"));
    EXPECT_EQ(res.out, "a b\nc  d e\n");
    EXPECT_EQ(res.lines(), (std::vector<std::string>{"a b", "c  d e"}));
    EXPECT_TRUE(home.exists("made")); // the working folder was used
    EXPECT_EQ(CommandRunner::split("gsettings set x 'it''s'"),
              (std::vector<std::string>{"gsettings", "set", "x", "its"}));
    EXPECT_THROW(CommandRunner::split("echo 'unclosed"), CommandError);
}

TEST(CommandRunner, NonZeroExitRaisesUnlessToldNot) {
    CommandRunner r;
    try {
        runUntilDone(r.run({"sh", "-c", "echo oops >&2; exit 3"}));
        FAIL();
    } catch (const CommandError& e) {
        EXPECT_EQ(e.exitStatus, 3);
        EXPECT_NE(std::string(e.what()).find("oops"), std::string::npos);
    }
    CommandRunner lax(CommandOptions{.raiseOnFailure = false});
    auto res = runUntilDone(lax.run({"sh", "-c", "echo partial; exit 4"}));
    EXPECT_EQ(res.exitStatus, 4);
    EXPECT_EQ(res.out, "partial\n");
    // A script stops at its first failing line.
    torvia::test::TempHome home;
    CommandRunner inHome(CommandOptions{.workingDir = home.path()});
    EXPECT_THROW(runUntilDone(inHome.runScript("false\ntouch after")), CommandError);
    EXPECT_FALSE(home.exists("after"));
}

TEST(CommandRunner, MissingProgramFailsWithItsName) {
    for (bool raise : {true, false}) {
        CommandRunner r(CommandOptions{.raiseOnFailure = raise});
        try {
            runUntilDone(r.run({"no-such-program-torvia", "x"}));
            FAIL();
        } catch (const CommandError& e) {
            EXPECT_EQ(e.exitStatus, -1);
            EXPECT_NE(std::string(e.what()).find("no-such-program-torvia"), std::string::npos);
        }
    }
}

TEST(CommandRunner, StandardInputIsEmptyUnlessTextIsFed) {
    CommandRunner r;
    EXPECT_EQ(runUntilDone(r.text({"cat"})), ""); // /dev/null: never waits for a prompt
    CommandRunner fed(CommandOptions{.input = std::string("secret\n")});
    EXPECT_EQ(runUntilDone(fed.text({"cat"})), "secret\n");
}

TEST(CommandRunner, EchoShowsCommandAndOutputWithSecretsMasked) {
    CommandRunner r(CommandOptions{.raiseOnFailure = false, .masked = {"hunter2"}});
    testing::internal::CaptureStdout();
    runUntilDone(r.run({"sh", "-c", "echo pass=hunter2; echo visible; exit 1", "hunter2"}));
    auto echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(echoed.find("hunter2"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("$ sh -c"), std::string::npos);
    EXPECT_NE(echoed.find("pass=********"), std::string::npos);
    EXPECT_NE(echoed.find("visible"), std::string::npos);
}

TEST(CommandRunner, TaskOutlivesTheRunnerThatMadeIt) {
    // A task made from a temporary runner and awaited later still has its
    // options (the mask here) when the command ends.
    Task<CommandResult> pending = [] {
        CommandRunner r(CommandOptions{.masked = {"hunter2"}});
        return r.run({"echo", "hunter2"});
    }();
    testing::internal::CaptureStdout();
    auto res = runUntilDone(std::move(pending));
    auto echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(res.out, "hunter2\n");
    EXPECT_EQ(echoed.find("hunter2"), std::string::npos) << echoed;
}

TEST(CommandRunner, ATimeLimitStopsAHungProgram) {
    // A program that never ends, and one whose child keeps the output open
    // after it was stopped: both end in an error soon after the limit.
    const std::vector<std::vector<std::string>> hung = {
        {"sleep", "60"},
        {"sh", "-c", "sleep 20 & sleep 60"},
    };
    for (const auto& argv : hung) {
        SCOPED_TRACE(argv.back());
        CommandRunner r(CommandOptions{.raiseOnFailure = false, .echo = false, .timeoutMs = 200});
        const gint64 start = g_get_monotonic_time();
        try {
            runUntilDone(r.run(argv));
            ADD_FAILURE() << "no error";
        } catch (const CommandError& e) {
            EXPECT_EQ(e.exitStatus, -1);
            EXPECT_NE(std::string(e.what()).find("was stopped"), std::string::npos) << e.what();
        }
        EXPECT_LT(g_get_monotonic_time() - start, 15 * G_USEC_PER_SEC);
    }
    // A program that ends in time is not touched.
    CommandRunner r(CommandOptions{.echo = false, .timeoutMs = 20000});
    EXPECT_EQ(runUntilDone(r.text({"echo", "quick"})), "quick\n");
}

TEST(CommandRunner, RemoveTreeTakesTheFolderAndNothingItLinksTo) {
    torvia::test::TempHome home;
    home.write("-r theme/gtk-3.0/gtk.css", "a");
    home.write("kept/file", "b");
    ASSERT_EQ(symlink(home.at("kept").c_str(), home.at("linked").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent-torvia", home.at("gone").c_str()), 0);
    // A relative name that begins with "-" is a path, never an option of rm.
    CommandRunner inHome(CommandOptions{.workingDir = home.path()});
    EXPECT_EQ(runUntilDone(inHome.removeTree("-r theme")).exitStatus, 0);
    EXPECT_FALSE(home.exists("-r theme"));
    // A link goes, what it points to stays; a dangling link goes too.
    runUntilDone(inHome.removeTree(home.at("linked")));
    runUntilDone(inHome.removeTree(home.at("gone")));
    EXPECT_FALSE(FileIO::isLink(home.at("linked")));
    EXPECT_FALSE(FileIO::isLink(home.at("gone")));
    EXPECT_EQ(home.read("kept/file"), "b");
    // Nothing there: nothing runs, and that is no failure.
    EXPECT_EQ(runUntilDone(inHome.removeTree(home.at("never"))).exitStatus, 0);
}

TEST(CommandRunner, OutputBeyondTheCapStopsTheProgram) {
    // A program that would print without end is stopped at the cap, whether
    // or not failures raise; what it printed up to the cap is kept.
    CommandOptions options;
    options.raiseOnFailure = false;
    options.outputCap = 1u << 20;
    options.echo = false;
    try {
        runUntilDone(CommandRunner(options).run({"cat", "/dev/zero"}));
        ADD_FAILURE() << "no failure";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.exitStatus, -1);
        EXPECT_NE(std::string(e.what()).find("printed more than 1 MB"), std::string::npos) << e.what();
    }
    // Output up to the cap, on both streams, with input fed, comes whole.
    options.input = std::string(300000, 'x');
    const CommandResult r = runUntilDone(CommandRunner(options).run({"sh", "-c", "cat; head -c 1000 /dev/zero >&2"}));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, *options.input);
    EXPECT_EQ(r.err.size(), 1000u);
}
