// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Task.hpp"

#include "platform/Failure.hpp"
#include "platform/Http.hpp"

#include <iostream>

namespace torvia {

namespace {

// A coroutine that starts at once and frees itself when it ends.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
};

Detached runDetached(Task<void> task, std::string label) {
    try {
        co_await task;
    } catch (const Cancelled&) {
        // The page that started it has closed: nothing went wrong.
    } catch (const HttpError& e) {
        if (e.kind != HttpError::Kind::Cancelled)
            reportFailure((label.empty() ? std::string("background task") : label) + " failed", e);
    } catch (const std::exception& e) {
        reportFailure((label.empty() ? std::string("background task") : label) + " failed", e);
    } catch (...) {
        std::cout << (label.empty() ? std::string("background task") : label) << " failed" << std::endl;
    }
}

} // namespace

void spawn(Task<void> task, std::string label) { runDetached(std::move(task), std::move(label)); }

} // namespace torvia
