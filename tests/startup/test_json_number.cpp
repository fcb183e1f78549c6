// SPDX-License-Identifier: GPL-3.0-or-later
// Integers from outside JSON: every number an integer type holds reads as
// itself, anything else (not finite, out of range, no number) as none.
#include "core/JsonNumber.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace torvia;
using Json = nlohmann::json;

namespace {

// Held as long long so that kIntMax + 1 and kIntMin - 1 can be computed without int overflow.
constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kLongMax = std::numeric_limits<long long>::max();
constexpr long long kLongMin = std::numeric_limits<long long>::min();

// The expected result for int and for long long; nullopt means the value is refused.
struct Case {
    std::string what;
    Json value;
    std::optional<int> asInt;
    std::optional<long long> asLong;
};

} // namespace

TEST(JsonNumber, ReadsWhatTheTypeHoldsAndNothingElse) {
    // Floating values are cut towards zero: -7.9 gives -7, 2147483647.9 gives int's largest and
    // -2147483648.5 gives int's smallest. 2^63 as a double is one past long long's largest and is
    // refused, while -2^63 is exactly long long's smallest and is kept. Unsigned values above long
    // long's largest are refused.
    const std::vector<Case> cases = {
        {"zero", 0, 0, 0},
        {"a small count", 42, 42, 42},
        {"int's largest", kIntMax, int(kIntMax), kIntMax},
        {"int's smallest", kIntMin, int(kIntMin), kIntMin},
        {"one past int's largest", kIntMax + 1, std::nullopt, kIntMax + 1},
        {"one past int's smallest", kIntMin - 1, std::nullopt, kIntMin - 1},
        {"long long's largest", kLongMax, std::nullopt, kLongMax},
        {"long long's smallest", kLongMin, std::nullopt, kLongMin},
        {"unsigned past long long", std::numeric_limits<std::uint64_t>::max(), std::nullopt, std::nullopt},
        {"unsigned just past long long", std::uint64_t(kLongMax) + 1, std::nullopt, std::nullopt},
        {"a float count", 12.0, 12, 12},
        {"a fraction, towards zero", -7.9, -7, -7},
        {"just under int's largest plus one", 2147483647.9, int(kIntMax), kIntMax},
        {"int's largest plus one as a float", 2147483648.0, std::nullopt, 2147483648LL},
        {"int's smallest as a float", -2147483648.5, int(kIntMin), kIntMin},
        {"2^63 as a float", 9223372036854775808.0, std::nullopt, std::nullopt},
        {"-2^63 as a float", -9223372036854775808.0, std::nullopt, kLongMin},
        {"1e300", 1e300, std::nullopt, std::nullopt},
        {"-1e300", -1e300, std::nullopt, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {"minus infinity", -std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {"NaN", std::nan(""), std::nullopt, std::nullopt},
        {"a text", "12", std::nullopt, std::nullopt},
        {"true", true, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt},
        {"an object", Json::object(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JsonNumber::integer<int>(c.value), c.asInt);
        EXPECT_EQ(JsonNumber::integer<long long>(c.value), c.asLong);
        // integerOr gives the fallback wherever integer gives none; no case expects -1, so the
        // fallback cannot be mistaken for a value read.
        EXPECT_EQ(JsonNumber::integerOr<long long>(c.value, -1), c.asLong.value_or(-1));
    }
    // As parsed from outside.
    EXPECT_EQ(JsonNumber::integer<long long>(Json::parse("1e300")), std::nullopt);
    // nlohmann stores this parsed number as unsigned, and it is one past any long long, so it is
    // refused.
    EXPECT_EQ(JsonNumber::integer<long long>(Json::parse("18446744073709551615")), std::nullopt);
    // The same template also takes ordered_json, and long long's smallest, parsed as text, reads
    // exactly.
    EXPECT_EQ(JsonNumber::integer<long long>(nlohmann::ordered_json::parse("-9223372036854775808")), kLongMin);
}
