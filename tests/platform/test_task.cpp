// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/HttpDownload.hpp"
#include "platform/Task.hpp"
#include "platform/Worker.hpp"
#include "support/LoopbackServer.hpp"
#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace torvia;
using torvia::test::LoopbackReply;
using torvia::test::LoopbackServer;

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

TEST(Task, AwaitsInOrderAndReturnsValues) { EXPECT_EQ(runUntilDone(chain()), 43); }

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
        auto workerId = co_await Worker::run(
            [](int n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(n));
                return std::this_thread::get_id();
            },
            5);
        co_return workerId != mainId&& std::this_thread::get_id() == mainId;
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
        EXPECT_EQ(order, (std::vector<std::string>{"slow begins"})); // already under way
        co_await step("other", 1);
        co_await slow;
        Started<int> answer([]() -> Task<int> { co_return 42; }());
        EXPECT_EQ(co_await answer, 42);
        Started<> bad(failing());
        co_await sleepMs(5);
        try {
            co_await bad; // ended before it is awaited: raises at once
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "probe failed");
        }
    };
    runUntilDone(run());
    EXPECT_EQ(order, (std::vector<std::string>{"slow begins", "other begins", "other ends", "slow ends"}));
}

// The threads of this process now (the "Threads:" line of its status).
int liveThreads() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Threads:", 0) != 0) continue;
        const std::string n = line.substr(line.find_first_not_of(" \t", 8));
        int count = 0;
        std::from_chars(n.data(), n.data() + n.size(), count);
        return count;
    }
    return 0;
}

// A thousand jobs at once share the pool: never more running together than
// there are processors, never more threads alive than the pool's (a thread
// per job gave hundreds), and every result comes back to its own awaiter.
TEST(Worker, ManyJobsShareABoundedPool) {
    // One job first, so the pool and GLib's helper thread exist before the
    // count is taken.
    runUntilDone(Worker::run([] { return 0; }));
    const int before = liveThreads();
    std::atomic<int> running{0}, most{0}, mostThreads{0};
    auto job = [&running, &most, &mostThreads](int i) {
        int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
        const int threads = liveThreads();
        for (int seen = mostThreads.load(); threads > seen && !mostThreads.compare_exchange_weak(seen, threads);) {}
        std::this_thread::sleep_for(std::chrono::microseconds(200)); // long enough for jobs to overlap
        --running;
        return i * 2;
    };
    constexpr int jobs = 1000;
    std::vector<int> results(jobs, -1);
    int done = 0;
    auto one = [](std::function<int(int)> fn, int i, std::vector<int>* out, int* count) -> Task<void> {
        (*out)[i] = co_await Worker::run(fn, i);
        ++*count;
    };
    for (int i = 0; i < jobs; ++i) spawn(one(job, i, &results, &done));
    ASSERT_TRUE(test::waitFor([&done] { return done == jobs; }));
    for (int i = 0; i < jobs; ++i) ASSERT_EQ(results[i], i * 2) << i;
    EXPECT_LE(most.load(), static_cast<int>(Worker::poolSize()));
    EXPECT_GE(most.load(), 1);
    // GLib may keep up to two idle threads beside the pool's for reuse.
    EXPECT_LE(mostThreads.load(), before + static_cast<int>(Worker::poolSize()) + 2)
        << "threads before: " << before << ", pool: " << Worker::poolSize();
}

