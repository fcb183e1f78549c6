// SPDX-License-Identifier: GPL-3.0-or-later
// Documents from outside: refused beyond the nesting depth, read in order
// otherwise, and one kind of error for every unreadable text.
#include "platform/ExternalJson.hpp"

#include <gtest/gtest.h>

using namespace torvia;

namespace {

// nested(3) gives "[[[]]]": depth openers then depth closers, one value whose nesting depth equals
// depth.
std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(size_t(depth), open) + std::string(size_t(depth), close);
}

// nestedObjects(3) gives {"a":{"a":{"a":1}}}, one object per level around the value 1, so depth
// counts objects only.
std::string nestedObjects(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(size_t(depth), '}');
    return s;
}

} // namespace

TEST(ExternalJson, NestingDepthTable) {
    struct Case {
        std::string name, text;
        bool readable;
    };
    // The 64/65 pairs pin the limit exactly for arrays and for objects. Brackets inside a string,
    // even after an escaped quote, must not count. Depth is the deepest point reached, not a sum:
    // two siblings of nested(60) inside one array reach 61, not 120.
    const Case cases[] = {
        {"64 arrays", nested(64), true},
        {"65 arrays", nested(65), false},
        {"64 objects", nestedObjects(64), true},
        {"65 objects", nestedObjects(65), false},
        {"200 KB of open brackets", std::string(200 * 1024, '['), false},
        {"brackets inside a string", "{\"k\":\"" + std::string(500, '[') + "\"}", true},
        {"escaped quotes keep the string open", "[\"\\\"" + std::string(500, '{') + "\"]", true},
        {"siblings do not add up", "[" + nested(60) + "," + nested(60) + "]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readable) {
            EXPECT_NO_THROW(ExternalJson::parse(c.text));
        } else {
            // An unreadable case must raise ExternalJson::Error itself; any other exception type
            // escapes this catch and fails the test, and a message without "deeper than 64" fails
            // the check below.
            try {
                (void)ExternalJson::parse(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const ExternalJson::Error& e) {
                EXPECT_NE(std::string(e.what()).find("deeper than 64"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(ExternalJson, UnreadableTextsAndObjects) {
    EXPECT_THROW(ExternalJson::parse("{ not json"), ExternalJson::Error);
    EXPECT_THROW(ExternalJson::parse(""), ExternalJson::Error);
    // The second argument names the source in the message; a well-formed array is still refused
    // because it is not an object.
    try {
        (void)ExternalJson::parseObject("[1, 2]", "tv.json");
        ADD_FAILURE();
    } catch (const ExternalJson::Error& e) {
        EXPECT_STREQ(e.what(), "tv.json is not a JSON object");
    }
    try {
        (void)ExternalJson::parseObject(nested(100), "data.json");
        ADD_FAILURE();
    } catch (const ExternalJson::Error& e) {
        // rfind with position 0 checks that the message starts with the name and the depth phrase;
        // more text may follow.
        EXPECT_EQ(std::string(e.what()).rfind("data.json is nested deeper than 64", 0), 0u) << e.what();
    }
    // The order of the text is kept for an ordered document.
    auto doc = ExternalJson::parseObject<nlohmann::ordered_json>(R"({"z":1,"a":[true],"m":"x"})", "data.json");
    // parseObject is a template over the JSON type; with nlohmann::ordered_json the keys keep the
    // text's order, so the compact dump returns the input byte for byte.
    EXPECT_EQ(doc.dump(), R"({"z":1,"a":[true],"m":"x"})");
}
