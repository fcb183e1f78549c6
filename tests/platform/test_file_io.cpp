#include "platform/FileIO.hpp"

#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

using namespace torvia;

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
    EXPECT_THROW(runUntilDone(FileIO::readText(p)), FileError);
    EXPECT_THROW(FileIO::list(home.at("missing")), FileError);
}

TEST(FileIO, PathPieces) {
    EXPECT_EQ(FileIO::parent("/home/ann/Documents"), "/home/ann");
    EXPECT_EQ(FileIO::parent("/home"), "/");
    EXPECT_EQ(FileIO::parent("/home/ann/"), "/home");
    EXPECT_EQ(FileIO::baseName("/usr/share/themes/Arc"), "Arc");
}
