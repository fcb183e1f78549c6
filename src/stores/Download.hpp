// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads a web address into a file with wget. The answer lands in
// "<file>.part" and replaces the file only once wget has exited 0 and the
// caller's check accepted the text, so a failed, partial or wrong-shaped
// answer (an error page, a rate-limit object) never stands as the file.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Download {
public:
    // Raises DownloadError for an address that is not http(s), a failed
    // wget run, or a text the check refused (the check raises); the part
    // file is removed in every case. Returns the stored text. options go
    // to wget before the address (a header, a start-up file).
    static Task<std::string> toFile(std::string url, std::string file,
                                    std::function<void(const std::string&)> check = {}, bool quiet = true,
                                    std::vector<std::string> options = {});

    // The same for a JSON document, with briefOptions(): the answer must
    // decode and pass the shape check (which raises); returns the decoded
    // document.
    static Task<nlohmann::json> json(std::string url, std::string file,
                                     std::function<void(const nlohmann::json&)> shape = {});

    // Options for toFile: one short line per download in the echo (and in
    // a failure's text), one retry, no endless wait on a silent server.
    static std::vector<std::string> briefOptions();

    // Decodes a JSON text; raises DownloadError when it is not JSON or
    // nests deeper than an outside document may.
    static nlohmann::json decode(const std::string& text);
};

} // namespace torvia
