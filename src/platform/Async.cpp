// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Async.hpp"

#include <gio/gio.h>

namespace torvia {

namespace {
gboolean runInvoked(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    return G_SOURCE_REMOVE;
}
void freeInvoked(gpointer data) { delete static_cast<std::function<void()>*>(data); }
} // namespace

void invokeOnMainLoop(std::function<void()> fn) {
    // Always queued, never run in place: a caller on the main loop must not
    // see its continuation resume inside this call.
    GSource* src = g_idle_source_new();
    g_source_set_priority(src, G_PRIORITY_DEFAULT);
    g_source_set_callback(src, &runInvoked, new std::function<void()>(std::move(fn)), &freeInvoked);
    g_source_attach(src, g_main_context_default());
    g_source_unref(src);
}

void cancelOnMainLoop(GCancellable* cancellable) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer c) {
            g_cancellable_cancel(G_CANCELLABLE(c));
            return gboolean(G_SOURCE_REMOVE);
        },
        g_object_ref(cancellable), &g_object_unref);
}

} // namespace torvia
