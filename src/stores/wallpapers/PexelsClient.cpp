// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/PexelsClient.hpp"

#include "core/CacheFolder.hpp"
#include "platform/FileIO.hpp"
#include "platform/Http.hpp"
#include "platform/Liveness.hpp"
#include "stores/Download.hpp"
#include "stores/wallpapers/PexelsKey.hpp"

#include "core/WebServices.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace torvia {

namespace {

// Redirects followed within the service before giving up.
constexpr int kMaxRedirects = 5;

// "scheme://host[:port]" of an address, lower case; empty when it has none.
std::string originOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
    return origin;
}

// The address a redirect answer points at, resolved against the address
// asked for; empty when it names none.
std::string redirectTarget(const HttpResponse& answer, const std::string& from) {
    const std::string location = answer.header("Location");
    if (location.empty()) return {};
    GError* error = nullptr;
    gchar* resolved = g_uri_resolve_relative(from.c_str(), location.c_str(), G_URI_FLAGS_NONE, &error);
    g_clear_error(&error);
    if (!resolved) return {};
    std::string out = resolved;
    g_free(resolved);
    return out;
}

} // namespace

PexelsClient::PexelsClient(std::string apiBase) : base_(std::move(apiBase)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

PexelsClient PexelsClient::production() { return PexelsClient(WebServices::production().pexelsApiUrl); }

std::string PexelsClient::encode(const std::string& text) { return Http::escape(text); }

std::string PexelsClient::searchUrl(const std::string& text, int page) const {
    return base_ + "/v1/search?query=" + encode(text) + "&page=" + std::to_string(page) +
           "&per_page=" + std::to_string(perPage);
}

std::string PexelsClient::cacheDir(const std::string& home) { return CacheFolder::in(home) + "/searches/wallpapers"; }

std::string PexelsClient::cacheFile(const std::string& home, const std::string& text, int page) {
    return cacheDir(home) + "/" + encode(text) + std::to_string(page) + ".json";
}

Task<void> PexelsClient::download(std::string text, int page, std::string apiKey, std::string target,
                                  Glib::RefPtr<Gio::Cancellable> cancellable) const {
    if (!PexelsKey::wellFormed(apiKey)) throw KeyRefused("The API key is not a key of the photo service");
    // The key goes as a header of each request of the program's own HTTP
    // client: never on a command line or in a file. A redirect is followed
    // here, and only within the service (the key would go along).
    HttpRequest request;
    request.url = searchUrl(text, page);
    request.headers = {{"Authorization", apiKey}};
    request.followRedirects = false;
    request.cancellable = std::move(cancellable);
    std::fill(apiKey.begin(), apiKey.end(), '\0');
    const std::string origin = originOf(request.url);
    std::exception_ptr failure;
    HttpResponse answer;
    try {
        Http http;
        for (int redirects = 0;; ++redirects) {
            try {
                answer = co_await http.send(request);
            } catch (const HttpError& e) {
                if (e.kind == HttpError::Kind::Cancelled) throw Cancelled(e.what());
                throw DownloadError(std::string("The photo service could not be reached: ") + e.what());
            }
            if (answer.status < 300 || answer.status > 399) break;
            const std::string next = redirectTarget(answer, request.url);
            if (next.empty())
                throw DownloadError("The photo service answered HTTP " + std::to_string(answer.status) +
                                    " without saying where to");
            if (originOf(next) != origin)
                throw DownloadError("The photo service sent the search on to another site (" + originOf(next) +
                                    "); it was not followed, so the API key stays with the service.");
            if (redirects >= kMaxRedirects) throw DownloadError("The photo service redirected too many times");
            request.url = next;
        }
        if (answer.status == 401 || answer.status == 403)
            throw KeyRefused("The photo service did not accept the API key");
        if (!answer.ok()) throw DownloadError("The photo service answered HTTP " + std::to_string(answer.status));
        (void)decodeAnswer(answer.body);
    } catch (...) {
        failure = std::current_exception();
    }
    for (auto& [name, value] : request.headers) std::fill(value.begin(), value.end(), '\0');
    if (failure) std::rethrow_exception(failure);
    // Whole or not at all: a reader never finds half an answer.
    co_await FileIO::writeText(target, answer.body);
}

} // namespace torvia
