// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SavedPageLinks.hpp"
#include "theming/packs/PThemes.hpp"
#include "ui/PageLinks.hpp"

#include "core/SystemInfo.hpp"
#include "platform/Async.hpp"
#include "platform/FileIO.hpp"
#include "theming/appearances/AppearancesLogic.hpp"

#include "CipherFixtures.hpp"
#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

using namespace torvia;
using torvia::test::opensslCtrBase64;
using torvia::test::pkcs7;
using torvia::test::SavedPageLinks;
using torvia::test::TempHome;

namespace {

// Builds a descriptor as JSON text. The "apply" value is the shell command a pack apply runs
// through bash -c. The default "true" is the shell built-in that does nothing and succeeds.
std::string descriptorText(const std::string& name, const std::string& apply = "true") {
    // ordered_json keeps the keys in insertion order, so the dumped text is the same on every
    // call. The tests later read "color"[1] back as "ffffff".
    nlohmann::ordered_json d = {{"theme_name", name},
                                {"version", 1.2},
                                {"description", "About " + name},
                                {"tags", {"dark", "flat"}},
                                {"preview", "N/A"},
                                {"color", {"112233", "ffffff"}},
                                {"apply", apply}};
    return d.dump();
}

// Records what the pack apply starts instead of starting it.
struct Recorder {
    // Each started command keeps its time so the special-pack test can check that the command
    // started no later than the wallpaper was set.
    struct Started {
        std::vector<std::string> argv;
        CommandOptions options;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Started> commands;
    std::vector<std::string> wallpapers;
    std::chrono::steady_clock::time_point wallpaperAt;
};

// The page-link hooks are plain function pointers and cannot capture, so they reach the fixture's
// Recorder through this global. SetUp points it at the fixture's recorder and TearDown sets it
// back to null.
Recorder* recorder = nullptr;

// The trailing string argument is accepted to match the hook's signature and is ignored.
void recordCommand(std::vector<std::string> argv, CommandOptions options, std::string) {
    recorder->commands.push_back({std::move(argv), std::move(options), std::chrono::steady_clock::now()});
}

Task<void> recordWallpaper(std::string path) {
    recorder->wallpapers.push_back(std::move(path));
    recorder->wallpaperAt = std::chrono::steady_clock::now();
    co_return;
}

Task<void> pause(unsigned ms) { co_await sleepMs(ms); }

// Waits on the main loop (bounded) until the file holds the text.
bool waitFor(const std::string& path, const std::string& text, int ms = 5000) {
    auto holds = [&] { return FileIO::exists(path) && FileIO::readTextSync(path) == text; };
    // Polls in 10 ms steps, running the main loop each time so detached processes and async writes
    // can finish. The default 5000 ms gives at most 500 rounds.
    for (int waited = 0; waited < ms && !holds(); waited += 10) runUntilDone(pause(10));
    return holds();
}

class PThemesTest : public ::testing::Test {
protected:
    // The pack registry is static and outlives each test, so it is cleared here and again in
    // TearDown. The current pause is saved before it is overwritten so TearDown can restore it.
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        PThemes::themeMap.clear();
        savedPause = PThemes::specialPackPauseMs;
        recorder = &rec;
        pageLinks().setWallpaper = &recordWallpaper;
        // A 50 ms pause keeps the special-pack test fast while still letting it measure at least
        // 45 ms of elapsed time.
        PThemes::specialPackPauseMs = 50;
    }
    void TearDown() override {
        PThemes::specialPackPauseMs = savedPause;
        PThemes::themeMap.clear();
        recorder = nullptr;
    }
    // Writes the descriptor PKCS#7-padded, enciphered and base64-encoded. With the default key
    // PThemes can read it back; any other key makes the file unreadable to the scan.
    void ruo(const std::string& rel, const std::string& json, const std::string& key = PThemes::descriptorKey) {
        home.write(rel, opensslCtrBase64(pkcs7(json), key));
    }
    // Returns the pack numbers in the registry's own iteration order. The tests show that order is
    // not numeric: 15 comes before 6 and 10 before 9.
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const auto& [n, d] : PThemes::themeMap) out.push_back(n);
        return out;
    }

    TempHome home;
    Recorder rec;
    SavedPageLinks savedLinks;
    unsigned savedPause = 0;
};

