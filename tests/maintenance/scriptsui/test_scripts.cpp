// SPDX-License-Identifier: GPL-3.0-or-later
// Custom scripts against real bash in a temporary home: the stored list, the
// New Script form's rules and the start after a theme change.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/newscript/UserIntState.hpp"
#include "maintenance/scriptsui/CustomScripts.hpp"
#include "maintenance/scriptsui/ExecuteScript.hpp"
#include "platform/FileIO.hpp"
#include "support/OutsideChange.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace torvia;
using torvia::test::TempHome;
using torvia::test::waitForOutsideChange;
using json = nlohmann::ordered_json;

namespace {

// Path of the stored data file inside the temporary home; stored() reads it back from disk.
const char* kData = ".RuoData/Torvia/data.json";

// Each test gets its own temporary home set as SystemInfo::homeDir, with "{}" in the data file and
// an empty object in AppData::DataFile, so no list carries over from another test.
class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        home.write(kData, "{}");
        AppData::DataFile = json::object();
    }
    // Clears the in-memory data again, so later tests start from an empty object.
    void TearDown() override { AppData::DataFile = json::object(); }

    // Waits for AppData::settled() before reading, so the file holds every edit made so far and
    // not an older write.
    json stored() {
        runUntilDone(AppData::settled());
        return json::parse(home.read(kData));
    }
    // A script file that is not executable yet.
    std::string script(const std::string& rel, const std::string& text) {
        home.write(rel, text);
        // Mode 0644 clears the execute bits, so a later S_IXUSR check shows whether running the
        // scripts set them.
        chmod(home.at(rel).c_str(), 0644);
        return home.at(rel);
    }
    void add(const std::string& name, const std::string& location, bool run) {
        CustomScripts::append(name, location);
        // append adds at the end, so the new entry sits at size() - 1; one toggle turns its
        // default run of true into false.
        if (!run) CustomScripts::toggle(CustomScripts::entries().size() - 1);
    }
    bool waitFor(const std::string& rel) {
        // The file must also be non-empty, because a shell redirect creates it before pwd's output
        // is written.
        return waitForOutsideChange([&] { return home.exists(rel) && !home.read(rel).empty(); });
    }

    TempHome home;
};

} // namespace

TEST_F(Scripts, ListEditsAreStoredAtOnce) {
    EXPECT_TRUE(CustomScripts::entries().empty());
    // On an empty list, toggle and remove of index 0 both return false and change nothing.
    EXPECT_FALSE(CustomScripts::toggle(0));
    EXPECT_FALSE(CustomScripts::remove(0));

    CustomScripts::append("one", "/a/one.sh");
    CustomScripts::append("two", "/a/two.sh");
    EXPECT_EQ(stored()["CUSTOMSCRIPTS"], json::parse(R"([{"name":"one","location":"/a/one.sh","run":true},
                                                          {"name":"two","location":"/a/two.sh","run":true}])"));
    // toggle returns true and flips run each time, and each flip is already in the file once
    // AppData settles.
    EXPECT_TRUE(CustomScripts::toggle(1));
    EXPECT_FALSE(stored()["CUSTOMSCRIPTS"][1]["run"].get<bool>());
    EXPECT_TRUE(CustomScripts::toggle(1));
    EXPECT_TRUE(stored()["CUSTOMSCRIPTS"][1]["run"].get<bool>());
    EXPECT_TRUE(CustomScripts::remove(0));
    EXPECT_TRUE(CustomScripts::remove(0));
    // Removing the last entry leaves an empty list, not an absent key.
    EXPECT_EQ(stored()["CUSTOMSCRIPTS"], json::array());
    EXPECT_TRUE(CustomScripts::entries().empty());

    // A hand-edited entry reads as off, without a name; switching it on works.
    AppData::DataFile["CUSTOMSCRIPTS"] = json::parse(R"([{"name":7,"run":"yes"}])");
    // A non-string name reads as "" and a non-bool run reads as off.
    EXPECT_EQ(CustomScripts::name(CustomScripts::entries()[0]), "");
    EXPECT_FALSE(CustomScripts::runs(CustomScripts::entries()[0]));
    EXPECT_TRUE(CustomScripts::toggle(0));
    EXPECT_TRUE(CustomScripts::runs(CustomScripts::entries()[0]));
}

