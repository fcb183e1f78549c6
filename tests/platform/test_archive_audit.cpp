// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ArchiveAudit.hpp"

#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace torvia;
using nlohmann::json;
using Kind = ArchiveEntry::Kind;

namespace {

// Builds the JSON entry specs handed to test::makeArchive: a file with its name and data (one
// byte, "x", by default), a folder marked with kind "dir", or a link with kind "link" and its
// target.
json file(const std::string& name, const std::string& data = "x") { return {{"name", name}, {"data", data}}; }
json dir(const std::string& name) { return {{"name", name}, {"kind", "dir"}}; }
json lnk(const std::string& name, const std::string& target) {
    return {{"name", name}, {"kind", "link"}, {"target", target}};
}

} // namespace

// A tree zipped by the real zip program, links stored as links: every kind,
// size and link target comes back as stored.
TEST(ArchiveAudit, ListsWhatZipStored) {
    test::TempHome home;
    // The stored text "[Desktop Entry]\n" is 16 bytes, which is the size checked below.
    home.write("bckup/.themes/Arc/index.theme", "[Desktop Entry]\n");
    home.write("bckup/wal0/a b.png", std::string(1000, 'p'));
    // The relative target "Arc" names the sibling folder, so the link stays inside bckup and the
    // rules accept it.
    ASSERT_EQ(symlink("Arc", home.at("bckup/.themes/Arc-link").c_str()), 0);
    CommandRunner quiet(CommandOptions{.workingDir = home.path(), .echo = false});
    // zip runs in the home folder, so stored names begin with "bckup"; -y stores links as links
    // instead of following them, -r recurses, -q is quiet and -1 is the fastest compression.
    runUntilDone(quiet.run({"zip", "-r", "-y", "-q", "-1", "config.zip", "bckup"}));

    auto entries = runUntilDone(ArchiveAudit::list(home.at("config.zip")));
    // Looking entries up by path keeps the checks independent of the order in which zip stored
    // them.
    std::map<std::string, ArchiveEntry> byPath;
    for (auto& e : entries) byPath[e.path] = e;
    // Asserted first, because the lookups below use operator[], which would quietly insert an
    // empty entry for a missing path.
    ASSERT_EQ(byPath.count("bckup"), 1u);
    EXPECT_EQ(byPath["bckup"].kind, Kind::Dir);
    EXPECT_EQ(byPath["bckup/.themes/Arc"].kind, Kind::Dir);
    EXPECT_EQ(byPath["bckup/.themes/Arc/index.theme"].kind, Kind::File);
    EXPECT_EQ(byPath["bckup/.themes/Arc/index.theme"].size, 16);
    EXPECT_EQ(byPath["bckup/wal0/a b.png"].size, 1000);
    EXPECT_EQ(byPath["bckup/.themes/Arc-link"].kind, Kind::Symlink);
    EXPECT_EQ(byPath["bckup/.themes/Arc-link"].linkTarget, "Arc");
    EXPECT_FALSE(ArchiveAudit::findProblem(entries, {.under = "bckup"}));
    // check must agree with findProblem; on a refused archive it throws ArchiveError, as the table
    // below shows.
    EXPECT_NO_THROW(runUntilDone(ArchiveAudit::check(home.at("config.zip"), {.under = "bckup"})));
}

