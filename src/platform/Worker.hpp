// SPDX-License-Identifier: GPL-3.0-or-later
// Background workers: run one function on a thread of the shared pool with
// copies of its inputs, then hand the result (or the failure) back on the
// main loop. The pool has one thread per processor; more jobs wait their
// turn. The function must not touch GTK or any process-wide field.
#pragma once

#include "platform/Async.hpp"

#include <giomm/cancellable.h>

#include <memory>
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
        if constexpr (std::is_void_v<R>) return runVoid(std::move(job));
        else return runValue<R>(std::move(job));
    }

    // The same for the work of a page: a job still waiting for a thread
    // when the cancellable is cancelled (the page closed) is skipped, and
    // the task raises Cancelled. A job already running finishes; its
    // result is dropped the same way.
    template <typename Fn, typename... Args>
    static auto runUnless(const Glib::RefPtr<Gio::Cancellable>& cancellable, Fn fn, Args... args)
        -> Task<std::invoke_result_t<Fn, Args...>> {
        using R = std::invoke_result_t<Fn, Args...>;
        std::shared_ptr<GCancellable> cancel = holdCancellable(cancellable);
        std::function<R()> job = [cancel, fn = std::move(fn), tup = std::make_tuple(std::move(args)...)]() mutable {
            throwIfCancelled(cancel.get());
            if constexpr (std::is_void_v<R>) {
                std::apply(fn, std::move(tup));
                throwIfCancelled(cancel.get());
            } else {
                R out = std::apply(fn, std::move(tup));
                throwIfCancelled(cancel.get());
                return out;
            }
        };
        if constexpr (std::is_void_v<R>) return runVoid(std::move(job));
        else return runValue<R>(std::move(job));
    }

    // The most jobs that run at once: the number of processors.
    static unsigned poolSize();
    // Bounds the heaps the threads keep; called once at start, before any
    // thread runs.
    static void limitMemory();

private:
    // A reference the worker thread may hold and drop (plain GObject
    // reference counting is thread-safe); null for none.
    static std::shared_ptr<GCancellable> holdCancellable(const Glib::RefPtr<Gio::Cancellable>& c);
    static void throwIfCancelled(GCancellable* c);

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
                try {
                    out.emplace(job());
                } catch (...) {
                    err = std::current_exception();
                }
                invokeOnMainLoop([done, err, out = std::move(out)]() mutable {
                    if (err) done.fail(err);
                    else done(std::move(*out));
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
};

} // namespace torvia
