// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.hpp"

#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace torvia;

// createEmpty works under folders a/b that the test never makes itself. A long text followed by a
// shorter one checks that a write replaces the whole file instead of overwriting its start, and
// list finding one entry shows no temporary is left beside it.
TEST(FileIO, WritesReplaceWholeFilesAndLeaveNoTemporaries) {
    torvia::test::TempHome home;
    auto p = home.at("a/b/c.txt");
    runUntilDone(FileIO::createEmpty(p));
    EXPECT_EQ(FileIO::readTextSync(p), "");
    runUntilDone(FileIO::writeText(p, "first, longer text"));
    runUntilDone(FileIO::writeText(p, "second"));
    EXPECT_EQ(runUntilDone(FileIO::readText(p)), "second");
    auto entries = FileIO::list(home.at("a/b"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "c.txt");
    runUntilDone(FileIO::remove(p));
    EXPECT_FALSE(FileIO::exists(p));
    // Reading a removed file and listing a missing folder both raise FileError.
    EXPECT_THROW(runUntilDone(FileIO::readText(p)), FileError);
    EXPECT_THROW(FileIO::list(home.at("missing")), FileError);
}

TEST(FileIO, PathPieces) {
    // parent drops the last component, ignoring a trailing slash; the parent of a top-level folder
    // is "/".
    EXPECT_EQ(FileIO::parent("/home/ann/Documents"), "/home/ann");
    EXPECT_EQ(FileIO::parent("/home"), "/");
    EXPECT_EQ(FileIO::parent("/home/ann/"), "/home");
    EXPECT_EQ(FileIO::baseName("/usr/share/themes/Arc"), "Arc");
}

namespace {

// What a read of the path gives: "ok:<text>" or the error.
std::string readOutcome(const std::string& path, std::size_t cap) {
    // Success and FileError become one string, so each case compares against a single expected
    // text.
    try {
        return "ok:" + runUntilDone(FileIO::readText(path, cap));
    } catch (const FileError& e) {
        return e.what();
    }
}

} // namespace

TEST(FileIO, ReadsOnlyRegularFilesUnderTheirCap) {
    torvia::test::TempHome home;
    home.write("small.css", "0123456789");
    // The fifo has no writer, so a plain open for reading would block for ever; the test ends only
    // if its kind is refused without waiting on it.
    ASSERT_EQ(::mkfifo(home.at("fifo.css").c_str(), 0644), 0); // nobody ever writes it
    ASSERT_EQ(::symlink("/dev/zero", home.at("zero.css").c_str()), 0);
    ASSERT_EQ(::symlink(home.at("small.css").c_str(), home.at("link.css").c_str()), 0);
    // 200 MB that take no room on disk.
    home.write("huge.css", "");
    // truncate makes a sparse 200 MB file, so the size check is reached without writing 200 MB.
    ASSERT_EQ(::truncate(home.at("huge.css").c_str(), 200l << 20), 0);
    FileIO::makeDirs(home.at("folder.css"));

    struct Case {
        const char* name;
        std::size_t cap;
        std::string want;
    };
    // Links are followed: the link to small.css reads, the one to /dev/zero is refused as not a
    // regular file. A cap of 9 refuses a 10-byte file while 10 passes, so the cap is an inclusive
    // maximum; textCap is reported as 16 MB.
    const Case cases[] = {
        {"small.css", 10, "ok:0123456789"},
        {"link.css", 10, "ok:0123456789"}, // a link to a regular file is read
        {"small.css", 9, "Not reading " + home.at("small.css") + ": larger than 9 bytes"},
        {"huge.css", FileIO::textCap, "Not reading " + home.at("huge.css") + ": larger than 16 MB"},
        {"fifo.css", FileIO::textCap, "Not reading " + home.at("fifo.css") + ": not a regular file"},
        {"zero.css", FileIO::pictureCap, "Not reading " + home.at("zero.css") + ": not a regular file"},
        {"folder.css", FileIO::textCap, "Not reading " + home.at("folder.css") + ": not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readOutcome(home.at(c.name), c.cap), c.want);
    }
    EXPECT_NE(readOutcome(home.at("missing.css"), 10).find("No such file"), std::string::npos);
    // The synchronous read and requireRegularFile apply the same refusals, and a link to a regular
    // file within its cap passes.
    EXPECT_THROW(FileIO::readTextSync(home.at("fifo.css")), FileError);
    EXPECT_THROW(FileIO::requireRegularFile(home.at("zero.css"), FileIO::pictureCap), FileError);
    EXPECT_NO_THROW(FileIO::requireRegularFile(home.at("link.css"), 10));
}