// A page's job still waiting for a thread when the page closes is skipped:
// the pool is kept busy, a job is queued behind it for a page that then
// closes, and that job never runs.
TEST(Worker, AClosedPagesQueuedJobIsSkipped) {
    std::atomic<bool> release{false};
    std::atomic<int> busy{0};
    int blockersDone = 0;
    auto block = [](std::atomic<bool>* go, std::atomic<int>* count) {
        ++*count;
        while (!go->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    auto blocker = [](std::function<int(std::atomic<bool>*, std::atomic<int>*)> fn, std::atomic<bool>* go,
                      std::atomic<int>* count, int* finished) -> Task<void> {
        (void)co_await Worker::run(fn, go, count);
        ++*finished;
    };
    const int threads = static_cast<int>(Worker::poolSize());
    for (int i = 0; i < threads; ++i) spawn(blocker(block, &release, &busy, &blockersDone));
    ASSERT_TRUE(test::waitFor([&] { return busy.load() == threads; }));

    auto page = std::make_unique<Liveness>();
    std::atomic<bool> ran{false};
    std::string end;
    auto queued = [](Liveness::Guard g, std::atomic<bool>* flag, std::string* out) -> Task<void> {
        try {
            co_await Worker::runUnless(
                g.cancellable(), [](std::atomic<bool>* f) { f->store(true); }, flag);
            *out = "ran";
        } catch (const Cancelled&) {
            *out = "cancelled";
        }
    };
    spawn(queued(page->guard(), &ran, &end));
    page.reset(); // the page closes while its job waits
    release = true;
    ASSERT_TRUE(test::waitFor([&] { return !end.empty() && blockersDone == threads; }));
    EXPECT_EQ(end, "cancelled");
    EXPECT_FALSE(ran.load());
}

// The page's guard carries its cancellable: revoking (or destroying) the
// Liveness cancels the work of every guard handed out before, never later.
TEST(Liveness, RevokingCancelsTheWorkOfEarlierGuards) {
    Liveness page;
    auto before = page.guard();
    EXPECT_FALSE(before.cancellable()->is_cancelled());
    page.revoke();
    EXPECT_TRUE(before.cancellable()->is_cancelled());
    auto after = page.guard();
    EXPECT_TRUE(after && !after.cancellable()->is_cancelled());
    auto closing = std::make_unique<Liveness>();
    auto last = closing->guard();
    closing.reset();
    EXPECT_TRUE(!last && last.cancellable()->is_cancelled());
}

// A page that closes ends the program it started (the process is gone, the
// run raises Cancelled) and its download (HttpError of kind Cancelled, the
// partial file removed), without waiting for either's time limit.
TEST(Liveness, AClosedPageStopsItsProgramAndItsDownload) {
    test::TempHome home;
    LoopbackServer server;
    server.on("/endless", LoopbackReply::json("x").trickle(20));

    auto page = std::make_unique<Liveness>();
    std::string programEnd, downloadEnd;
    auto program = [](Liveness::Guard g, std::string pidFile, std::string* end) -> Task<void> {
        CommandOptions options;
        options.cancellable = g.cancellable();
        std::vector<std::string> argv{"bash", "-c", "echo $$ > \"$0\"; exec sleep 600", pidFile};
        try {
            co_await CommandRunner(options).run(std::move(argv));
            *end = "finished";
        } catch (const Cancelled&) {
            *end = "cancelled";
        }
    };
    auto download = [](Liveness::Guard g, std::string url, std::string file, std::string* end) -> Task<void> {
        DownloadOptions options;
        options.cancellable = g.cancellable();
        try {
            co_await HttpDownload::toFile(url, file, nullptr, options);
            *end = "finished";
        } catch (const HttpError& e) {
            *end = e.kind == HttpError::Kind::Cancelled ? "cancelled" : e.what();
        }
    };
    const std::string pidFile = home.at("pid"), part = home.at("endless.part");
    spawn(program(page->guard(), pidFile, &programEnd));
    spawn(download(page->guard(), server.baseUrl() + "/endless", part, &downloadEnd));
    ASSERT_TRUE(test::waitFor([&] { return home.exists("pid") && home.exists("endless.part"); }));
    int pid = 0;
    const std::string pidText = home.read("pid");
    std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    ASSERT_GT(pid, 0);

    page.reset(); // the page closes
    ASSERT_TRUE(test::waitFor([&] { return !programEnd.empty() && !downloadEnd.empty(); }));
    EXPECT_EQ(programEnd, "cancelled");
    EXPECT_EQ(downloadEnd, "cancelled");
    EXPECT_TRUE(test::waitFor([pid] { return kill(pid, 0) != 0; })) << "the program still runs";
    EXPECT_FALSE(home.exists("endless.part"));

    // A command given a cancelled cancellable never starts.
    CommandOptions gone;
    gone.cancellable = Gio::Cancellable::create();
    gone.cancellable->cancel();
    std::vector<std::string> touch{"touch", home.at("started")};
    EXPECT_THROW(runUntilDone(CommandRunner(gone).run(touch)), Cancelled);
    EXPECT_FALSE(home.exists("started"));
}
