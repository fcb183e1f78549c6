// SPDX-License-Identifier: GPL-3.0-or-later
// Small awaitables for the GLib main loop: timers and a generic bridge from
// GLib-style callbacks to co_await.
#pragma once

#include "platform/Task.hpp"

#include <glib.h>

typedef struct _GCancellable GCancellable;

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace torvia {

// co_await sleepMs(200): resumes from a main-loop timeout. A coroutine
// destroyed while it sleeps takes the timeout with it, so it is never
// resumed afterwards.
class SleepAwaiter {
public:
    explicit SleepAwaiter(unsigned ms) : ms_(ms) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter() {
        if (source_) g_source_remove(source_);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        handle_ = h;
        source_ = g_timeout_add_full(G_PRIORITY_DEFAULT, ms_, &SleepAwaiter::fire, this, nullptr);
    }
    void await_resume() const noexcept {}
private:
    static gboolean fire(gpointer data) {
        auto* self = static_cast<SleepAwaiter*>(data);
        self->source_ = 0;
        self->handle_.resume(); // may end the frame that holds *self
        return G_SOURCE_REMOVE;
    }
    unsigned ms_;
    guint source_ = 0;
    std::coroutine_handle<> handle_;
};

inline SleepAwaiter sleepMs(unsigned ms) { return SleepAwaiter(ms); }

// Bridges an operation that reports its outcome through a callback.
// `start` receives a Completion; calling it with a value (or an exception)
// resumes the awaiting coroutine from the main loop. Only the first call
// counts, and none once the awaiting coroutine was destroyed: the outcome
// of an operation nobody waits for any more is dropped.
template <typename T>
class CallbackAwaiter {
public:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> handle;
    };
    class Completion {
    public:
        explicit Completion(std::shared_ptr<State> s) : s_(std::move(s)) {}
        void operator()(T v) const {
            if (!s_->handle) return;
            s_->value.emplace(std::move(v));
            std::exchange(s_->handle, {}).resume();
        }
        void fail(std::exception_ptr e) const {
            if (!s_->handle) return;
            s_->error = e;
            std::exchange(s_->handle, {}).resume();
        }
        // False once nobody waits for the outcome.
        bool awaited() const { return bool(s_->handle); }
    private:
        std::shared_ptr<State> s_;
    };

    explicit CallbackAwaiter(std::function<void(Completion)> start)
        : start_(std::move(start)), state_(std::make_shared<State>()) {}
    CallbackAwaiter(CallbackAwaiter&&) noexcept = default;
    CallbackAwaiter& operator=(CallbackAwaiter&&) = delete;
    ~CallbackAwaiter() {
        if (state_) state_->handle = {};
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        state_->handle = h;
        start_(Completion(state_));
    }
    T await_resume() {
        if (state_->error) std::rethrow_exception(state_->error);
        return std::move(*state_->value);
    }
private:
    std::function<void(Completion)> start_;
    std::shared_ptr<State> state_;
};

// Runs fn on the main loop at its next idle moment (from any thread).
void invokeOnMainLoop(std::function<void()> fn);

// Cancels an operation's own cancellable at the next idle moment. For the
// "cancelled" handler of a caller's cancellable: an operation cancelled
// right there may end at once, and its end disconnects from the caller's
// cancellable, which GLib does not allow (it waits for the handler to
// return: a deadlock) while that handler runs.
void cancelOnMainLoop(GCancellable* cancellable);

// A task that starts at once and runs while the caller goes on with other
// work; awaiting the Started object then gives the task's result (or raises
// its failure), at once when it has ended already. For steps that do not
// depend on each other and would otherwise wait in turn.
template <typename T = void>
class Started {
public:
    explicit Started(Task<T> task) : s_(std::make_shared<Slot>()) { spawn(fill(s_, std::move(task)), "started task"); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    // A coroutine destroyed while it waits here is not resumed when the
    // task ends.
    ~Started() { s_->waiter = {}; }
    bool await_ready() const noexcept { return s_->done; }
    void await_suspend(std::coroutine_handle<> h) { s_->waiter = h; }
    T await_resume() {
        if (s_->error) std::rethrow_exception(s_->error);
        if constexpr (!std::is_void_v<T>) return std::move(*s_->result);
    }

private:
    struct Empty {};
    struct Slot {
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<T>, Empty, T>> result;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    static Task<void> fill(std::shared_ptr<Slot> s, Task<T> task) {
        try {
            if constexpr (std::is_void_v<T>) co_await task;
            else s->result = co_await task;
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        if (auto waiter = std::exchange(s->waiter, {})) waiter.resume();
    }
    std::shared_ptr<Slot> s_;
};

} // namespace torvia
