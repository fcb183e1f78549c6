// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP client on the GLib main loop (libsoup 3).
//
// One Http holds one connection pool. A request is a Task that resolves with
// the status, headers and body once the whole body has arrived; it raises
// HttpError when the host cannot be reached, a time limit passes (the
// whole-request deadline, 30 s unless the request sets its own), the body
// grows past the request's cap (1 MB unless the request sets its own), the
// request is cancelled, or the body cannot be read. Each of these cancels
// the request at once. An error status (404, 500, ...) is an answer, not a
// failure: check HttpResponse::ok().
//
// Request headers (Authorization and the like) are sent as given and never
// printed; error texts name the method, host and path only (no query, no
// headers), so keys in either never reach a log.
#pragma once

#include "platform/Task.hpp"

#include <giomm/cancellable.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

typedef struct _SoupSession SoupSession;

namespace torvia {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;        // sent when not empty
    std::string contentType; // of body
    // Whole request, from start to last body byte; 0 is taken as the
    // default, so a request always ends.
    unsigned timeoutMs = defaultDeadlineMs;
    // Largest answer body accepted (a longer one, announced or arriving, is
    // a failure); 0 is taken as the default. Documents: documentCap.
    std::size_t maxBodyBytes = documentCap;
    // Cancels the request from outside (a page that closed, say).
    Glib::RefPtr<Gio::Cancellable> cancellable;
    // False: a redirect is not followed but is the answer (its status and
    // "Location" header), so that the caller decides where its headers go.
    bool followRedirects = true;

    static constexpr unsigned defaultDeadlineMs = 30000;
    static constexpr std::size_t documentCap = 1u << 20;
};

struct HttpResponse {
    int status = 0;
    std::string reason;
    HttpHeaders headers;
    std::string body;

    bool ok() const { return status >= 200 && status < 300; }
    // First header of that name (case-insensitive), or empty.
    std::string header(const std::string& name) const;
};

class HttpError : public std::runtime_error {
public:
    enum class Kind { Network, Timeout, BadAddress, TooLarge, Cancelled };
    HttpError(const std::string& what, Kind kind) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

struct HttpOptions {
    // From the start of a request until its headers are written (name
    // lookup and connection included).
    unsigned connectTimeoutMs = 10000;
    // Longest silence while sending the request or receiving the answer.
    unsigned ioTimeoutMs = 20000;
    std::string userAgent = "Torvia";
};

class Http {
public:
    // The default options are made inside (see CommandRunner()).
    Http();
    explicit Http(HttpOptions options);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    Task<HttpResponse> send(HttpRequest request);
    // A GET with the default deadline and the document cap unless given.
    Task<HttpResponse> get(std::string url, HttpHeaders headers = {}, unsigned timeoutMs = 0,
                           std::size_t maxBodyBytes = 0);

    const HttpOptions& options() const { return options_; }

    // base + path + "?" + the query with every name and value percent-encoded,
    // e.g. url("https://api.example.com", "/search", {{"q", "a b"}}).
    static std::string url(const std::string& base, const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& query = {});
    // Percent-encodes every byte outside the unreserved set.
    static std::string escape(const std::string& text);

private:
    HttpOptions options_;
    SoupSession* session_;
};

} // namespace torvia
