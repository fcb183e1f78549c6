// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the theme and icon store page and its actions: the search
// handler with its delayed search, the quick searches, Back, Forward,
// Refresh and Home, the search request, and the download of the home
// view's suggestion records. The page draws from these fields and is
// rebuilt through the callback after every change.
#pragma once

#include "platform/Task.hpp"
#include "stores/StoreContext.hpp"
#include "stores/themestore/SearchHistory.hpp"
#include "stores/themestore/ThemeIconInstallerLogic.hpp"

#include <nlohmann/json.hpp>
#include <sigc++/connection.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class ThemeIconInstallerState {
public:
    // type: "Themes" or "Icons". rebuild redraws the page; setBoxText puts
    // a text into the search box without submitting it.
    ThemeIconInstallerState(std::string type, StoreContext context, std::function<void()> rebuild,
                            std::function<void(const std::string&)> setBoxText);
    ~ThemeIconInstallerState();
    ThemeIconInstallerState(const ThemeIconInstallerState&) = delete;
    ThemeIconInstallerState& operator=(const ThemeIconInstallerState&) = delete;

    const std::string type;
    bool isHome = true;
    nlohmann::json response = nlohmann::json::object();
    std::vector<nlohmann::json> results;
    SearchHistory history;
    bool loading = false;
    // The records of the first and the last suggestion group, by item
    // position; empty until that record has arrived.
    std::array<std::vector<std::optional<nlohmann::json>>, 2> suggestionData;
    std::vector<std::string> chips;
    std::string query;
    // The text the search box shows (submitted, or put there by a chip,
    // Back, Forward or Home): what Refresh searches for again.
    std::string boxText;
    // Shown in the page after a failed search; empty otherwise.
    std::string failureText;
    nlohmann::ordered_json suggestions;
    std::vector<ThemeIconInstallerLogic::Group> groups;

    // The page's start: starts fetch without waiting for it.
    void start();

    // The search box was submitted with text.
    void submitted(const std::string& text);
    void chip(const std::string& text);
    void back();
    void forward();
    void refresh();
    void home();

    // The search request: the answer of the final query from the cache or
    // the service. An answer that arrives after a newer request, or after
    // the page has gone, changes nothing.
    Task<void> searchreq(std::string query, bool refresh = false);
    // Settles the chips and suggestions and downloads the suggestion
    // records in order; the first failure ends it.
    Task<void> fetch();

    bool debouncePending() const { return debounce_.connected(); }

    // The delay between a submission and its search.
    static unsigned debounceMs;

private:
    void show(const std::string& text);
    void restartDebounce();
    void delayedSearch();
    // The search behind the debounce timer, and the Refresh button's.
    Task<void> delayedRequest();
    Task<void> refreshRequest(std::uint64_t serial, std::string query);
    // One request, numbered serial: its answer is dropped once a newer one
    // has been made.
    Task<void> request(std::uint64_t serial, std::string query, bool refresh);

    StoreContext context_;
    std::function<void()> rebuild_;
    std::function<void(const std::string&)> setBoxText_;
    sigc::connection debounce_;
    std::uint64_t serial_ = 0; // of the newest request
    Liveness alive_;
    // The query a timer still pending when the page goes searches for.
    std::shared_ptr<std::string> lastQuery_ = std::make_shared<std::string>();
};

} // namespace torvia
