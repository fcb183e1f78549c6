// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback Pexels: "/v1/search" in the real answer shape, answering 200
// only to the right "Authorization" header (401 otherwise), and real JPEGs
// (made with ImageMagick from a theme's thumbnail) behind the photos'
// "src" addresses, the full-size one served only to the photo page's
// User-Agent.
#pragma once

#include "support/LoopbackServer.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace torvia::test {

class PexelsSite {
public:
    using Json = nlohmann::ordered_json;

    // 56 letters and digits, like the service's keys.
    static const std::string key;
    static constexpr int photosPerQuery = 40;

    PexelsSite();
    ~PexelsSite();
    PexelsSite(const PexelsSite&) = delete;
    PexelsSite& operator=(const PexelsSite&) = delete;

    std::string baseUrl() const { return server.baseUrl(); }
    // The answer for a query and page (16 a page).
    Json answer(const std::string& query, int page) const;
    // The bytes served for every "original" picture.
    const std::string& originalBytes() const { return original_; }

    LoopbackServer server;
    int refusedAgents = 0;
    // Above 0: search answers come only after this long.
    unsigned answerDelayMs = 0;

private:
    std::string dir_;
    std::string original_, large_, small_;
};

} // namespace torvia::test
