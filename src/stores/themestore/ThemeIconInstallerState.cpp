// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/themestore/ThemeIconInstallerState.hpp"
#include "platform/Failure.hpp"

#include <glibmm/main.h>

#include <iostream>

namespace torvia {

// Read each time a timer is armed in restartDebounce, so a new value applies from the next
// submission onward.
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
    // Everything the home view draws is derived from type alone: the chips, the suggestion
    // document and the groups shown from it.
    chips = ThemeIconInstallerLogic::chips(type);
    suggestions = ThemeIconInstallerLogic::suggestionsFor(type);
    groups = ThemeIconInstallerLogic::shownGroups(suggestions);
    // Each of the first two groups gets one empty slot per item, so fetch can fill
    // suggestionData[g][i] by the same indexes; with fewer groups the extra array stays empty.
    for (size_t g = 0; g < groups.size() && g < suggestionData.size(); ++g)
        suggestionData[g].assign(groups[g].items.size(), std::nullopt);
}

// The query is written before the liveness is revoked: a debounce timer still pending holds its
// own copy of this shared string and searches for it after the page is gone.
ThemeIconInstallerState::~ThemeIconInstallerState() {
    *lastQuery_ = query;
    alive_.revoke();
}

void ThemeIconInstallerState::start() { spawn(fetch(), "Store suggestions"); }

void ThemeIconInstallerState::show(const std::string& text) {
    // setBoxText_ may be empty; boxText and query are set either way, so Refresh and the next
    // search see the same text.
    if (setBoxText_) setBoxText_(text);
    boxText = text;
    query = text;
    rebuild_();
}

void ThemeIconInstallerState::submitted(const std::string& text) {
    boxText = text;
    query = text;
    rebuild_();
    // An empty submission still redraws, but enters no history and arms no timer.
    if (query.empty()) return;
    history.add(text);
    restartDebounce();
}

void ThemeIconInstallerState::chip(const std::string& text) {
    // A chip always arms a search, even when its text equals the current query.
    history.add(text);
    show(text);
    restartDebounce();
}

void ThemeIconInstallerState::back() {
    if (auto entry = history.back()) {
        show(*entry);
        // An empty entry only clears the box, since there is nothing to search for.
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
    // Taking a new serial here makes request drop any answer still in flight from an earlier
    // request.
    spawn(refreshRequest(++serial_, query), "Store refresh");
}

Task<void> ThemeIconInstallerState::refreshRequest(std::uint64_t serial, std::string q) {
    auto alive = alive_.guard();
    std::string failure;
    try {
        co_await request(serial, q, true);
    } catch (const Cancelled&) {
        // Cancellation passes through unreported, so only real failures reach the page.
        throw;
    } catch (const std::exception& e) {
        reportFailure("Search for \"" + q + "\" failed", e);
        failure = ThemeIconInstallerLogic::searchFailureText(q, e);
    }
    // A successful request has already drawn its answer; only the newest request's failure, on a
    // live page, replaces the view.
    if (!alive || serial != serial_ || failure.empty()) co_return;
    failureText = failure;
    isHome = false;
    loading = false;
    // Emptying query leaves boxText holding the failed text for the Refresh button.
    query = "";
    rebuild_();
}

void ThemeIconInstallerState::home() {
    isHome = true;
    failureText.clear();
    show("");
}

void ThemeIconInstallerState::restartDebounce() {
    // Only the newest submission's timer fires: two submissions 200 ms apart with a 500 ms delay
    // give one search, 500 ms after the second.
    debounce_.disconnect();
    // The timer goes on when the page closes; it then only fills the cache.
    auto alive = alive_.guard();
    auto last = lastQuery_;
    auto links = context_;
    auto kind = type;
    debounce_ = Glib::signal_timeout().connect(
        [this, alive, last, links, kind] {
            if (alive) delayedSearch();
            else
                spawn(cacheOnly(links.hosts.api, links.home, ThemeIconInstallerLogic::finalQuery(kind, *last)),
                      "Store search");
            // Returning false makes the timeout fire once.
            return false;
        },
        debounceMs);
}

void ThemeIconInstallerState::delayedSearch() { spawn(delayedRequest(), "Store search"); }

Task<void> ThemeIconInstallerState::delayedRequest() {
    auto alive = alive_.guard();
    results.clear();
    failureText.clear();
    rebuild_();
    const std::uint64_t serial = ++serial_;
    // The query is read when the timer fires, not when the text was submitted.
    const std::string q = query;
    std::string failure;
    bool failed = false;
    try {
        co_await request(serial, q, false);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& e) {
        reportFailure("Search for \"" + q + "\" failed", e);
        failure = ThemeIconInstallerLogic::searchFailureText(q, e);
        failed = true;
    }
    if (!alive || serial != serial_) co_return;
    if (failed) {
        // Said in the page; the placeholder rows give way to it.
        // Off the home view, where the Refresh button is.
        failureText = failure;
        isHome = false;
        loading = false;
        query = "";
        rebuild_();
    }
    // A search with no items leaves the query empty, as a failure does.
    if (results.empty()) query = "";
    rebuild_();
}

Task<void> ThemeIconInstallerState::searchreq(std::string q, bool refresh) {
    // Takes a fresh serial, so calling it supersedes every earlier request.
    return request(++serial_, std::move(q), refresh);
}

Task<void> ThemeIconInstallerState::request(std::uint64_t serial, std::string q, bool refresh) {
    auto alive = alive_.guard();
    loading = true;
    rebuild_();
    // The cache-only search of a closed page builds its final query with this same function from
    // the page type and text.
    const std::string final = ThemeIconInstallerLogic::finalQuery(type, q);
    nlohmann::json answer =
        co_await ThemeIconInstallerLogic::searchAnswer(context_.hosts.api, context_.home, final, refresh);
    // Dropped: the page went, or a newer request was made meanwhile.
    if (!alive || serial != serial_) co_return;
    response = answer;
    failureText.clear();
    isHome = false;
    results = ThemeIconInstallerLogic::items(answer);
    loading = false;
    rebuild_();
}

Task<void> ThemeIconInstallerState::fetch() {
    auto alive = alive_.guard();
    // Copies: the downloads go on after the page has gone.
    const auto shown = groups;
    const std::string workDir = context_.workDir;
    try {
        // Only the first two groups are fetched, matching the two slots of suggestionData.
        for (size_t g = 0; g < shown.size() && g < 2; ++g) {
            for (size_t i = 0; i < shown[g].items.size(); ++i) {
                const auto& [name, item] = shown[g].items[i];
                // A name that cannot name a cache file is logged and skipped, and its slot stays
                // empty.
                if (!ThemeIconInstallerLogic::suggestionCacheFile(workDir, name)) {
                    std::cout << "Suggestion \"" << name << "\" skipped: its name cannot name a cache file"
                              << std::endl;
                    continue;
                }
                // The item's "api" member is used only when it is a string; otherwise an empty
                // text is passed.
                std::string api = item.is_object() && item.contains("api") && item["api"].is_string()
                                      ? item["api"].get<std::string>()
                                      : std::string();
                nlohmann::json record = co_await ThemeIconInstallerLogic::suggestionRecord(workDir, name, api);
                // Once the page is gone the record is still fetched, but it is no longer stored or
                // drawn.
                if (!alive) continue;
                suggestionData[g][i] = std::move(record);
                rebuild_();
            }
        }
    } catch (const std::exception& e) {
        // The try wraps both loops, so the first failure ends the remaining downloads.
        reportFailure("Store suggestions stopped", e);
    }
}

} // namespace torvia
