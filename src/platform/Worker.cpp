// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Worker.hpp"

#include <gio/gio.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace torvia {

namespace {

// Jobs queued or running.
std::atomic<int> pending{0};

void runJob(gpointer data, gpointer) {
    {
        std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
        (*job)();
    }
    // The last job of a burst (picture decodes, say) gives the memory its
    // large buffers left free back to the system: the allocator keeps it
    // otherwise, for the next burst that may never come.
    if (pending.fetch_sub(1) == 1) malloc_trim(0);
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

void Worker::limitMemory() {
    // One heap for all threads, instead of one per thread, each keeping
    // the buffers its decodes freed (some 10 MB a thread after a 4K
    // picture). The workers' allocations are few and large: they seldom
    // wait for each other.
    mallopt(M_ARENA_MAX, 1);
}

void Worker::post(std::function<void()> job) {
    pending.fetch_add(1);
    g_thread_pool_push(pool(), new std::function<void()>(std::move(job)), nullptr);
}

Task<void> Worker::runVoid(std::function<void()> job) {
    std::function<bool()> asBool = [job = std::move(job)] {
        job();
        return true;
    };
    co_await startThread<bool>(std::move(asBool));
}

} // namespace torvia
