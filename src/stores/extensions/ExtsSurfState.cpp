// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtsSurfState.hpp"

#include "core/CacheFolder.hpp"
#include "core/JsonText.hpp"
#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Failure.hpp"

#include <glib.h>

#include <algorithm>

namespace torvia {

// These statics outlive each ExtsSurfState, so a reopened page shows the last search and its
// results. The page starts on the home view with no results.
std::string ExtsSurfState::query;
bool ExtsSurfState::showHome = true;
ExtsSurfState::Json ExtsSurfState::results = ExtsSurfState::Json::object();
unsigned ExtsSurfState::droppedAnswers = 0;

namespace {

using Json = ExtsSurfState::Json;

// True only for an object whose member is a string; missing members and members of other types
// give false.
bool has(const Json& entry, const char* key) {
    return entry.is_object() && entry.contains(key) && entry[key].is_string();
}

// Lower case without ".", "the" and blanks: a description that only repeats
// the name says nothing.
std::string bare(std::string s) {
    // The text is lower-cased through GLib for UTF-8, then ".", "the" and spaces are stripped in
    // that order. For example, "The Clock." becomes "the clock.", then "the clock", then " clock",
    // then "clock".
    gchar* lower = g_utf8_strdown(s.c_str(), -1);
    s = lower;
    g_free(lower);
    return text::stripAll(text::stripAll(text::stripAll(s, "."), "the"), " ");
}

std::string homeCacheFile() { return CacheFolder::in(SystemInfo::homeDir) + "/search/exts/homePage.json"; }

} // namespace

ExtsSurfState::ExtsSurfState(Options options) : opt_(std::move(options)) {}

// The pending timeout is removed first so fire cannot run on a destroyed object, then revoking the
// guard makes running coroutines see themselves as not alive.
ExtsSurfState::~ExtsSurfState() {
    cancelPending();
    life_.revoke();
}

void ExtsSurfState::changed() const {
    if (onChange) onChange();
}

void ExtsSurfState::start() { spawn(loadHome(), "Loading the extension store"); }

// alive is checked after each co_await because the object may be gone by then. On success,
// homeData and extensions are both replaced. On failure while alive, the error is stored and
// reported. In both cases loading ends and the page is told.
Task<void> ExtsSurfState::loadHome() {
    auto alive = life_.guard();
    loading = true;
    homeError.clear();
    changed();
    try {
        co_await SystemInfo::shellVersionKnown();
        if (!alive) co_return;
        Json answer = co_await opt_.website.loadHome(homeCacheFile(), SystemInfo::shellVersion, alive.cancellable());
        if (!alive) co_return;
        homeData = std::move(answer);
        extensions = Json::array();
        // Only entries with a UUID of the extension form can be opened.
        const Json valid = ExtensionsWebsite::resultMap(homeData);
        for (const auto& item : valid.items()) extensions.push_back(item.value());
        ExtensionsWebsite::moveUserThemesFirst(extensions);
    } catch (const std::exception& e) {
        if (!alive) co_return;
        homeError = e.what();
        reportFailure("The extension store's home list could not be loaded", homeError);
    }
    loading = false;
    changed();
}

// A repeated term is not added again, but the index still moves to the last entry. With history
// [a, b], adding a keeps [a, b] and sets index 1.
void ExtsSurfState::addHistory(const std::string& term) {
    if (std::find(history.begin(), history.end(), term) == history.end()) history.push_back(term);
    historyIndex = static_cast<int>(history.size()) - 1;
}

void ExtsSurfState::submit(const std::string& text) {
    src(text);
    addHistory(text);
}

void ExtsSurfState::quickSearch(const std::string& term) {
    addHistory(term);
    tx = term;
    src(term);
}

// Only a nonzero source is removed. Zeroing it makes a second call do nothing.
void ExtsSurfState::cancelPending() {
    if (debounce_) g_source_remove(debounce_);
    debounce_ = 0;
}

// Raising serial_ makes any search already running stale. An empty term still switches to the
// search view, but no search is scheduled. The timer passes this to fire after debounceMs.
void ExtsSurfState::src(const std::string& term) {
    showHome = false;
    searching = true;
    query = term;
    ++serial_;
    // A newer submission replaces the pending one, an empty one too.
    cancelPending();
    changed();
    if (query.empty()) return;
    debounce_ = g_timeout_add(opt_.debounceMs, reinterpret_cast<GSourceFunc>(&ExtsSurfState::fire), this);
}

// debounce_ is cleared before anything else because returning G_SOURCE_REMOVE ends the source, and
// cancelPending must not remove it again. The search takes the serial_ of that moment.
int ExtsSurfState::fire(void* self) {
    auto* s = static_cast<ExtsSurfState*>(self);
    s->debounce_ = 0;
    spawn(s->runSearch(s->serial_), "Searching extensions");
    return G_SOURCE_REMOVE;
}

// Results are emptied and the page redrawn while searching. found stays an empty object if the
// search throws. For example, if "a" is submitted with serial 1 and "b" with serial 2 before a's
// answer, a's run sees 1 ≠ 2 and is dropped.
Task<void> ExtsSurfState::runSearch(unsigned serial) {
    auto alive = life_.guard();
    results = Json::object();
    changed();
    Json found = Json::object();
    try {
        co_await SystemInfo::shellVersionKnown();
        found = co_await opt_.website.search(query, SystemInfo::shellVersion, alive.cancellable());
    } catch (const std::exception& e) {
        // Closing the page stops the search: nothing failed then.
        if (alive) reportFailure("Extension search failed", e);
    }
    // A newer search, Home, or the page's closing makes this answer stale.
    if (!alive || serial != serial_) {
        ++droppedAnswers;
        co_return;
    }
    results = std::move(found);
    // A failed search leaves no results either.
    if (results.empty()) query.clear();
    searching = false;
    changed();
}

// An index outside 1..last goes to the newest entry. From index 0, back asks for -1 and gets the
// last term; with three entries, index 5 gives index 2.
void ExtsSurfState::showTerm(int index) {
    const int last = static_cast<int>(history.size()) - 1;
    historyIndex = index <= 0 || index > last ? last : index;
    tx = history[static_cast<size_t>(historyIndex)];
    src(tx);
}

// Both back and forward return on an empty history because showTerm indexes it. forward also
// clamps to the last entry.
void ExtsSurfState::back() {
    if (history.empty()) return;
    showTerm(historyIndex - 1);
}

void ExtsSurfState::forward() {
    if (history.empty()) return;
    showTerm(std::min(historyIndex + 1, static_cast<int>(history.size()) - 1));
}

// refresh runs at once without the debounce delay; raising serial_ drops any answer still coming
// for an earlier run.
Task<void> ExtsSurfState::refresh() {
    // The same search again; one still waiting for its pause is replaced.
    const unsigned serial = ++serial_;
    cancelPending();
    co_await runSearch(serial);
}

// Raising serial_ here means a search still running is dropped and counted in droppedAnswers.
void ExtsSurfState::home() {
    tx.clear();
    showHome = true;
    query.clear();
    ++serial_;
    cancelPending();
    changed();
}

// ---- Cards ----

bool ExtsSurfState::isUserThemes(const Json& entry) { return JsonText::member(entry, "uuid") == userThemesUuid; }

std::string ExtsSurfState::creator(const Json& entry) { return JsonText::member(entry, "creator"); }

std::string ExtsSurfState::name(const Json& entry) { return JsonText::member(entry, "name"); }

// g_utf8_strlen counts characters rather than bytes, so 49 accented letters stay under the limit
// of 50.
std::string ExtsSurfState::cardTitle(const Json& entry) {
    std::string d = JsonText::member(entry, "description");
    if (has(entry, "description") && g_utf8_strlen(d.c_str(), -1) < 50) return d;
    return name(entry);
}

// A name of "Clock" with the description "The clock." gives "clock" on both sides, so the card
// shows the download prompt instead of repeating the name.
std::string ExtsSurfState::cardSubtitle(const Json& entry) {
    if (isUserThemes(entry)) return "Modify the GNOME Shell (the top bar) with custom themes.";
    if (bare(JsonText::member(entry, "description")) == bare(name(entry))) return "Click to download the extension";
    return name(entry);
}

// An address without "plugin" goes through the website's pictureUrl, preferring the screenshot
// over the icon. Otherwise only User Themes gets the fixed picture, and every other entry gets an
// empty Picture.
ExtsSurfState::Picture ExtsSurfState::cardPicture(const Json& entry) const {
    const bool shot = has(entry, "screenshot");
    const std::string p = shot ? JsonText::member(entry, "screenshot") : JsonText::member(entry, "icon");
    if (p.find("plugin") == std::string::npos)
        return {opt_.website.pictureUrl(shot ? entry["screenshot"] : entry.value("icon", Json()))};
    if (isUserThemes(entry)) return {opt_.userThemesPicture, true};
    return {};
}

} // namespace torvia
