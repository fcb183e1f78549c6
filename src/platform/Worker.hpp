// Background workers: run one function on a thread of the shared pool with
// copies of its inputs, then hand the result (or the failure) back on the
// main loop. The pool has one thread per processor; more jobs wait their
// turn. The function must not touch GTK or any process-wide field.
#pragma once

#include "platform/Async.hpp"

#include <tuple>
#include <type_traits>

namespace torvia {

class Worker {
public:
    template <typename Fn, typename... Args>
    static auto run(Fn fn, Args... args) -> Task<std::invoke_result_t<Fn, Args...>> {
        using R = std::invoke_result_t<Fn, Args...>;
        // The inputs are bound here, outside any coroutine frame, so the
        // thread owns its own copies.
        std::function<R()> job = [fn = std::move(fn), tup = std::make_tuple(std::move(args)...)]() mutable {
            return std::apply(fn, std::move(tup));
        };
        if constexpr (std::is_void_v<R>)
            return runVoid(std::move(job));
        else
            return runValue<R>(std::move(job));
    }

private:
    // Plain functions (not coroutines) start the thread, so no lambda
    // capture lives inside a coroutine frame.
    template <typename R>
    static CallbackAwaiter<R> startThread(std::function<R()> job) {
        return CallbackAwaiter<R>([job = std::move(job)](typename CallbackAwaiter<R>::Completion done) {
            // The Completion is handed back to the main loop untouched: it
            // is only ever used there.
            post([job, done]() {
                std::optional<R> out;
                std::exception_ptr err;
                try { out.emplace(job()); } catch (...) { err = std::current_exception(); }
                invokeOnMainLoop([done, err, out = std::move(out)]() mutable {
                    if (err) done.fail(err); else done(std::move(*out));
                });
            });
        });
    }

    // Queues a job on the shared pool.
    static void post(std::function<void()> job);

    template <typename R>
    static Task<R> runValue(std::function<R()> job) {
        co_return co_await startThread<R>(std::move(job));
    }

    static Task<void> runVoid(std::function<void()> job);

public:
    // The most jobs that run at once: the number of processors.
    static unsigned poolSize();
};

} // namespace torvia
