// SPDX-License-Identifier: GPL-3.0-or-later
// runUntilDone: drives the default GLib main context until a task finishes,
// and hands back its result or rethrows its failure. For tests and
// benchmarks only: the program itself never blocks on a task.
#pragma once

#include "platform/Task.hpp"

#include <glib.h>

#include <exception>
#include <optional>
#include <string>

namespace torvia {

namespace detail {
inline void iterateUntil(const bool& done) {
    GMainContext* ctx = g_main_context_default();
    while (!done) g_main_context_iteration(ctx, TRUE);
}
} // namespace detail

template <typename T>
T runUntilDone(Task<T> task) {
    bool done = false;
    std::optional<T> out;
    std::exception_ptr err;
    auto wrap = [&](Task<T> t) -> Task<void> {
        try {
            out.emplace(co_await t);
        } catch (...) {
            err = std::current_exception();
        }
        done = true;
    };
    Task<void> w = wrap(std::move(task));
    // Start it by awaiting from a tiny driver coroutine.
    spawn(std::move(w));
    detail::iterateUntil(done);
    if (err) std::rethrow_exception(err);
    return std::move(*out);
}

inline void runUntilDone(Task<void> task) {
    bool done = false;
    std::exception_ptr err;
    auto wrap = [&](Task<void> t) -> Task<void> {
        try {
            co_await t;
        } catch (...) {
            err = std::current_exception();
        }
        done = true;
    };
    spawn(wrap(std::move(task)));
    detail::iterateUntil(done);
    if (err) std::rethrow_exception(err);
}

// Runs a task to its end: the text of its failure, or empty when it ended
// without one.
template <typename T>
std::string failureText(Task<T> task) {
    try {
        runUntilDone(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace torvia
