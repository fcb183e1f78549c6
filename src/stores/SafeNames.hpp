// SPDX-License-Identifier: GPL-3.0-or-later
// Checks for names and addresses that arrive from the network and end up in
// a path or a command line.
#pragma once

#include <optional>
#include <string>

namespace torvia {

class SafeNames {
public:
    // One path segment of [A-Za-z0-9._-], not "." or "..", not starting
    // with "-" or ".": safe as a folder name and as a command argument.
    static bool isSegment(const std::string& name);

    // The text as one file name: "%", "/", control characters and a
    // leading "." percent-encoded, everything else kept.
    static std::string encodeFileName(const std::string& text);

    // root + "/" + rel when rel is made of non-empty segments, none
    // starting with "." or "-", and the result stays inside
    // root once the links of the existing part of the path are resolved.
    static std::optional<std::string> pathUnder(const std::string& root, const std::string& rel);

    // True for an absolute http or https address with a host.
    static bool isWebAddress(const std::string& url);

    // True when url is a web address with the same scheme, host and port
    // as base and a path below base's path (no ".." segments).
    static bool isUnder(const std::string& url, const std::string& base);
};

} // namespace torvia
