// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppData.hpp"
#include "core/Suggestions.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using nlohmann::json;

namespace {

// The empty key means any fetch the check starts reads nothing, so latestVers stays as each test
// set it.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // No key: a fetch started by the check reads nothing.
        Suggestions::sdkKey = "";
        Suggestions::resetClient();
        AppData::DataFile = nlohmann::ordered_json::object();
        AppData::latestVers = json::object();
        AppData::isUpToDate = true;
    }
    void TearDown() override {
        Suggestions::resetClient();
        AppData::latestVers = json::object();
        AppData::DataFile = nlohmann::ordered_json::object();
        AppData::isUpToDate = true;
    }
};

} // namespace

TEST(ReleaseNumber, FromVersionText) {
    struct Case {
        const char* text;
        int number;
    };
    const Case cases[] = {
        {"1.6.3", 163}, {"1.7", 170},   {"2", 200},       {"1.6.3.1", 160},
        {"0.0.0", 0},   {"1.6.4", 164}, {"10.2.5", 1025}, {"1.6.10", 170},
    };
    for (const Case& c : cases) EXPECT_EQ(AppData::releaseNumber(c.text), c.number) << c.text;
    // Text that is not digits, has an empty part, carries a prefix or a trailing space, or is
    // empty must throw, as must a major part too large to fit.
    for (const char* bad : {"1.6.x", "", "1..3", "v1.6.3", "1.6.3 ", "abc", "x.6"})
        EXPECT_THROW(AppData::releaseNumber(bad), std::exception) << bad;
    EXPECT_THROW(AppData::releaseNumber("99999999999.0.0"), std::exception);
}

TEST(ReleaseNumber, BuiltInNumberIsThisBuildsVersion) {
    EXPECT_EQ(AppData::releaseNumber(AppData::appVersion), AppData::currentRelease);
}

TEST_F(UpdateCheck, Outcomes) {
    struct Case {
        const char* name;
        const char* doc;
        bool importantOnly;
        bool minCheck;
        bool answer;   // the check's result
        bool upToDate; // AppData::isUpToDate afterwards
    };
    // versInt takes precedence over vers: "1.6.0" with versInt 170 is newer than 163. With the
    // minimum check, leastVersInt takes precedence over minVersion: 150 is reached even though
    // "9.0.0" is not.
    const Case cases[] = {
        {"same release", R"({"publicrelease":{"vers":"1.6.3"}})", false, false, true, true},
        {"newer release", R"({"publicrelease":{"vers":"1.6.4"}})", false, false, false, false},
        {"older release", R"({"publicrelease":{"vers":"1.5.9"}})", false, false, true, true},
        {"short text", R"({"publicrelease":{"vers":"1.6"}})", false, false, true, true},
        {"versInt decides over vers", R"({"publicrelease":{"vers":"1.6.0","versInt":170}})", false, false, false,
         false},
        {"versInt up to date", R"({"publicrelease":{"vers":"9.9.9","versInt":163}})", false, false, true, true},
        {"important only, notify absent", R"({"publicrelease":{"vers":"1.7.0"}})", true, false, true, false},
        {"important only, notify false", R"({"publicrelease":{"vers":"1.7.0","notify":false}})", true, false, true,
         false},
        {"important only, notify true", R"({"publicrelease":{"vers":"1.7.0","notify":true}})", true, false, false,
         false},
        {"all releases, notify false", R"({"publicrelease":{"vers":"1.7.0","notify":false}})", false, false, false,
         false},
        {"important only, up to date", R"({"publicrelease":{"vers":"1.6.0","notify":true}})", true, false, true, true},
        {"minimum by text reached", R"({"publicrelease":{"vers":"1.9.0"},"minVersion":"1.5.0"})", false, true, true,
         true},
        {"minimum by text missed", R"({"publicrelease":{"vers":"1.9.0"},"minVersion":"1.7"})", false, true, false,
         false},
        {"minimum by integer over text",
         R"({"publicrelease":{"vers":"1.9.0","versInt":190},"minVersion":"9.0.0","leastVersInt":150})", false, true,
         true, true},
        {"minimum by integer missed",
         R"({"publicrelease":{"vers":"1.9.0","versInt":190},"minVersion":"1.0.0","leastVersInt":170})", false, true,
         false, false},
        {"minimum by integer, no minVersion", R"({"publicrelease":{"vers":"1.9.0","versInt":190},"leastVersInt":100})",
         false, true, true, true},
        {"minimum ignores important-only", R"({"publicrelease":{"vers":"1.9.0","notify":false},"minVersion":"1.7.0"})",
         true, true, false, false},
    };
    for (const Case& c : cases) {
        AppData::latestVers = json::parse(c.doc);
        AppData::DataFile = nlohmann::ordered_json::object();
        if (c.importantOnly) AppData::DataFile["NOTIFIMPUPDATESONLY"] = true;
        AppData::isUpToDate = !c.upToDate; // shows that the check overwrites it
        EXPECT_EQ(runUntilDone(AppData::isLatestUpdate(c.minCheck)), c.answer) << c.name;
        EXPECT_EQ(AppData::isUpToDate, c.upToDate) << c.name;
    }
}

