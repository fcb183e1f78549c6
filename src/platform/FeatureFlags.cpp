// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FeatureFlags.hpp"

#include "platform/Async.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace torvia {

// A qualified call: the timer source must be removed before the object goes, or fire would get a
// dangling pointer.
MainLoopClock::~MainLoopClock() { MainLoopClock::stop(); }

void MainLoopClock::start(unsigned intervalMs, std::function<void()> tick) {
    // Removes any earlier schedule first, so one clock never runs two timers.
    stop();
    tick_ = std::move(tick);
    // The clock itself is the callback data, so it must outlive the source; stop() or the
    // destructor removes it.
    source_ = g_timeout_add(intervalMs, reinterpret_cast<GSourceFunc>(&MainLoopClock::fire), this);
}

void MainLoopClock::stop() {
    if (source_) g_source_remove(source_);
    // Zero marks no live source, so a second stop() removes nothing.
    source_ = 0;
    tick_ = nullptr;
}

int MainLoopClock::fire(void* self) {
    auto* c = static_cast<MainLoopClock*>(self);
    // A copy: the tick may stop or restart this clock.
    auto tick = c->tick_;
    if (tick) tick();
    return G_SOURCE_CONTINUE;
}

namespace {

// A read waiting for the first fetch.
struct Waiter {
    // Called exactly once: with true by wakeWaiters, or with false by onWaitOver when the wait
    // runs out.
    CallbackAwaiter<bool>::Completion done;
    // The timeout source, kept so wakeWaiters can remove it before freeing the Waiter.
    guint timer = 0;
    FeatureFlags::State* state = nullptr;
};

// The key goes into the URL path, so only letters, digits, '-', '_' and '/' pass; "ab/cd" is
// usable, while "a..b" and "a b" are not.
bool usableKey(const std::string& key) {
    if (key.empty() || key.find("..") != std::string::npos) return false;
    for (char c : key)
        if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '/') return false;
    return true;
}

} // namespace

struct FeatureFlags::State {
    FeatureFlagsOptions options;
    Http http;
    bool usable = false;
    std::string url;
    nlohmann::json settings = nlohmann::json::object();
    std::string etag;
    bool fetching = false;
    bool firstDone = false;
    bool stopped = false;
    gint64 initDeadline = 0; // monotonic, microseconds
    int fetches = 0;
    std::string lastError;
    std::vector<Waiter*> waiters;

    explicit State(FeatureFlagsOptions o)
        : options(std::move(o)), http(HttpOptions{options.connectTimeoutMs, options.ioTimeoutMs, "Torvia"}) {}
};

