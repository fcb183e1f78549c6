// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store against real files in a temporary home.
#include "core/AppData.hpp"
#include "core/Leftovers.hpp"
#include "core/SystemInfo.hpp"
#include "platform/Async.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

using namespace torvia;
using torvia::test::TempHome;

namespace {

const char* kRel = ".RuoData/Torvia/data.json";

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        AppData::DataFile = nlohmann::ordered_json::object();
    }
    // Lets the creation started without waiting finish.
    void settle() { runUntilDone(AppData::settled()); }
    TempHome home;
};

} // namespace

TEST_F(SettingsStore, NoFileGivesEmptyDocumentAndCreatesEmptyFile) {
    runUntilDone(AppData::fetchDataFile());
    EXPECT_TRUE(AppData::DataFile.empty());
    settle();
    ASSERT_TRUE(home.exists(kRel));
    EXPECT_EQ(home.read(kRel), "");
    // The first write fills it.
    AppData::DataFile["DONE"] = "TRUE";
    runUntilDone(AppData::writeDataFile());
    EXPECT_EQ(home.read(kRel), R"({"DONE":"TRUE"})");
}

TEST_F(SettingsStore, UnusableContentGivesEmptyDocument) {
    struct Case {
        const char* text;
        bool keptAside;
    };
    const Case cases[] = {
        {"", false}, {"\n", false}, {"[1,2]", true}, {"42", true}, {"{\"a\":", true}, {"\"text\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        home.write(kRel, c.text);
        FileIO::removeFile(home.at(std::string(kRel) + ".broken"));
        AppData::DataFile = nlohmann::ordered_json::object();
        runUntilDone(AppData::fetchDataFile());
        settle();
        EXPECT_TRUE(AppData::DataFile.empty());
        EXPECT_EQ(home.read(kRel), "");
        ASSERT_EQ(home.exists(std::string(kRel) + ".broken"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(home.read(std::string(kRel) + ".broken"), c.text);
        }
    }
}

TEST_F(SettingsStore, HostileFilesAreSetAsideAndEveryBrokenFileIsKept) {
    // Deep nesting (it would overflow the stack on the first copy), a FIFO
    // (it would block the start), a link to a device and a file beyond the
    // cap: each is unreadable, moved aside under a name of its own, and the
    // start goes on with defaults.
    const std::string data = home.at(kRel);
    const std::string deep = std::string(200 * 1024, '[');
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"nested", [&] { home.write(kRel, "{\"a\":" + deep); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(data.c_str(), 0644), 0); }},
        {"device", [&] { ASSERT_EQ(::symlink("/dev/zero", data.c_str()), 0); }},
        {"too large",
         [&] {
             home.write(kRel, "{");
             ASSERT_EQ(::truncate(data.c_str(), off_t(FileIO::textCap) + 1), 0);
         }},
        {"not an object", [&] { home.write(kRel, "[1]"); }},
    };
    std::vector<std::string> asideNames;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileIO::removeFile(data);
        c.make();
        AppData::DataFile = nlohmann::ordered_json::object();
        testing::internal::CaptureStdout();
        runUntilDone(AppData::fetchDataFile());
        settle();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("starting with defaults"), std::string::npos) << printed;
        EXPECT_TRUE(AppData::DataFile.empty());
        EXPECT_EQ(home.read(kRel), "");
        asideNames.push_back(std::string(kRel) + ".broken" +
                             (asideNames.empty() ? "" : "." + std::to_string(asideNames.size())));
        EXPECT_TRUE(home.exists(asideNames.back()) || std::filesystem::is_symlink(home.at(asideNames.back())));
    }
    // The first broken file is still the one that was moved aside first.
    EXPECT_EQ(home.read(asideNames[0]).substr(0, 10), "{\"a\":[[[[[");
    EXPECT_EQ(home.read(asideNames[4]), "[1]");
}

TEST_F(SettingsStore, LoadKeepsFileOrderAndWritesCompactUtf8) {
    home.write(kRel, "{ \"z\": 1,\n \"a\": {\"k\": [true, null]}, \"name\": \"Ünïcödé ✓\" }");
    runUntilDone(AppData::fetchDataFile());
    AppData::DataFile["new"] = false;
    runUntilDone(AppData::writeDataFile());
    EXPECT_EQ(home.read(kRel), R"({"z":1,"a":{"k":[true,null]},"name":"Ünïcödé ✓","new":false})");
}

TEST_F(SettingsStore, KeyRemovedAndSetAgainGoesLast) {
    home.write(kRel, R"({"a":1,"b":2,"c":3})");
    runUntilDone(AppData::fetchDataFile());
    AppData::DataFile.erase("a");
    AppData::DataFile["a"] = 9;
    runUntilDone(AppData::writeDataFile());
    EXPECT_EQ(home.read(kRel), R"({"b":2,"c":3,"a":9})");
}