// One table of archives: what each rule refuses, and what it lets through.
TEST(ArchiveAudit, RulesTable) {
    struct Case {
        const char* what;
        json entries;
        ArchiveRules rules;
        // The case passes when the problem text contains this string, so a case needs only the
        // telling part of the message.
        const char* problem; // part of the problem text; nullptr: accepted
        // Only the fifo case overrides this, because zip keeps no special files.
        const char* format = ".zip";
    };
    // Cases given {} use the default rules, with no root folder required.
    const ArchiveRules bckup{.under = "bckup"};
    // The expectations pin down three things: "bckupx" is outside "bckup", so the root is matched
    // as a whole path step; a link that leaves and comes back in is still refused; and a link loop
    // is refused.
    const std::vector<Case> cases = {
        {"plain tree", {dir("bckup"), file("bckup/a"), dir("bckup/d"), file("bckup/d/b")}, bckup, nullptr},
        {"dot-slash names", {file("./bckup/a")}, bckup, nullptr},
        {"parent step", {file("bckup/../x")}, bckup, "\"..\" in the path"},
        {"leading parent", {file("../x")}, {}, "\"..\" in the path"},
        {"absolute", {file("/abs")}, {}, "absolute path"},
        {"top-level file", {dir("bckup"), file("data.json")}, bckup, "outside bckup"},
        {"file named as the root", {file("bckup")}, bckup, "outside bckup"},
        {"sibling with the root's prefix", {file("bckupx/a")}, bckup, "outside bckup"},
        {"backslash", {file("bckup/..\\..\\x")}, bckup, "backslash"},
        // zip keeps no special files (readers unpack them as plain files); tar does.
        {"fifo", {{{"name", "bckup/p"}, {"kind", "fifo"}}}, bckup, "special file", ".tar"},
        {"link inside", {dir("bckup/t/Arc"), lnk("bckup/t/Arc-link", "Arc")}, bckup, nullptr},
        {"link to a sibling part", {dir("bckup/KX/P"), lnk("bckup/t/P", "../KX/P")}, bckup, nullptr},
        {"link out", {lnk("bckup/t/x", "../../x")}, bckup, "link out of its folder"},
        {"absolute link", {lnk("bckup/t/Arc", "/usr/share/themes/Arc")}, bckup, "link out of its folder"},
        {"link out and back in", {lnk("bckup/a", "../bckup/b")}, bckup, "link out of its folder"},
        {"chained links", {lnk("bckup/a/up", ".."), lnk("bckup/a/x", "up/../../etc")}, bckup, "link out of its folder"},
        {"link through a link",
         {lnk("bckup/a/up", "../.."), lnk("bckup/b", "a/up/x")},
         bckup,
         "link out of its folder"},
        {"link loop", {lnk("bckup/a", "b"), lnk("bckup/b", "a")}, bckup, "link out of its folder"},
        {"write through a link", {lnk("bckup/t", "/home"), file("bckup/t/.bashrc")}, {}, "stored below the link"},
        {"write through an inside link",
         {dir("bckup/d"), lnk("bckup/l", "d"), file("bckup/l/x")},
         bckup,
         "stored below the link bckup/l"},
        {"links refused", {lnk("a", "b")}, {.allowLinks = false}, "link"},
        {"stored twice", {file("bckup/a", "1"), file("bckup/a", "2")}, bckup, "stored twice"},
        {"too large",
         {file("a", std::string(600, 'x')), file("b", std::string(600, 'x'))},
         {.maxTotalSize = 1000},
         "bytes unpacked"},
        {"too many", {file("a"), file("b"), file("c")}, {.maxEntries = 2}, "more than 2 entries"},
    };
    test::TempHome home;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives every case its own archive file, so no case reads another's leftovers.
        std::string out = home.at("case" + std::to_string(n++) + c.format);
        test::makeArchive(out, c.entries);
        auto problem = ArchiveAudit::findProblem(ArchiveAudit::listSync(out), c.rules);
        if (!c.problem) {
            // The message dereferences problem, but it is only evaluated when the expectation
            // fails, that is, when problem holds a value.
            EXPECT_FALSE(problem) << *problem;
        } else {
            // This is an ASSERT, because the next line dereferences problem.
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
            // The rules are checked both ways: the synchronous listing with findProblem, and the
            // task form through check.
            EXPECT_THROW(runUntilDone(ArchiveAudit::check(out, c.rules)), ArchiveError);
        }
    }
}

// Tar archives carry hard links and devices too; a file that is no archive
// at all, or is cut short, is an error rather than an empty listing.
TEST(ArchiveAudit, TarKindsAndUnreadableFiles) {
    test::TempHome home;
    test::makeArchive(home.at("a.tar"),
                      json::array({file("top/a"),
                                   {{"name", "top/h"}, {"kind", "hardlink"}, {"target", "top/a"}},
                                   {{"name", "top/o"}, {"kind", "hardlink"}, {"target", "/etc/passwd"}}}));
    auto entries = ArchiveAudit::listSync(home.at("a.tar"));
    ASSERT_EQ(entries.size(), 3u);
    // Positional indexing relies on the listing keeping archive order: entry 1 is top/h.
    EXPECT_EQ(entries[1].kind, Kind::Hardlink);
    EXPECT_EQ(entries[1].linkTarget, "top/a");
    auto problem = ArchiveAudit::findProblem(entries, {.under = "top"});
    ASSERT_TRUE(problem);
    // An exact match fixes the message format: path, colon, reason, then the target in
    // parentheses.
    EXPECT_EQ(*problem, "top/o: link out of its folder (/etc/passwd)");
    // With the outside link dropped the listing passes, so that link alone caused the refusal.
    entries.pop_back();
    EXPECT_FALSE(ArchiveAudit::findProblem(entries, {.under = "top"}));

    home.write("not.zip", "this is no archive\n");
    EXPECT_THROW(ArchiveAudit::listSync(home.at("not.zip")), ArchiveError);
    EXPECT_THROW(runUntilDone(ArchiveAudit::list(home.at("missing.zip"))), ArchiveError);
    // The first member's 20000 bytes run far past 4096, so the cut lands inside its data, not at a
    // clean end of the archive.
    test::makeArchive(home.at("big.tar"), json::array({file("a", std::string(20000, 'x')), file("b")}));
    std::string bytes = home.read("big.tar");
    home.write("cut.tar", bytes.substr(0, 4096));
    EXPECT_THROW(ArchiveAudit::listSync(home.at("cut.tar")), ArchiveError);
}
