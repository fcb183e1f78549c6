// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways of awaiting a task, and what GCC 12 does with the temporaries
// of each (the rules at the top of platform/Task.hpp). The forms the rules
// forbid are run in death tests, which only an AddressSanitizer build can
// judge (tools/check-sanitizers.sh builds one); elsewhere they are skipped.
#include "platform/Async.hpp"
#include "platform/Task.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace torvia;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// A request as the pages pass them: an aggregate that owns heap memory.
struct Request {
    std::string path;
};

// Each suspends before reading its argument, as every real operation does.
Task<size_t> countA(const std::string& text) {
    co_await sleepMs(1);
    co_return size_t(std::count(text.begin(), text.end(), 'a'));
}
Task<size_t> countInRequest(Request request) {
    co_await sleepMs(1);
    co_return size_t(std::count(request.path.begin(), request.path.end(), 'a'));
}

const std::string longText(64, 'a'); // beyond the small-string buffer

// The rules' form: awaited where it is made; aggregates and lambdas named
// before the co_await.
Task<size_t> awaitWhereMade() {
    size_t n = co_await countA(std::string(longText));
    Request request{longText};
    n += co_await countInRequest(request);
    auto count = [copy = longText]() -> size_t { return copy.size(); };
    n += count();
    co_return n;
}

// Made first, awaited later: the temporary argument is gone by then.
Task<size_t> makeThenAwait() {
    Task<size_t> counting = countA(std::string(longText));
    co_return co_await counting;
}

// An aggregate temporary inside the co_await expression.
Task<size_t> aggregateInAwait() { co_return co_await countInRequest(Request{longText}); }

} // namespace

TEST(AsyncForms, AwaitedWhereMadeKeepsEveryArgumentAlive) {
    EXPECT_EQ(runUntilDone(awaitWhereMade()), 64u * 2 + 64u);
}

class AsyncFormsDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sanitized) GTEST_SKIP() << "only an AddressSanitizer build sees these faults";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(AsyncFormsDeathTest, MakingATaskBeforeAwaitingItLosesItsTemporaries) {
    EXPECT_DEATH((void)runUntilDone(makeThenAwait()), "heap-use-after-free");
}

TEST_F(AsyncFormsDeathTest, AnAggregateTemporaryInACoAwaitIsDestroyedTwice) {
    EXPECT_DEATH((void)runUntilDone(aggregateInAwait()), "double-free");
}
