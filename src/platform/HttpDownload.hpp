// SPDX-License-Identifier: GPL-3.0-or-later
// Streams one HTTP GET into a file (libsoup 3), reporting progress after each
// piece and computing the SHA-256 of the body as it arrives.
//
// The download raises HttpError when the host cannot be reached, a limit
// passes, the answer is not a success (2xx), the body ends before its
// announced length or grows beyond maxBytes; the partly written file is then
// removed. Error texts name the host and path only, never the query.
#pragma once

#include "platform/Http.hpp"
#include "platform/Task.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace torvia {

struct DownloadOptions {
    unsigned connectTimeoutMs = 10000; // until the request is written
    unsigned ioTimeoutMs = 20000;      // longest silence while receiving
    std::uint64_t maxBytes = 0;        // 0: no limit
    std::string userAgent = "Torvia";
    // Cancelling it stops the download (HttpError of kind Cancelled; the
    // partly written file is removed).
    Glib::RefPtr<Gio::Cancellable> cancellable;
};

struct DownloadResult {
    std::uint64_t bytes = 0;
    std::string sha256; // lower-case hex
};

class HttpDownload {
public:
    // received bytes so far and the announced length (nullopt without one).
    using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

    // Creates or overwrites `path` with the body of a GET of `url`.
    static Task<DownloadResult> toFile(std::string url, std::string path, Progress progress, DownloadOptions options);
    // With the default options, made inside (see CommandRunner()).
    static Task<DownloadResult> toFile(std::string url, std::string path, Progress progress);
};

} // namespace torvia