TEST_F(SettingsStore, WritesTakeTurnsAndEachStoresTheDocumentAtItsStart) {
    home.write(kRel, "");
    // Three writes started without waiting, with changes between them: each
    // starts after the one before, and the last stores the final document.
    AppData::DataFile["n"] = 1;
    spawn(AppData::writeDataFile());
    AppData::DataFile["n"] = 2;
    spawn(AppData::writeDataFile());
    AppData::DataFile["n"] = 3;
    runUntilDone(AppData::writeDataFile());
    EXPECT_EQ(home.read(kRel), R"({"n":3})");
}

TEST_F(SettingsStore, NothingIsWrittenWhenTheFileIsMissing) {
    AppData::DataFile["x"] = 1;
    runUntilDone(AppData::writeDataFile());
    EXPECT_FALSE(home.exists(kRel));
}

TEST_F(SettingsStore, AfterDeleteDataNothingIsWrittenAndCloseStillCloses) {
    home.write(kRel, "{}");
    runUntilDone(AppData::fetchDataFile());
    runUntilDone(AppData::deleteData());
    EXPECT_FALSE(home.exists(kRel));
    int closed = 0;
    appWindow::setCloser([&] { ++closed; });
    AppData::DataFile["x"] = 1;
    runUntilDone(appWindow::close());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(home.exists(kRel));
    appWindow::setCloser({});
}

TEST_F(SettingsStore, CloseWritesBeforeClosing) {
    home.write(kRel, "");
    std::string seen;
    appWindow::setCloser([&] { seen = home.read(kRel); });
    AppData::DataFile["DONE"] = "TRUE";
    runUntilDone(appWindow::close());
    EXPECT_EQ(seen, R"({"DONE":"TRUE"})");
    appWindow::setCloser({});
}

TEST_F(SettingsStore, FailedWriteIsPrintedAndDocumentStays) {
    // A folder where the file should be: the write cannot replace it.
    FileIO::makeDirs(home.at(kRel) + "/inside");
    AppData::DataFile["kept"] = true;
    testing::internal::CaptureStdout();
    runUntilDone(AppData::writeDataFile());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Cannot write the settings file"), std::string::npos) << out;
    EXPECT_EQ(AppData::DataFile["kept"], true);
    EXPECT_TRUE(FileIO::isDir(home.at(kRel)));
}

TEST(SettingsReaders, DefaultsOfTheKeyTable) {
    AppData::DataFile = nlohmann::ordered_json::object();
    struct B {
        const char* key;
        bool absent;
    };
    for (B b : {B{"ANIMATE", true}, B{"AUTOPLAY", true}, B{"GNOMEUI", false}, B{"HCONTRAST", false},
                B{"MAXSIZE", false}, B{"NOTIFIMPUPDATESONLY", false}, B{"FLATPAK", false}, B{"AUTOTHEMECOLOR", false},
                B{"autoUpdateBackup", false}, B{"bgUpdateBackup", false}, B{"smallerConfig", false},
                B{"instEnabledExts", false}}) {
        SCOPED_TRACE(b.key);
        AppData::DataFile = nlohmann::ordered_json::object();
        EXPECT_EQ(AppData::boolSetting(b.key), b.absent);
        AppData::DataFile[b.key] = "yes"; // wrong type counts as absent
        EXPECT_EQ(AppData::boolSetting(b.key), b.absent);
        AppData::DataFile[b.key] = !b.absent;
        EXPECT_EQ(AppData::boolSetting(b.key), !b.absent);
    }
    AppData::DataFile = nlohmann::ordered_json::object();
    EXPECT_EQ(AppData::intSetting("maxExts"), 10);
    AppData::DataFile["maxExts"] = "12";
    EXPECT_EQ(AppData::intSetting("maxExts"), 10);
    AppData::DataFile["maxExts"] = 12.5;
    EXPECT_EQ(AppData::intSetting("maxExts"), 10);
    AppData::DataFile["maxExts"] = 3;
    EXPECT_EQ(AppData::intSetting("maxExts"), 3);
    EXPECT_EQ(AppData::textSetting("lastBackUp", "never"), "never");
    AppData::DataFile["lastBackUp"] = 5;
    EXPECT_EQ(AppData::textSetting("lastBackUp", "never"), "never");
    AppData::DataFile["lastBackUp"] = "3-2-2025 at 07:05";
    EXPECT_EQ(AppData::textSetting("lastBackUp", "never"), "3-2-2025 at 07:05");
    AppData::DataFile = nlohmann::ordered_json::object();
}