// Each incomplete document must throw both with isUpToDate true and with it false, and must leave
// the value unchanged. versionNumFetch must throw on it too.
TEST_F(UpdateCheck, RaisesOnIncompleteDocument) {
    struct Case {
        const char* name;
        const char* doc;
        bool minCheck;
    };
    const Case cases[] = {
        {"empty", "{}", false},
        {"no publicrelease", R"({"minVersion":"1.0.0"})", false},
        {"publicrelease not an object", R"({"publicrelease":"1.7.0"})", false},
        {"no vers", R"({"publicrelease":{"versInt":170}})", false},
        {"vers not a text", R"({"publicrelease":{"vers":170}})", false},
        {"vers part not a number", R"({"publicrelease":{"vers":"1.6.x"}})", false},
        {"versInt not an integer", R"({"publicrelease":{"vers":"1.7.0","versInt":"170"}})", false},
        {"versInt a fraction", R"({"publicrelease":{"vers":"1.7.0","versInt":170.5}})", false},
        {"versInt null", R"({"publicrelease":{"vers":"1.7.0","versInt":null}})", false},
        {"minimum, no minVersion", R"({"publicrelease":{"vers":"1.7.0"}})", true},
        {"minimum, minVersion not a text", R"({"publicrelease":{"vers":"1.7.0"},"minVersion":150})", true},
        {"minimum, no leastVersInt", R"({"publicrelease":{"vers":"1.7.0","versInt":170},"minVersion":"1.0.0"})", true},
        {"minimum, leastVersInt a text", R"({"publicrelease":{"vers":"1.7.0","versInt":170},"leastVersInt":"150"})",
         true},
    };
    for (const Case& c : cases) {
        AppData::latestVers = json::parse(c.doc);
        for (bool before : {true, false}) {
            AppData::isUpToDate = before;
            EXPECT_THROW(runUntilDone(AppData::isLatestUpdate(c.minCheck)), std::exception) << c.name;
            EXPECT_EQ(AppData::isUpToDate, before) << c.name << ": kept";
        }
        EXPECT_THROW(AppData::versionNumFetch(c.minCheck), std::exception) << c.name;
    }
}

// Without versInt both numbers come from the text, "1.8.2" giving 182 and "1.4" giving 140. With
// versInt 205 and leastVersInt 120 those integers are returned as they are.
TEST_F(UpdateCheck, VersionNumber) {
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.8.2"},"minVersion":"1.4"})");
    EXPECT_EQ(AppData::versionNumFetch(false), 182);
    EXPECT_EQ(AppData::versionNumFetch(true), 140);
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.8.2","versInt":205},"leastVersInt":120})");
    EXPECT_EQ(AppData::versionNumFetch(false), 205);
    EXPECT_EQ(AppData::versionNumFetch(true), 120);
}

// latestVers is empty, so the check starts a fetch. With no key that fetch brings nothing, and the
// check throws while keeping isUpToDate false.
TEST_F(UpdateCheck, EmptyDocumentWithoutServiceRaises) {
    testing::internal::CaptureStdout();
    AppData::isUpToDate = false;
    EXPECT_THROW(runUntilDone(AppData::isLatestUpdate()), std::exception);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(AppData::isUpToDate);
    EXPECT_TRUE(AppData::latestVers.empty());
    // The fetch it started printed why nothing came.
    EXPECT_NE(printed.find("Remote settings"), std::string::npos) << printed;
}
