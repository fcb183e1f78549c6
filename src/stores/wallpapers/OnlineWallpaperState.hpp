// SPDX-License-Identifier: GPL-3.0-or-later
// The online wallpaper search's state object: the answer shown, the page
// number, the search text, which tile the pointer is over, and the search
// itself (disk cache first, then the photo service). No widgets: the page
// draws from it.
#pragma once

#include "platform/Task.hpp"
#include "stores/wallpapers/PexelsClient.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class OnlineWallpaperState {
public:
    using Json = nlohmann::ordered_json;

    struct Options {
        PexelsClient client;
        // The user's API key; nullopt when none is stored.
        std::function<Task<std::optional<std::string>>()> apiKey;
    };

    // What the page says when a search cannot run for want of a key.
    static const char* const noKeyHint;
    static const char* const refusedKeyHint;

    explicit OnlineWallpaperState(Options options);
    ~OnlineWallpaperState();
    OnlineWallpaperState(const OnlineWallpaperState&) = delete;
    OnlineWallpaperState& operator=(const OnlineWallpaperState&) = delete;

    // Redraws the page; set by the page.
    std::function<void()> onChange;

    Json result = Json::object();
    int currentPage = 1;
    std::string query;
    std::vector<bool> hovered;
    bool loading = false;
    // Empty, or how to add a key (no key stored, or the service refused it).
    std::string keyHint;

    // The photos of the answer shown (empty when it has none).
    const Json& photos() const;

    // Shows the first cached answer at once.
    void fLaunch();
    // Shows the answer for the text and page: from the cache, else from
    // the service. An answer that arrives after a newer fetch or after the
    // page closed is dropped.
    Task<void> fetch(std::string text, int page = 1);

    void submit(const std::string& text);
    void next();
    void previous();
    void setHovered(size_t index, bool on);

    // Answers dropped for having come too late (the tests wait on it).
    static unsigned droppedAnswers;

private:
    void changed() const;
    void show(Json answer);

    Options opt_;
    Liveness life_;
    unsigned serial_ = 0;
};

} // namespace torvia
