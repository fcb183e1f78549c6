// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Worker.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

namespace torvia {

namespace {

void runJob(gpointer data, gpointer) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
    (*job)();
}

GThreadPool* pool() {
    // Made once, on first use, and kept for the life of the program.
    static GThreadPool* p = g_thread_pool_new(&runJob, nullptr, static_cast<gint>(Worker::poolSize()), FALSE, nullptr);
    return p;
}

} // namespace

unsigned Worker::poolSize() {
    static const unsigned n = std::max(1u, g_get_num_processors());
    return n;
}

std::shared_ptr<GCancellable> Worker::holdCancellable(const Glib::RefPtr<Gio::Cancellable>& c) {
    if (!c) return {};
    return std::shared_ptr<GCancellable>(G_CANCELLABLE(g_object_ref(c->gobj())), &g_object_unref);
}

void Worker::throwIfCancelled(GCancellable* c) {
    if (c && g_cancellable_is_cancelled(c)) throw Cancelled("the work was cancelled");
}

void Worker::post(std::function<void()> job) {
    g_thread_pool_push(pool(), new std::function<void()>(std::move(job)), nullptr);
}

Task<void> Worker::runVoid(std::function<void()> job) {
    std::function<bool()> asBool = [job = std::move(job)] { job(); return true; };
    co_await startThread<bool>(std::move(asBool));
}

} // namespace torvia
