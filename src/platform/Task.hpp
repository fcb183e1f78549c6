// SPDX-License-Identifier: GPL-3.0-or-later
//
// Coroutines on the GLib main loop.
//
// A Task<T> is lazy: nothing runs until it is awaited (co_await) or handed to
// spawn(). Every awaitable in the platform layer resumes its coroutine from a
// GLib callback, so code after a co_await always runs on the main loop thread.
//
// The rules (tests/platform/test_async_forms.cpp shows each fault under
// AddressSanitizer; tools/check-sanitizers.sh runs them there):
//
// 1. Await a task where it is made: `co_await f(args)`. Never make a task
//    first and await it in a later statement: the arguments' temporaries
//    (a string bound to a `const std::string&`, a lambda) die at the end of
//    the statement that made the task, before its body has run. To run two
//    things at once, start one at once with spawn() into a slot the other
//    side awaits later (its inputs by value, rule 3).
// 2. No aggregate temporary and no lambda with captures inside a co_await
//    expression: GCC 12 destroys them twice (`co_await f(Request{...})`,
//    `co_await f([x] {...})` are double frees). Name them in a statement of
//    their own first: `Request r{...}; co_await f(r);`. Temporaries made by a
//    constructor (`std::string(...)`, `CommandRunner()`) are fine.
// 3. A coroutine takes its inputs by value, so a task started with spawn()
//    owns everything it reads. A coroutine lambda with captures is started
//    only from a place that outlives it (a stored std::function); prefer a
//    plain function taking its inputs as parameters, and build callbacks in
//    plain (non-coroutine) functions, so no capture lives in a frame.
// 4. "Started without waiting" is spawn(task, label): a failure that escapes
//    is printed with the label (Cancelled is not a failure: it is dropped).
//    Anything else that starts a task awaits it.
// 5. A page's task holds a Liveness::Guard of the page's state object and
//    checks it after every co_await; once the page is gone it stops
//    quietly (src/ui/README.md). The requests and commands it starts carry
//    the guard's cancellable, so they end when the page closes
//    (platform/Liveness.hpp).
// 6. A failure is an exception carrying its text; it travels through
//    co_await to the page that started the action.
// 7. Background work goes through Worker::run (platform/Worker.hpp): the
//    function gets copies of its inputs, touches no GTK and no process-wide
//    field, and hands back a value or a failure on the main loop.
#pragma once

#include "platform/Liveness.hpp"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace torvia {

template <typename T>
class Task;

namespace detail {

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        if (auto c = h.promise().continuation) return c;
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

// What a task hands back: a value (kept until it is awaited) or nothing.
template <typename T>
struct ResultPromise : PromiseBase {
    std::optional<T> value;
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct ResultPromise<void> : PromiseBase {
    void return_void() noexcept {}
};

} // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::ResultPromise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> cont) noexcept {
        h_.promise().continuation = cont;
        return h_;
    }
    T await_resume() {
        auto& p = h_.promise();
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    void reset() {
        if (h_) {
            h_.destroy();
            h_ = {};
        }
    }
    std::coroutine_handle<promise_type> h_;
};

// Starts a task without waiting for it. A failure that escapes it is printed
// with the given label instead of being lost; Cancelled ends it quietly.
void spawn(Task<void> task, std::string label = {});

// Same, for a task with a result nobody needs.
template <typename T>
void spawn(Task<T> task, std::string label = {}) {
    auto drop = [](Task<T> t) -> Task<void> { (void)co_await t; };
    spawn(drop(std::move(task)), std::move(label));
}

} // namespace torvia
