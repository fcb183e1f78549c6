#include "platform/Async.hpp"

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


} // namespace torvia
