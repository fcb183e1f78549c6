#include "platform/Async.hpp"

#include <utility>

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

namespace {

Task<void> runThenWake(Task<void> task, std::shared_ptr<Started::State> s) {
    try {
        co_await task;
    } catch (...) {
        s->error = std::current_exception();
    }
    s->done = true;
    if (auto waiter = std::exchange(s->waiter, {})) waiter.resume();
}

struct Joining {
    std::shared_ptr<Started::State> s;
    bool await_ready() const noexcept { return s->done; }
    void await_suspend(std::coroutine_handle<> h) { s->waiter = h; }
    void await_resume() const {
        if (s->error) std::rethrow_exception(s->error);
    }
};

} // namespace

Started::Started(Task<void> task) : state_(std::make_shared<State>()) {
    spawn(runThenWake(std::move(task), state_), "started task");
}

Task<void> Started::join() { co_await Joining{state_}; }

} // namespace torvia

#include "platform/Worker.hpp"

namespace torvia {

Task<void> Worker::runVoid(std::function<void()> job) {
    std::function<bool()> asBool = [job = std::move(job)] { job(); return true; };
    co_await startThread<bool>(std::move(asBool));
}

} // namespace torvia
