// SPDX-License-Identifier: GPL-3.0-or-later
// The extension store's state object: the home list from the extensions
// website, the submitted searches with their history, and what the cards
// say. No widgets: the store page draws from it.
#pragma once

#include "platform/Task.hpp"
#include "stores/extensions/ExtensionsWebsite.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class ExtsSurfState {
public:
    using Json = nlohmann::ordered_json;

    struct Options {
        ExtensionsWebsite website;
        // The fixed picture of User Themes on an outside image host.
        std::string userThemesPicture;
        // From the submission to the search.
        unsigned debounceMs = 500;
    };

    // ---- Kept for the life of the program, from one opening to the next ----
    static std::string query; // the search shown; empty: none
    static bool showHome;     // the home view is shown
    static Json results;      // UUID -> the website's object, in answer order
    // Answers that came after a newer search, Home or the page's closing.
    static unsigned droppedAnswers;

    explicit ExtsSurfState(Options options);
    // Closing the page cancels a pending search.
    ~ExtsSurfState();
    ExtsSurfState(const ExtsSurfState&) = delete;
    ExtsSurfState& operator=(const ExtsSurfState&) = delete;

    // Redraws the page; set by the page.
    std::function<void()> onChange;

    std::string tx;         // the search box's text
    bool loading = false;   // the home list is being loaded
    bool searching = false; // a submitted search has not finished
    const std::vector<std::string> suggestions{"ArcMenu", "Apps Menu", "Burn My Windows", "Rounded Corners",
                                               "Frippery Clock"};
    std::vector<std::string> history;
    int historyIndex = 0;
    Json homeData;
    Json extensions = Json::array(); // the home list, User Themes first
    // Why the home list cannot be shown; empty when it can.
    std::string homeError;

    bool homeView() const { return query.empty() && showHome; }

    // Starts loading the home list without waiting.
    void start();
    Task<void> loadHome();

    // The search box's submission (Enter or its search symbol).
    void submit(const std::string& text);
    // Shows the search view for the term and schedules its search.
    void src(const std::string& term);
    void quickSearch(const std::string& term);
    void back();
    void forward();
    Task<void> refresh();
    void home();

    // ---- What the cards and tiles show ----
    // The description when present and shorter than 50 characters, else the name.
    static std::string cardTitle(const Json& entry);
    static std::string cardSubtitle(const Json& entry);
    static bool isUserThemes(const Json& entry);
    static std::string creator(const Json& entry);
    static std::string name(const Json& entry);
    // Where a card's picture comes from: an address of the website, the
    // fixed User Themes picture (with the asset in its place when it fails),
    // or nothing.
    struct Picture {
        std::string url;
        bool userThemesFallback = false;
    };
    Picture cardPicture(const Json& entry) const;

private:
    void changed() const;
    void addHistory(const std::string& term);
    void cancelPending();
    void showTerm(int index);
    Task<void> runSearch(unsigned serial);
    static int fire(void* self);

    Options opt_;
    Liveness life_;
    unsigned debounce_ = 0; // GLib source of the pending search
    unsigned serial_ = 0;   // the newest search; older answers are dropped
};

} // namespace torvia