namespace {

using State = FeatureFlags::State;

// Ends every waiting read (they then answer from whatever is cached).
void wakeWaiters(State* s) {
    std::vector<Waiter*> ws;
    // Swapped out first: a completion that starts a new wait adds to the now-empty list, which
    // this pass leaves alone.
    ws.swap(s->waiters);
    for (Waiter* w : ws) {
        if (w->timer) g_source_remove(w->timer);
        auto done = std::move(w->done);
        delete w;
        // Called after delete, since the completion may resume the reading coroutine straight
        // away.
        done(true);
    }
}

gboolean onWaitOver(gpointer data) {
    auto* w = static_cast<Waiter*>(data);
    w->timer = 0;
    auto& ws = w->state->waiters;
    // Leaves the list, so a later wakeWaiters never touches this freed Waiter.
    std::erase(ws, w);
    auto done = std::move(w->done);
    delete w;
    done(false);
    return G_SOURCE_REMOVE;
}

// Waits until the first fetch ends or remainingMs pass.
CallbackAwaiter<bool> waitFirstFetch(State* s, unsigned remainingMs) {
    return CallbackAwaiter<bool>([s, remainingMs](CallbackAwaiter<bool>::Completion done) {
        auto* w = new Waiter{std::move(done), 0, s};
        s->waiters.push_back(w);
        w->timer = g_timeout_add(remainingMs, &onWaitOver, w);
    });
}

HttpHeaders requestHeaders(const State& s) {
    HttpHeaders h{{"Accept", "application/json"}};
    // Sending the last ETag lets the service answer 304, which keeps the cached settings.
    if (!s.etag.empty()) h.emplace_back("If-None-Match", s.etag);
    return h;
}

Task<void> fetchConfig(std::shared_ptr<State> s) {
    // One fetch at a time; a refresh made during a fetch ends at once.
    if (!s->usable || s->fetching || s->stopped) co_return;
    s->fetching = true;
    std::string error;
    try {
        HttpResponse r =
            co_await s->http.get(s->url, requestHeaders(*s), s->options.requestTimeoutMs, s->options.maxConfigBytes);
        if (r.status == 304) {
            // Unchanged since the last answer.
        } else if (!r.ok()) {
            error = "the service answered " + std::to_string(r.status);
        } else {
            nlohmann::json settings = FeatureFlags::readSettings(r.body);
            // Replaced only after readSettings succeeded, so an unreadable answer keeps the
            // previous settings and ETag.
            s->settings = std::move(settings);
            s->etag = r.header("ETag");
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Reached on success and on failure alike, since errors are caught; after any outcome, reads
    // stop waiting.
    s->fetching = false;
    ++s->fetches;
    s->lastError = error;
    s->firstDone = true;
    wakeWaiters(s.get());
}

Task<std::string> readSetting(std::shared_ptr<State> s, std::string key, std::string fallback) {
    if (!s->usable) co_return fallback;
    if (!s->firstDone && !s->stopped) {
        // Microseconds to milliseconds: a deadline of 5,000,000 µs and a read at 1,200,000 µs
        // leave 3800 ms.
        gint64 left = (s->initDeadline - g_get_monotonic_time()) / 1000;
        // When nothing is left, the deadline has passed and the read answers from the cache at
        // once.
        if (left > 0) co_await waitFirstFetch(s.get(), static_cast<unsigned>(left));
    }
    std::string out;
    if (FeatureFlags::stringSetting(s->settings, key, out)) co_return out;
    co_return fallback;
}

void startPoll(std::shared_ptr<State> s) {
    // The tick holds only a weak pointer, so the clock never keeps the state alive.
    std::weak_ptr<State> weak = s;
    // The first fetch starts at once; the clock runs the later ones.
    spawn(fetchConfig(s), "remote settings fetch");
    s->options.clock->start(s->options.pollIntervalMs, [weak] {
        if (auto live = weak.lock()) spawn(fetchConfig(live), "remote settings fetch");
    });
}

} // namespace

FeatureFlags::FeatureFlags(FeatureFlagsOptions options) {
    if (!options.clock) options.clock = std::make_shared<MainLoopClock>();
    state_ = std::make_shared<State>(std::move(options));
    State& s = *state_;
    s.usable = usableKey(s.options.sdkKey) && !s.options.baseUrl.empty();
    if (!s.usable) {
        s.firstDone = true;
        s.lastError = s.options.sdkKey.empty() ? "no SDK key set" : "the SDK key is not usable";
        return;
    }
    std::string base = s.options.baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    s.url = base + "/configuration-files/" + s.options.sdkKey + "/config_v6.json";
    // The wait is turned from ms to µs: 5000 ms gives 5,000,000.
    s.initDeadline = g_get_monotonic_time() + gint64(s.options.maxInitWaitMs) * 1000;
    startPoll(state_);
}

FeatureFlags::~FeatureFlags() {
    // Pending coroutines still hold State; stopped keeps new reads from waiting and new fetches
    // from starting.
    state_->stopped = true;
    state_->options.clock->stop();
    // Frees any waiting read, which then answers from the cache.
    wakeWaiters(state_.get());
}

Task<std::string> FeatureFlags::getStringValue(std::string key, std::string defaultValue) {
    // Coroutine takes its own shared pointer, so State outlives a FeatureFlags destroyed mid-read.
    return readSetting(state_, std::move(key), std::move(defaultValue));
}

Task<void> FeatureFlags::refresh() { return fetchConfig(state_); }

std::string FeatureFlags::configUrl() const { return state_->url; }
bool FeatureFlags::enabled() const { return state_->usable; }
int FeatureFlags::fetchCount() const { return state_->fetches; }
std::string FeatureFlags::lastError() const { return state_->lastError; }

} // namespace torvia