TEST(SettingsStatics, BuildValuesAndReleaseNotes) {
    EXPECT_FALSE(AppData::appVersion.empty());
    EXPECT_GE(AppData::buildNumber, 0);
    EXPECT_FALSE(AppData::releaseChannel.empty());
    EXPECT_EQ(AppData::getReleaseNotes(),
              FileIO::readTextSync(torvia::test::sourceRoot() + "/assets/release_notes.txt"));
    EXPECT_TRUE(AppData::isUpToDate);
}

namespace {

// A temporary file made from a g_mkstemp template, `ageSeconds` old.
std::string aged(std::string tmpl, int ageSeconds) {
    const int fd = g_mkstemp(tmpl.data());
    EXPECT_GE(fd, 0) << tmpl;
    EXPECT_EQ(write(fd, "{\"half", 6), 6);
    close(fd);
    const double when = double(g_get_real_time()) / 1e6 - ageSeconds;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(when);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    EXPECT_EQ(utimensat(AT_FDCWD, tmpl.c_str(), times, 0), 0);
    return tmpl;
}

// A temporary file as GLib's atomic write makes it beside `target`, left
// there by a write that never ended, `ageSeconds` old.
std::string leftover(const std::string& target, int ageSeconds) { return aged(target + ".XXXXXX", ageSeconds); }

} // namespace

// At start, the temporary files that interrupted writes left beside
// data.json, the user's stylesheets, GTK 4's stylesheet and the wallpaper
// copy go; a write still under way (a fresh file), the files themselves,
// names that only look alike and links stay.
TEST_F(SettingsStore, StaleTemporaryFilesOfInterruptedWritesGoAtStart) {
    home.write(kRel, "{}");
    home.write(".themes/Materia/gtk-3.0/gtk.css", "a{}");
    home.write(".themes/Materia/gnome-shell/gnome-shell.css", "a{}");
    home.write(".local/share/themes/Mine/gtk-4.0/gtk.css", "a{}");
    home.write(".config/gtk-4.0/gtk.css", "a{}");
    home.write(".themes/Materia/gtk-3.0/gtk.css.backup", "mine");
    home.write(".themes/Materia/gtk-3.0/notes.txt.Ab12Cd", "mine");
    const std::vector<std::string> stale = {
        leftover(home.at(kRel), 120),
        leftover(home.at(kRel), 3600),
        leftover(home.at(".themes/Materia/gtk-3.0/gtk.css"), 90),
        leftover(home.at(".themes/Materia/gnome-shell/gnome-shell.css"), 90),
        leftover(home.at(".local/share/themes/Mine/gtk-4.0/gtk.css"), 90),
        leftover(home.at(".config/gtk-4.0/gtk.css"), 90),
    };
    const std::string fresh = leftover(home.at(kRel), 5);
    std::filesystem::create_symlink(home.at(".themes/Materia/gtk-3.0/gtk.css"),
                                    home.at(".themes/Materia/gtk-3.0/gtk.css.Zz9Yy8"));
    for (const auto& s : stale) ASSERT_TRUE(FileIO::isStaleAtomicTemp(s)) << s;
    EXPECT_FALSE(FileIO::isStaleAtomicTemp(fresh));
    // The files in which an earlier version handed the photo service's key
    // to wget, left in the temporary folder by a kill during a search, go
    // too; one of a search still running and other names stay.
    const std::string tmp = home.at("tmp");
    FileIO::makeDirs(tmp);
    const std::string keyFile = aged(tmp + "/torvia-wget-XXXXXX", 120);
    ASSERT_TRUE(Leftovers::isKeyFileName(FileIO::baseName(keyFile))) << keyFile;
    const std::string searching = aged(tmp + "/torvia-wget-XXXXXX", 5);
    const std::string other = aged(tmp + "/torvia-wget-notes-XXXXXX", 120);
    std::filesystem::create_symlink(keyFile, tmp + "/torvia-wget-Lk12Ab");

    runUntilDone(Leftovers::sweep(home.path(), tmp));
    for (const auto& s : stale) EXPECT_FALSE(FileIO::exists(s)) << s;
    EXPECT_FALSE(FileIO::exists(keyFile));
    for (const std::string& keep :
         {fresh, home.at(kRel), home.at(".themes/Materia/gtk-3.0/gtk.css"),
          home.at(".themes/Materia/gtk-3.0/gtk.css.backup"), home.at(".themes/Materia/gtk-3.0/notes.txt.Ab12Cd"),
          home.at(".config/gtk-4.0/gtk.css"), searching, other})
        EXPECT_TRUE(FileIO::exists(keep)) << keep;
    EXPECT_TRUE(FileIO::isLink(home.at(".themes/Materia/gtk-3.0/gtk.css.Zz9Yy8")));
    EXPECT_TRUE(FileIO::isLink(tmp + "/torvia-wget-Lk12Ab"));
    EXPECT_EQ(home.read(kRel), "{}");
}