// Applies the pack at a position of the registry as it is now.
Task<void> applyAt(int position) {
    // The number and the descriptor come from the same position of the current registry. A
    // position past the end throws std::out_of_range.
    return PThemes::applyPack(PThemes::numberAt(position), PThemes::descriptorAt(position));
}

} // namespace

TEST_F(PThemesTest, ScanReadsPlainAndEncipheredAndSkipsWhatItCannotRead) {
    // Listing order is by name: the broken and stray entries come before
    // good packs, which must still be found.
    home.write("KX/Apack/tv.json", descriptorText("Stray folder"));
    // A leading zero makes the folder name invalid, so this pack is skipped.
    home.write("KX/UID007/tv.json", descriptorText("Leading zero"));
    home.write("KX/UID10/tv.json", "{ not json");
    // Text that is not base64 cannot be deciphered and is skipped.
    home.write("KX/UID11/tv.ruo", "@@not base64@@");
    ruo("KX/UID12/tv.ruo", descriptorText("Other key"), "vutsrqponmlkjihgfedcba9876543210");
    // A plain file whose name looks like a pack is not a folder and yields nothing.
    home.write("KX/UID13", "a plain file named like a pack");
    home.write("KX/UID15/tv.json", descriptorText("Fifteen"));
    // Valid JSON that is an array rather than an object is rejected.
    home.write("KX/UID16/tv.json", "[1, 2]");
    home.write("KX/UID3/tv.json", descriptorText("Three"));
    home.write("KX/UID5/tv.json", descriptorText("Five"));
    home.write("KX/UID6/tv.json", descriptorText("Six"));
    ruo("KX/UID7/tv.ruo", descriptorText("Seven \xE2\x98\x80"));
    // Holds both a plain and an enciphered descriptor; the plain one is read, as the "Eight plain"
    // check shows.
    home.write("KX/UID8/tv.json", descriptorText("Eight plain"));
    ruo("KX/UID8/tv.ruo", descriptorText("Eight ciphered"));
    // A pack folder with no descriptor is skipped.
    FileIO::makeDirs(home.at("KX/UID9/wallpaper"));
    home.write("KX/UIDx/tv.json", descriptorText("Not a number"));
    // A number too large to be a pack number is rejected rather than wrapped.
    home.write("KX/UID99999999999/tv.json", descriptorText("Too large"));
    // UID14 is a symlink to UID6; it does not appear in the result, so a linked folder adds no
    // entry.
    std::filesystem::create_directory_symlink(home.at("KX/UID6"), home.at("KX/UID14"));

    runUntilDone(PThemes::populatePThemes());

    // Only 15, 6, 7 and 8 survive. The order is the registry's, not numeric.
    EXPECT_EQ(numbers(), (std::vector<int>{15, 6, 7, 8}));
    EXPECT_EQ(PThemes::themeMap.at(6)["theme_name"], "Six");
    EXPECT_EQ(PThemes::themeMap.at(7)["theme_name"], "Seven \xE2\x98\x80");
    EXPECT_EQ(PThemes::themeMap.at(7)["color"][1], "ffffff");
    EXPECT_EQ(PThemes::themeMap.at(8)["theme_name"], "Eight plain");
    // Positions index into that same order: position 1 is pack 6 and position 0 is pack 15.
    EXPECT_EQ(PThemes::numberAt(1), 6);
    EXPECT_EQ(PThemes::descriptorAt(0)["theme_name"], "Fifteen");
    EXPECT_THROW(PThemes::numberAt(4), std::out_of_range);
    EXPECT_THROW(PThemes::descriptorAt(-1), std::out_of_range);
}

