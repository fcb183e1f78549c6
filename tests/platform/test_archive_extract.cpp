// SPDX-License-Identifier: GPL-3.0-or-later
// The one extractor on archives written by hand (python's zipfile and
// tarfile, raw bytes patched): what it writes, and what it refuses while it
// writes. The callers run the table of hostile archives through their own
// entry points.
#include "platform/ArchiveExtract.hpp"
#include "platform/FileIO.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/HostileArchives.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <clocale>

#include <sys/stat.h>

using namespace torvia;
using namespace torvia::test;
using nlohmann::json;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

ExtractRules zipRules(std::size_t linkDepth = 1) {
    ExtractRules r;
    r.linkDepth = linkDepth;
    return r;
}

} // namespace

TEST(ArchiveExtract, WritesFilesFoldersAndLinksBetweenSiblings) {
    TempHome t;
    makeArchive(t.at("a.zip"), json::parse(R"([
        {"name":"bckup/.icons/Papirus/22x22/places/folder.svg","data":"<svg/>"},
        {"name":"bckup/.icons/Papirus/22x22/places/user-home.svg","kind":"link","target":"folder.svg"},
        {"name":"bckup/.icons/ePapirus/22x22/places","kind":"link","target":"../../Papirus/22x22/places"},
        {"name":"bckup/.icons/ePapirus/22x22@2x","kind":"link","target":"22x22"},
        {"name":"bckup/KX/run.sh","data":"#!/bin/sh\n","mode":3565},
        {"name":"bckup/empty","kind":"dir"}])"));
    ExtractRules rules = zipRules(2);
    rules.under = "bckup";
    ExtractResult got = runUntilDone(ArchiveExtract::extract(t.at("a.zip"), t.at("out"), rules));
    EXPECT_EQ(got.entries.size(), 6u);
    EXPECT_EQ(got.bytes, 16u);
    EXPECT_EQ(modeOf(t.at("out")) & 07777, 0700u);
    EXPECT_EQ(t.read("out/bckup/.icons/ePapirus/22x22@2x/places/user-home.svg"), "<svg/>");
    EXPECT_EQ(FileIO::linkTarget(t.at("out/bckup/.icons/ePapirus/22x22/places")), "../../Papirus/22x22/places");
    // 06755 stored: no set-user-ID or set-group-ID bit, the rest kept.
    EXPECT_EQ(modeOf(t.at("out/bckup/KX/run.sh")) & 07777, 0755u);
    EXPECT_TRUE(FileIO::isDir(t.at("out/bckup/empty")));

    // The destination must be new.
    EXPECT_THROW(ArchiveExtract::extractSync(t.at("a.zip"), t.at("out"), rules), ArchiveError);
    EXPECT_TRUE(t.exists("out/bckup/KX/run.sh"));
}

