#include "platform/Task.hpp"

#include "platform/Failure.hpp"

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
    } catch (const std::exception& e) {
        reportFailure((label.empty() ? std::string("background task") : label) + " failed", e);
    } catch (...) {
        std::cout << (label.empty() ? std::string("background task") : label) << " failed" << std::endl;
    }
}

} // namespace

void spawn(Task<void> task, std::string label) {
    runDetached(std::move(task), std::move(label));
}

} // namespace torvia
