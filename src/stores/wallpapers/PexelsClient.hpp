// SPDX-License-Identifier: GPL-3.0-or-later
// The Pexels photo search: its address, the disk cache of its answers, and
// the download of one answer with the API key kept off every command line.
#pragma once

#include "platform/Task.hpp"

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace torvia {

class PexelsClient {
public:
    using Json = nlohmann::ordered_json;

    // The service did not accept the API key (401 or 403).
    class KeyRefused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // apiBase: scheme and host of the API, no trailing "/".
    explicit PexelsClient(std::string apiBase);
    static PexelsClient production();

    // Photos per page.
    static constexpr int perPage = 16;

    // The text as a URL query value with every reserved character escaped,
    // "/" included: "sea view" -> "sea%20view".
    static std::string encode(const std::string& text);
    // "/v1/search?query=<encoded>&page=N&per_page=16"
    std::string searchUrl(const std::string& text, int page) const;
    // "<home>/.RuoData/cache/searches/wallpapers"
    static std::string cacheDir(const std::string& home);
    // The cache folder, "/", the encoded text, the page number, ".json".
    static std::string cacheFile(const std::string& home, const std::string& text, int page);

    // An object with a "photos" list, else std::runtime_error.
    static Json decodeAnswer(const std::string& text);

    // Downloads the answer for the text and page into target (written only
    // when it is an answer). The key goes as a header of the program's own
    // HTTP client, never in a file or on a command line; a redirect is
    // followed only within the service, one to another site fails.
    // Raises KeyRefused when the service refuses the key, else the
    // download's failure, or Cancelled once the cancellable is cancelled.
    Task<void> download(std::string text, int page, std::string apiKey, std::string target,
                        Glib::RefPtr<Gio::Cancellable> cancellable = {}) const;

private:
    std::string base_;
};

} // namespace torvia