TEST(ArchiveExtract, RefusesWhatLeavesItsFolder) {
    TempHome t, outside;
    struct Case {
        const char* what;
        const char* name; // ".zip" or ".tar"
        std::string spec;
        const char* why;
    } cases[] = {
        // Each link stays in on its own; through the second the first leads out.
        {"links composed", "a.zip",
         R"([{"name":"T/x","kind":"link","target":"y/../q"},{"name":"T/y","kind":"link","target":"."}])",
         "link out of its folder"},
        {"link to a sibling top folder", "a.zip",
         R"([{"name":"A/f","data":"x"},{"name":"B/l","kind":"link","target":"../A/f"}])", "link out of its folder"},
        {"top folder as a link", "a.zip", R"([{"name":"T","kind":"link","target":"."}])", "in place of a folder"},
        {"hard link to a file of its folder", "ok.tar",
         R"([{"name":"T/f","data":"x"},{"name":"T/h","kind":"hardlink","target":"T/f"}])", ""},
        {"hard link to a file not written", "a.tar", R"([{"name":"T/h","kind":"hardlink","target":"T/none"}])",
         "link out of its folder"},
        {"a file where a folder was made", "a.tar", R"([{"name":"T/d/f","data":"x"},{"name":"T/d","data":"y"}])",
         "stored twice"},
        {"tar in a zip's name", "t.tar", R"([{"name":"T/f","data":"x"}])", "not a zip archive"},
        // libarchive takes a name from an Info-ZIP Unicode Path field when
        // there is one: only the central directory's own name is written.
        {"a name the Unicode field gives", "a.zip", R"([{"name":"T/aaaa","unicode_name":"../../x","data":"x"}])",
         "not named so in the central directory"},
        {"names swapped by the Unicode field", "a.zip",
         R"([{"name":"T/x","unicode_name":"T/y","data":"1"},{"name":"T/y","unicode_name":"T/x","data":"2"}])",
         "not named so in the central directory"},
        {"a Unicode field that repeats its name", "ok.zip", R"([{"name":"T/h","unicode_name":"T/h","data":"x"}])", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = t.at(std::string(c.what).substr(0, 4) + "-" + c.name);
        makeArchive(archive, json::parse(c.spec));
        ExtractRules rules = zipRules();
        const bool tarRules = std::string(c.name).ends_with(".tar") && std::string(c.what) != "tar in a zip's name";
        if (tarRules) rules.format = ExtractRules::Format::Tar;
        const std::string into = t.at("into");
        if (!*c.why) {
            EXPECT_NO_THROW(ArchiveExtract::extractSync(archive, into, rules));
            EXPECT_EQ(t.read("into/T/h"), "x");
        } else {
            try {
                ArchiveExtract::extractSync(archive, into, rules);
                ADD_FAILURE() << "not refused";
            } catch (const ArchiveError& e) {
                EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            }
            EXPECT_FALSE(FileIO::exists(into));
        }
        FileIO::removeTree(into);
    }
}

// Names in UTF-8 are written as the central directory has them, whatever
// the locale (in "C" libarchive cannot give them).
TEST(ArchiveExtract, NamesInAnyLocale) {
    TempHome t;
    makeArchive(t.at("a.zip"), json::parse(R"([{"name":"T/é café.svg","data":"x"},{"name":"T/日本/a","data":"y"}])"));
    const std::string was = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    ExtractResult got;
    EXPECT_NO_THROW(got = ArchiveExtract::extractSync(t.at("a.zip"), t.at("out"), zipRules()));
    std::setlocale(LC_ALL, was.c_str());
    ASSERT_EQ(got.entries.size(), 2u);
    EXPECT_EQ(got.entries[0].path, "T/é café.svg");
    EXPECT_EQ(t.read("out/T/é café.svg"), "x");
    EXPECT_EQ(t.read("out/T/日本/a"), "y");
}

// A link stored by a system whose entries carry no Unix mode is a plain file
// holding the target's text, never a link.
TEST(ArchiveExtract, LinkOfAnotherSystemIsAPlainFile) {
    TempHome t;
    makeArchive(t.at("a.zip"), json::parse(R"([{"name":"T/a","kind":"link","target":"/etc","made_by":0}])"));
    (void)ArchiveExtract::extractSync(t.at("a.zip"), t.at("out"), zipRules());
    EXPECT_TRUE(FileIO::isPlainFile(t.at("out/T/a")));
    EXPECT_EQ(t.read("out/T/a"), "/etc");
}

// Caps count what is written: the total, and the ratio of each entry; a
// cap raised far enough lets the same archive through.
TEST(ArchiveExtract, CapsOnWhatIsWritten) {
    TempHome t;
    makeArchive(t.at("a.zip"), json::parse(R"([{"name":"T/a","zeros":400000},{"name":"T/b","zeros":400000}])"));
    ExtractRules rules = zipRules();
    rules.caps.maxBytes = 600000;
    EXPECT_THROW(ArchiveExtract::extractSync(t.at("a.zip"), t.at("out"), rules), ArchiveError);
    EXPECT_FALSE(t.exists("out"));
    rules.caps.maxBytes = 800000;
    rules.caps.maxRatio = 100;
    EXPECT_THROW(ArchiveExtract::extractSync(t.at("a.zip"), t.at("out"), rules), ArchiveError);
    rules.caps.maxRatio = 1000;
    EXPECT_EQ(ArchiveExtract::extractSync(t.at("a.zip"), t.at("out"), rules).bytes, 800000u);

    // A tar is counted entry by entry as it is read.
    makeArchive(t.at("m.tar"), json::parse(R"([{"name":"T/%d","kind":"many","count":11}])"));
    ExtractRules tar;
    tar.format = ExtractRules::Format::Tar;
    tar.caps.maxEntries = 10;
    EXPECT_THROW(ArchiveExtract::extractSync(t.at("m.tar"), t.at("m"), tar), ArchiveError);
    EXPECT_FALSE(t.exists("m"));
}

// The table of hostile archives on the extractor itself, from memory too.
TEST(ArchiveExtract, HostileTableFromMemory) {
    TempHome t, outside;
    const auto before = listing(outside.path());
    for (const auto& c : hostileArchives("T", outside.path())) {
        // (The callers run the 200,001 entries at the production cap.)
        if (!c.zip || std::string(c.what) == "200,001 entries") continue;
        SCOPED_TRACE(c.what);
        makeArchive(t.at("h.zip"), c.entries);
        const std::string bytes = FileIO::readTextSync(t.at("h.zip"), 64u << 20);
        try {
            ArchiveExtract::extractBytes(bytes, "h.zip", t.at("out"), zipRules());
            ADD_FAILURE() << "not refused";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        EXPECT_FALSE(t.exists("out"));
    }
    EXPECT_EQ(listing(outside.path()), before);
}