TEST_F(Scripts, NewScriptFormRules) {
    struct Case {
        const char* name;
        const char* path;
        bool added;
        const char* storedName;
        std::string storedLocation;
    };
    // An empty name takes the path's last component, trimmed, so " spaced.sh " becomes "spaced.sh"
    // while the location keeps its spaces; a given name is stored untrimmed. "~/" and relative
    // paths are stored under the home folder.
    const Case cases[] = {
        {"", "/home/u/bin/rice.sh", true, "rice.sh", "/home/u/bin/rice.sh"},
        {"  My script ", "/x/y.sh", true, "  My script ", "/x/y.sh"},
        {"", "/x/ spaced.sh ", true, "spaced.sh", "/x/ spaced.sh "},
        {"named", "", false, "", ""},
        {"", "~/bin/t.sh", true, "t.sh", home.path() + "/bin/t.sh"},
        {"", "bin/rel.sh", true, "rel.sh", home.path() + "/bin/rel.sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts from an empty object, so the entry checked is always index 0.
        AppData::DataFile = json::object();
        UserIntState form;
        form.scriptName = c.name;
        form.txt = c.path;
        // With an empty path, addScript returns false and does not even create the key.
        EXPECT_EQ(form.addScript(), c.added);
        if (!c.added) {
            EXPECT_FALSE(AppData::DataFile.contains("CUSTOMSCRIPTS"));
            continue;
        }
        json entry = stored()["CUSTOMSCRIPTS"].at(0);
        EXPECT_EQ(entry, (json{{"name", c.storedName}, {"location", c.storedLocation}, {"run", true}}));
    }
    // A new entry goes to the end of the list.
    AppData::DataFile = json::object();
    CustomScripts::append("first", "/a.sh");
    UserIntState form;
    form.txt = "/b.sh";
    ASSERT_TRUE(form.addScript());
    // Index 1: the form's entry follows "first", and its name comes from "/b.sh".
    EXPECT_EQ(stored()["CUSTOMSCRIPTS"][1]["name"], "b.sh");
}

TEST_F(Scripts, EnabledScriptsRunInTheirOwnFolder) {
    // Each script writes its working folder to "ran" beside itself.
    const std::string odd = "my dir/it's \"$HOME\" `x`.sh";
    std::string withShebang = script(odd, "#!/bin/sh\npwd > ran\n");
    std::string noShebang = script("plain/run me.sh", "pwd > ran\n");
    std::string relative = script("rel/r.sh", "#!/bin/bash\npwd > ran\n");
    std::string off = script("off/o.sh", "#!/bin/sh\npwd > ran\n");
    add("odd", withShebang, true);
    add("plain", noShebang, true);
    // A missing file and, on the next line, a folder in place of a script: both must be skipped.
    add("missing", home.at("gone/x.sh"), true);
    add("folder", home.at("plain"), true);
    add("off", off, false);
    // A relative location runs from home/rel, as the later check of rel/ran shows.
    add("relative", "rel/r.sh", true);

    // The scripts outlive execute's task, so their output is polled with waitFor.
    runUntilDone(ExecuteScript::execute());

    ASSERT_TRUE(waitFor("my dir/ran"));
    ASSERT_TRUE(waitFor("plain/ran"));
    ASSERT_TRUE(waitFor("rel/ran"));
    // pwd's output is the script's own folder plus a newline, so each script ran with its own
    // folder as the working directory.
    EXPECT_EQ(home.read("my dir/ran"), home.at("my dir") + "\n");
    EXPECT_EQ(home.read("plain/ran"), home.at("plain") + "\n");
    EXPECT_EQ(home.read("rel/ran"), home.at("rel") + "\n");
    struct stat st {};
    ASSERT_EQ(stat(withShebang.c_str(), &st), 0);
    // The script was made with mode 0644, so running it set the owner's execute bit.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Skipped without a trace: the switched-off script was not even made
    // executable, the missing one stays in the list.
    EXPECT_FALSE(home.exists("off/ran"));
    ASSERT_EQ(stat(off.c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IXUSR);
    EXPECT_FALSE(home.exists("gone"));
    // All six entries remain, including the missing file and the folder.
    EXPECT_EQ(CustomScripts::entries().size(), 6u);
}

TEST_F(Scripts, ScriptsRunSideBySideAndNothingWaitsForThem) {
    // Both scripts hold until the test lets them go; execute returns while
    // both are still running.
    const char* body = "#!/bin/bash\necho started > started\n"
                       "while [ ! -e ../release ]; do sleep 0.05; done\necho done > done\n";
    // Each script writes "started", then polls every 0.05 s for home/release, which is ../release
    // from its own folder.
    add("a", script("a/a.sh", body), true);
    add("b", script("b/b.sh", body), true);

    // execute finishes while both scripts are still blocked: "started" exists and "done" does not.
    runUntilDone(ExecuteScript::execute());
    ASSERT_TRUE(waitFor("a/started"));
    ASSERT_TRUE(waitFor("b/started"));
    EXPECT_FALSE(home.exists("a/done"));
    EXPECT_FALSE(home.exists("b/done"));

    // Creating home/release ends both loops.
    home.write("release", "go");
    EXPECT_TRUE(waitFor("a/done"));
    EXPECT_TRUE(waitFor("b/done"));
}

TEST_F(Scripts, NothingStoredNothingRuns) {
    runUntilDone(ExecuteScript::execute());
    EXPECT_FALSE(AppData::DataFile.contains("CUSTOMSCRIPTS"));
    // bash -c receives "torvia-script" as $0, the folder as $1 and the path as $2, so the path is
    // never parsed as shell text; "/a b/$c.sh" yields the folder "/a b".
    EXPECT_EQ(
        ExecuteScript::runCommand("/a b/$c.sh"),
        (std::vector<std::string>{"bash", "-c", "cd -- \"$1\" && \"$2\"", "torvia-script", "/a b", "/a b/$c.sh"}));
}
