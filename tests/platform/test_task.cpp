#include "platform/Async.hpp"
#include "platform/Task.hpp"
#include "platform/Worker.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace torvia;

namespace {

Task<int> answer() { co_return 42; }

Task<int> addLater(int a, int b) {
    co_await sleepMs(5);
    co_return a + b;
}

Task<int> chain() {
    int x = co_await answer();
    int y = co_await addLater(x, 1);
    co_return y;
}

Task<void> boom() {
    co_await sleepMs(1);
    throw std::runtime_error("boom");
}

} // namespace

TEST(Task, AwaitsInOrderAndReturnsValues) {
    EXPECT_EQ(runUntilDone(chain()), 43);
}

TEST(Task, FailuresTravelToTheAwaiter) {
    auto outer = []() -> Task<std::string> {
        try {
            co_await boom();
        } catch (const std::exception& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return std::string("not caught");
    };
    EXPECT_EQ(runUntilDone(outer()), "caught boom");
    EXPECT_THROW(runUntilDone(boom()), std::runtime_error);
}

TEST(Task, SpawnRunsWithoutWaitingAndPrintsEscapedFailures) {
    testing::internal::CaptureStdout();
    bool ran = false;
    auto t = [&]() -> Task<void> {
        co_await sleepMs(1);
        ran = true;
        throw std::runtime_error("lost?");
    };
    spawn(t(), "the test task");
    EXPECT_FALSE(ran); // nothing ran before the loop turned
    runUntilDone([]() -> Task<void> { co_await sleepMs(20); }());
    EXPECT_TRUE(ran);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("the test task failed: lost?"), std::string::npos);
}

TEST(Task, LivenessGuardStopsWorkForAClosedPage) {
    auto page = std::make_unique<Liveness>();
    int touched = 0;
    auto work = [&touched](Liveness::Guard g) -> Task<void> {
        co_await sleepMs(10);
        if (!g) co_return;
        ++touched;
    };
    spawn(work(page->guard()));
    page.reset(); // the page closes while its task waits
    runUntilDone([]() -> Task<void> { co_await sleepMs(30); }());
    EXPECT_EQ(touched, 0);

    Liveness alive;
    spawn(work(alive.guard()));
    runUntilDone([]() -> Task<void> { co_await sleepMs(30); }());
    EXPECT_EQ(touched, 1);
}

TEST(Worker, RunsOffTheMainThreadAndResumesOnIt) {
    const auto mainId = std::this_thread::get_id();
    auto t = [mainId]() -> Task<bool> {
        auto workerId = co_await Worker::run([](int n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(n));
            return std::this_thread::get_id();
        }, 5);
        co_return workerId != mainId && std::this_thread::get_id() == mainId;
    };
    EXPECT_TRUE(runUntilDone(t()));
}

TEST(Worker, FailuresComeBackAsExceptions) {
    auto t = []() -> Task<void> {
        co_await Worker::run([](std::string s) { throw std::runtime_error(s); }, std::string("worker failed"));
    };
    try {
        runUntilDone(t());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "worker failed");
    }
}

TEST(Started, RunsAtOnceAndIsAwaitedLater) {
    std::vector<std::string> order;
    auto step = [&order](std::string name, unsigned ms) -> Task<void> {
        order.push_back(name + " begins");
        co_await sleepMs(ms);
        order.push_back(name + " ends");
    };
    auto failing = []() -> Task<void> {
        co_await sleepMs(1);
        throw std::runtime_error("probe failed");
    };
    auto run = [&]() -> Task<void> {
        Started<> slow(step("slow", 30));
        EXPECT_EQ(order, (std::vector<std::string>{"slow begins"}));  // already under way
        co_await step("other", 1);
        co_await slow;
        Started<int> answer([]() -> Task<int> { co_return 42; }());
        EXPECT_EQ(co_await answer, 42);
        Started<> bad(failing());
        co_await sleepMs(5);
        try {
            co_await bad;  // ended before it is awaited: raises at once
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "probe failed");
        }
    };
    runUntilDone(run());
    EXPECT_EQ(order, (std::vector<std::string>{"slow begins", "other begins", "other ends", "slow ends"}));
}