TEST_F(PThemesTest, ScanRebuildsTheRegistryAndFailsWithoutPackFolder) {
    home.write("KX/UID6/tv.json", descriptorText("Six"));
    home.write("KX/UID9/tv.json", descriptorText("Nine"));
    runUntilDone(PThemes::populatePThemes());
    EXPECT_EQ(numbers(), (std::vector<int>{6, 9}));
    FileIO::removeTree(home.at("KX/UID6"));
    runUntilDone(PThemes::populatePThemes());
    EXPECT_EQ(numbers(), (std::vector<int>{9}));

    // While a scan reads the descriptors, the registry shown stays whole;
    // the new one takes its place in one step at the end.
    home.write("KX/UID10/tv.json", descriptorText("Ten"));
    bool scanned = false;
    auto scan = [](bool* done) -> Task<void> {
        co_await PThemes::populatePThemes();
        *done = true;
    };
    // spawn only queues the scan, so before the loop runs the flag is still false and the old
    // registry is unchanged.
    spawn(scan(&scanned));
    EXPECT_FALSE(scanned);
    EXPECT_EQ(numbers(), (std::vector<int>{9}));
    ASSERT_TRUE(test::waitFor([&] { return scanned; }));
    EXPECT_EQ(numbers(), (std::vector<int>{10, 9}));

    FileIO::removeTree(home.at("KX"));
    // With no KX folder the scan throws FileError and still leaves the registry empty.
    EXPECT_THROW(runUntilDone(PThemes::populatePThemes()), FileError);
    EXPECT_TRUE(PThemes::themeMap.empty());
    // The Theme tab's loading step prints the failure instead.
    PThemes::themeMap[42] = nlohmann::json::object();
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(runUntilDone(AppearancesLogic::scanPacks()));
    std::string printed = testing::internal::GetCapturedStdout();
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the message.
    EXPECT_EQ(printed.rfind("Error while getting KX+ Themes\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("/KX"), std::string::npos);
    EXPECT_TRUE(PThemes::themeMap.empty());
}

TEST_F(PThemesTest, HomeFolderHoldingUidDoesNotSpoilTheScan) {
    TempHome other; // the home itself below a folder named like a pack
    // The home path itself contains a UID-named folder; only names directly under KX must be
    // parsed as packs.
    std::string uidHome = other.at("UID2/home");
    SystemInfo::homeDir = uidHome;
    FileIO::makeDirs(uidHome + "/KX/UID6");
    FileIO::writeTextSync(uidHome + "/KX/UID6/tv.json", descriptorText("Six"));
    runUntilDone(PThemes::populatePThemes());
    EXPECT_EQ(numbers(), (std::vector<int>{6}));
}

TEST(PackNumber, OnlyUidFollowedByADecimalNumber) {
    struct Case {
        const char* name;
        std::optional<int> n;
    };
    for (const Case& c : std::vector<Case>{{"UID6", 6},
                                           {"UID0", 0},
                                           {"UID123", 123},
                                           {"UID", std::nullopt},
                                           {"UID06", std::nullopt},
                                           {"UID-7", std::nullopt},
                                           {"UID+7", std::nullopt},
                                           {"UID7a", std::nullopt},
                                           {"uid7", std::nullopt},
                                           {"xUID7", std::nullopt},
                                           {"UID 7", std::nullopt},
                                           {"UID1234567890", std::nullopt}}) {
        // Only "UID" followed by decimal digits is accepted, with no sign, space, leading zero
        // (except "0" itself) or lowercase. "UID1234567890" is refused even though 1234567890 is
        // below INT_MAX.
        EXPECT_EQ(PThemes::packNumber(c.name), c.n) << c.name;
    }
}

TEST(QuietWget, RewritesOnlyTheFirstLoudWget) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    for (const Case& c : std::vector<Case>{
             {"wget -O /tmp/w.xml $URL\n", "wget -q -O /tmp/w.xml $URL\n"},
             {"#!/bin/sh\nwget \"$U\" -O out\nwget x -O y\n", "#!/bin/sh\nwget -q \"$U\" -O out\nwget x -O y\n"},
             {"wget -q -O out url", std::nullopt},
             {"wget --quiet -qO- url -O x", std::nullopt},
             {"curl -O file", std::nullopt},
             {"wget url", std::nullopt},
             {"-O first; wget later", std::nullopt},
             {"wget-O", "wget -q-O"},
             {"wget-O x -O y", "wget -q-O x -O y"},
             {"", std::nullopt}}) {
        // Inserts " -q" right after the first wget, and only if an -O follows it and no -q is
        // present. nullopt means nothing to write: "wget url" has no -O, and in "-O first; wget
        // later" the -O comes before the wget.
        EXPECT_EQ(PThemes::quietWget(c.in), c.out) << c.in;
    }
}

TEST_F(PThemesTest, ApplyRunsThePackCommandInItsFolderAndQuietsTheWeatherScript) {
    pageLinks().startCommand = &recordCommand;
    home.write("KX/UID9/tv.json", descriptorText("Nine", "./install.sh --all"));
    home.write("KX/UID9/conky/weather.sh", "#!/bin/bash\nwget -O w.xml \"$1\"\n");
    home.write("KX/UID9/weather.sh", "wget -O top.xml\n");
    ::chmod(home.at("KX/UID9/conky/weather.sh").c_str(), 0750);
    home.write("KX/UID10/tv.json", R"({"theme_name":"No command"})");
    home.write("KX/UID11/tv.json", descriptorText("Top script"));
    home.write("KX/UID11/weather.sh", "wget -O top.xml\n");
    runUntilDone(PThemes::populatePThemes());
    // In this order, position 2 is pack 9, position 1 is pack 11 and position 0 is pack 10.
    ASSERT_EQ(numbers(), (std::vector<int>{10, 11, 9}));

    runUntilDone(applyAt(2));
    ASSERT_EQ(rec.commands.size(), 1u);
    EXPECT_EQ(rec.commands[0].argv, (std::vector<std::string>{"bash", "-c", "./install.sh --all"}));
    EXPECT_EQ(rec.commands[0].options.workingDir, home.at("KX/UID9"));
    // The pack command is started without raising on failure; a failing command is exercised in
    // the real-process test.
    EXPECT_FALSE(rec.commands[0].options.raiseOnFailure);
    EXPECT_EQ(home.read("KX/UID9/conky/weather.sh"), "#!/bin/bash\nwget -q -O w.xml \"$1\"\n");
    EXPECT_EQ(home.read("KX/UID9/weather.sh"), "wget -O top.xml\n"); // the conky one is used
    struct stat st {};
    ASSERT_EQ(::stat(home.at("KX/UID9/conky/weather.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    // Pack 9 is not a special pack, so no wallpaper is set.
    EXPECT_TRUE(rec.wallpapers.empty());

    // Applying again leaves the quiet script alone.
    runUntilDone(applyAt(2));
    EXPECT_EQ(home.read("KX/UID9/conky/weather.sh"), "#!/bin/bash\nwget -q -O w.xml \"$1\"\n");

    rec.commands.clear();
    // Pack 10's descriptor has no "apply" key, so no command is started.
    runUntilDone(applyAt(0)); // no "apply": nothing started
    EXPECT_TRUE(rec.commands.empty());
    runUntilDone(applyAt(1));
    // Pack 11 has no conky/weather.sh, so its top-level script is quieted instead.
    EXPECT_EQ(home.read("KX/UID11/weather.sh"), "wget -q -O top.xml\n");
    EXPECT_THROW(runUntilDone(applyAt(3)), std::out_of_range);
}

TEST_F(PThemesTest, UnreadableWeatherScriptFailsBeforeTheCommandStarts) {
    pageLinks().startCommand = &recordCommand;
    home.write("KX/UID9/tv.json", descriptorText("Nine"));
    // A directory at the script's path exists but cannot be read. Apply throws before any command
    // is recorded.
    FileIO::makeDirs(home.at("KX/UID9/weather.sh")); // exists, cannot be read as a file
    runUntilDone(PThemes::populatePThemes());
    EXPECT_ANY_THROW(runUntilDone(applyAt(0)));
    EXPECT_TRUE(rec.commands.empty());
}

TEST_F(PThemesTest, SpecialPacksSetTheWallpaperThenCopyAfterThePause) {
    pageLinks().startCommand = &recordCommand;
    struct Case {
        int n;
        std::string picture;
        std::string theme;
    };
    for (const Case& c : std::vector<Case>{{6, "KX/UID6/w1.jpg", "Larchmoss-GTK-KX"},
                                           {7, "KX/UID7/wallpaper/w1.png", "Tidewell-Dark"},
                                           {8, "KX/UID8/wallpaper/w1.png", "Larchmoss-Mac"}}) {
        // Each case starts from an empty KX so the single pack is at position 0.
        FileIO::removeTree(home.at("KX"));
        home.write("KX/UID" + std::to_string(c.n) + "/tv.json", descriptorText("Special", "echo special"));
        runUntilDone(PThemes::populatePThemes());
        // Resets commands and timestamps from the previous case.
        rec = Recorder{};
        auto started = std::chrono::steady_clock::now();
        runUntilDone(applyAt(0));
        ASSERT_EQ(rec.commands.size(), 1u) << c.n;
        EXPECT_EQ(rec.commands[0].argv[0], "bash");
        EXPECT_EQ(rec.wallpapers, (std::vector<std::string>{home.at(c.picture)}));
        // For each special number, the GTK 4 folder of a named theme in .themes is copied into
        // .config/gtk-4.0.
        auto special = PThemes::specialPack(c.n, SystemInfo::homeDir);
        ASSERT_TRUE(special);
        EXPECT_EQ(special->copyFrom, home.at(".themes/" + c.theme + "/gtk-4.0"));
        EXPECT_EQ(special->copyTo, home.at(".config/gtk-4.0"));
        EXPECT_LE(rec.commands[0].at, rec.wallpaperAt);
        // The apply waits for specialPackPauseMs (50 here) before the copy; 45 ms leaves slack for
        // clock rounding.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(45));
    }
}

TEST_F(PThemesTest, RealCommandsRunDetachedAndAFailingPackCommandChangesNothing) {
    // Real processes; only the wallpaper (the desktop) stays recorded.
    std::string odd = "Home with 'quotes' & $(signs)";
    SystemInfo::homeDir = home.at(odd);
    std::string h = SystemInfo::homeDir;
    FileIO::makeDirs(h + "/.config");
    FileIO::makeDirs(h + "/.themes/Larchmoss-GTK-KX/gtk-4.0");
    FileIO::writeTextSync(h + "/.themes/Larchmoss-GTK-KX/gtk-4.0/gtk.css", "window {}");
    FileIO::makeDirs(h + "/KX/UID6");
    // The command leaves a marker file and then exits with status 3, so it fails after doing its
    // work.
    FileIO::writeTextSync(h + "/KX/UID6/tv.json", descriptorText("Six", "touch ran-here; exit 3"));
    runUntilDone(PThemes::populatePThemes());
    ASSERT_EQ(PThemes::themeMap.size(), 1u);

    EXPECT_NO_THROW(runUntilDone(applyAt(0)));
    EXPECT_TRUE(waitFor(h + "/KX/UID6/ran-here", ""));
    // The GTK 4 copy for pack 6 still happens even though the pack command failed.
    EXPECT_TRUE(waitFor(h + "/.config/gtk-4.0/gtk.css", "window {}"));
    runUntilDone(pause(50)); // lets both commands report back
    // The failure leaves the registry as it was, with its one pack.
    EXPECT_EQ(PThemes::themeMap.size(), 1u);
}

TEST_F(PThemesTest, DecodeDescriptorRejectsWhatIsNotAnEncipheredObject) {
    std::string good = opensslCtrBase64(pkcs7(descriptorText("Ok")), PThemes::descriptorKey);
    EXPECT_EQ(PThemes::decodeDescriptor(good)["theme_name"], "Ok");
    // A trailing newline after the base64 text is tolerated.
    EXPECT_EQ(PThemes::decodeDescriptor(good + "\n")["theme_name"], "Ok");
    // Enciphered without PKCS#7 padding, the unpadding step rejects it.
    EXPECT_ANY_THROW(PThemes::decodeDescriptor(opensslCtrBase64(descriptorText("Unpadded"), PThemes::descriptorKey)));
    // Deciphers to valid JSON, but an array is not an object.
    EXPECT_ANY_THROW(PThemes::decodeDescriptor(opensslCtrBase64(pkcs7("[\"list\"]"), PThemes::descriptorKey)));
    EXPECT_ANY_THROW(PThemes::decodeDescriptor(opensslCtrBase64(pkcs7("{oops"), PThemes::descriptorKey)));
    EXPECT_ANY_THROW(PThemes::decodeDescriptor("not*base64"));
}
