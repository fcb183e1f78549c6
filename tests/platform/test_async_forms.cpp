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
#include <cstdio>
#include <cstdlib>
#include <optional>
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

TEST(AsyncForms, AwaitedWhereMadeKeepsEveryArgumentAlive) { EXPECT_EQ(runUntilDone(awaitWhereMade()), 64u * 2 + 64u); }

class AsyncFormsDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sanitized) GTEST_SKIP() << "only an AddressSanitizer build sees these faults";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(AsyncFormsDeathTest, MakingATaskBeforeAwaitingItLosesItsTemporaries) {
    // The lost string is read through what is left of it: its freed buffer,
    // or, once the main loop has reused the stack slot that held it, whatever
    // lies there now: a wild pointer, or something that reads as other text
    // (no report then, but a wrong count).
    EXPECT_DEATH(
        {
            if (runUntilDone(makeThenAwait()) != longText.size()) {
                std::fputs("the task counted a lost string\n", stderr);
                std::abort();
            }
        },
        "ERROR: AddressSanitizer|the task counted a lost string");
}

TEST_F(AsyncFormsDeathTest, AnAggregateTemporaryInACoAwaitIsDestroyedTwice) {
    EXPECT_DEATH((void)runUntilDone(aggregateInAwait()), "double-free");
}

// A coroutine destroyed while it waits must never be resumed afterwards:
// not by its timer, not by a late callback, not by the end of a task it
// started. Each case destroys the waiting frame, then lets the main loop run
// past the moment it would have woken; an AddressSanitizer build reports a
// resumed (freed) frame as heap-use-after-free.
namespace {

// A coroutine the test can destroy while it is suspended.
struct Held {
    struct promise_type {
        Held get_return_object() { return Held{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

Task<void> nap(unsigned ms) { co_await sleepMs(ms); }

Held sleeping(bool* woke) {
    co_await nap(20);
    *woke = true;
}

CallbackAwaiter<int> parked(std::optional<CallbackAwaiter<int>::Completion>* slot) {
    return CallbackAwaiter<int>([slot](CallbackAwaiter<int>::Completion done) { *slot = done; });
}

Held waitingForCallback(std::optional<CallbackAwaiter<int>::Completion>* slot, bool* woke) {
    (void)co_await parked(slot);
    *woke = true;
}

Held waitingForStarted(bool* woke) {
    Started<> started(nap(20));
    co_await started;
    *woke = true;
}

// Turns the main loop until a timer of that length, set now, has fired.
void runPast(unsigned ms) {
    bool passed = false;
    g_timeout_add(
        ms,
        [](gpointer p) {
            *static_cast<bool*>(p) = true;
            return gboolean(G_SOURCE_REMOVE);
        },
        &passed);
    while (!passed) g_main_context_iteration(nullptr, TRUE);
}

} // namespace

TEST(AsyncForms, ATaskDestroyedWhileSuspendedIsNeverResumed) {
    bool woke = false;
    sleeping(&woke).handle.destroy();
    runPast(60);
    EXPECT_FALSE(woke) << "the sleep resumed a destroyed task";

    std::optional<CallbackAwaiter<int>::Completion> slot;
    Held callback = waitingForCallback(&slot, &woke);
    ASSERT_TRUE(slot.has_value());
    EXPECT_TRUE(slot->awaited());
    callback.handle.destroy();
    EXPECT_FALSE(slot->awaited());
    (*slot)(7); // the operation ends after its waiter has gone
    EXPECT_FALSE(woke) << "a late callback resumed a destroyed task";

    waitingForStarted(&woke).handle.destroy();
    runPast(60);
    EXPECT_FALSE(woke) << "a started task's end resumed a destroyed waiter";

    // Not destroyed, each wakes as before.
    Held alive = sleeping(&woke);
    runPast(60);
    EXPECT_TRUE(woke);
    alive.handle.destroy();
}
