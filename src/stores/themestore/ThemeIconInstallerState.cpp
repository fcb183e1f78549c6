// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/themestore/ThemeIconInstallerState.hpp"
#include "platform/Failure.hpp"

#include <glibmm/main.h>

#include <iostream>

namespace torvia {

unsigned ThemeIconInstallerState::debounceMs = 500;

namespace {

// A search whose page has gone still fills the answer cache.
Task<void> cacheOnly(std::string api, std::string home, std::string finalQuery) {
    (void)co_await ThemeIconInstallerLogic::searchAnswer(std::move(api), std::move(home), std::move(finalQuery), false);
}

} // namespace

ThemeIconInstallerState::ThemeIconInstallerState(std::string t, StoreContext links, std::function<void()> rebuild,
                                                 std::function<void(const std::string&)> setBoxText)
    : type(std::move(t)), context_(std::move(links)), rebuild_(std::move(rebuild)), setBoxText_(std::move(setBoxText)) {
    chips = ThemeIconInstallerLogic::chips(type);
    suggestions = ThemeIconInstallerLogic::suggestionsFor(type);
    groups = ThemeIconInstallerLogic::shownGroups(suggestions);
    for (size_t g = 0; g < groups.size() && g < suggestionData.size(); ++g)
        suggestionData[g].assign(groups[g].items.size(), std::nullopt);
}

ThemeIconInstallerState::~ThemeIconInstallerState() {
    *lastQuery_ = query;
    alive_.revoke();
}

void ThemeIconInstallerState::start() { spawn(fetch(), "Store suggestions"); }

void ThemeIconInstallerState::show(const std::string& text) {
    if (setBoxText_) setBoxText_(text);
    boxText = text;
    query = text;
    rebuild_();
}

void ThemeIconInstallerState::submitted(const std::string& text) {
    boxText = text;
    query = text;
    rebuild_();
    if (query.empty()) return;
    history.add(text);
    restartDebounce();
}

void ThemeIconInstallerState::chip(const std::string& text) {
    history.add(text);
    show(text);
    restartDebounce();
}

void ThemeIconInstallerState::back() {
    if (auto entry = history.back()) {
        show(*entry);
        if (!entry->empty()) restartDebounce();
    }
}

void ThemeIconInstallerState::forward() {
    if (auto entry = history.forward()) {
        show(*entry);
        if (!entry->empty()) restartDebounce();
    }
}

void ThemeIconInstallerState::refresh() {
    // The search the box shows (a failed search has emptied query).
    query = boxText;
    results.clear();
    failureText.clear();
    rebuild_();
    spawn(runRefresh(this, alive_.guard(), ++serial_, query), "Store refresh");
}

Task<void> ThemeIconInstallerState::runRefresh(ThemeIconInstallerState* self, Liveness::Guard alive,
                                               std::uint64_t serial, std::string q) {
    std::string failure;
    try {
        co_await runRequest(self, alive, serial, q, true);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& e) {
        reportFailure("Search for \"" + q + "\" failed", e);
        failure = ThemeIconInstallerLogic::searchFailureText(q, e);
    }
    if (!alive || serial != self->serial_ || failure.empty()) co_return;
    self->failureText = failure;
    self->isHome = false;
    self->loading = false;
    self->query = "";
    self->rebuild_();
}

void ThemeIconInstallerState::home() {
    isHome = true;
    failureText.clear();
    show("");
}

void ThemeIconInstallerState::restartDebounce() {
    debounce_.disconnect();
    // The timer goes on when the page closes; it then only fills the cache.
    auto alive = alive_.guard();
    auto last = lastQuery_;
    auto links = context_;
    auto kind = type;
    debounce_ = Glib::signal_timeout().connect(
        [this, alive, last, links, kind] {
            if (alive)
                delayedSearch();
            else
                spawn(cacheOnly(links.hosts.api, links.home, ThemeIconInstallerLogic::finalQuery(kind, *last)),
                      "Store search");
            return false;
        },
        debounceMs);
}

void ThemeIconInstallerState::delayedSearch() { spawn(runDelayed(this, alive_.guard()), "Store search"); }

Task<void> ThemeIconInstallerState::runDelayed(ThemeIconInstallerState* self, Liveness::Guard alive) {
    self->results.clear();
    self->failureText.clear();
    self->rebuild_();
    const std::uint64_t serial = ++self->serial_;
    const std::string q = self->query;
    std::string failure;
    bool failed = false;
    try {
        co_await runRequest(self, alive, serial, q, false);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& e) {
        reportFailure("Search for \"" + q + "\" failed", e);
        failure = ThemeIconInstallerLogic::searchFailureText(q, e);
        failed = true;
    }
    if (!alive || serial != self->serial_) co_return;
    if (failed) {
        // Said in the page; the placeholder rows give way to it.
        // Off the home view, where the Refresh button is.
        self->failureText = failure;
        self->isHome = false;
        self->loading = false;
        self->query = "";
        self->rebuild_();
    }
    if (self->results.empty()) self->query = "";
    self->rebuild_();
}

Task<void> ThemeIconInstallerState::searchreq(std::string q, bool refresh) {
    return runRequest(this, alive_.guard(), ++serial_, std::move(q), refresh);
}

Task<void> ThemeIconInstallerState::runRequest(ThemeIconInstallerState* self, Liveness::Guard alive,
                                               std::uint64_t serial, std::string q, bool refresh) {
    self->loading = true;
    self->rebuild_();
    const std::string final = ThemeIconInstallerLogic::finalQuery(self->type, q);
    nlohmann::json answer =
        co_await ThemeIconInstallerLogic::searchAnswer(self->context_.hosts.api, self->context_.home, final, refresh);
    // Dropped: the page went, or a newer request was made meanwhile.
    if (!alive || serial != self->serial_) co_return;
    self->response = answer;
    self->failureText.clear();
    self->isHome = false;
    self->results = ThemeIconInstallerLogic::items(answer);
    self->loading = false;
    self->rebuild_();
}

Task<void> ThemeIconInstallerState::fetch() { return runFetch(this, alive_.guard()); }

Task<void> ThemeIconInstallerState::runFetch(ThemeIconInstallerState* self, Liveness::Guard alive) {
    // Copies: the downloads go on after the page has gone.
    const auto groups = self->groups;
    const std::string workDir = self->context_.workDir;
    try {
        for (size_t g = 0; g < groups.size() && g < 2; ++g) {
            for (size_t i = 0; i < groups[g].items.size(); ++i) {
                const auto& [name, item] = groups[g].items[i];
                if (!ThemeIconInstallerLogic::suggestionCacheFile(workDir, name)) {
                    std::cout << "Suggestion \"" << name << "\" skipped: its name cannot name a cache file"
                              << std::endl;
                    continue;
                }
                std::string api = item.is_object() && item.contains("api") && item["api"].is_string()
                                      ? item["api"].get<std::string>()
                                      : std::string();
                nlohmann::json record = co_await ThemeIconInstallerLogic::suggestionRecord(workDir, name, api);
                if (!alive) continue;
                self->suggestionData[g][i] = std::move(record);
                self->rebuild_();
            }
        }
    } catch (const std::exception& e) {
        reportFailure("Store suggestions stopped", e);
    }
}

} // namespace torvia
