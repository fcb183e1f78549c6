// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME Shell extensions website: the query and info endpoints, their
// downloads (wget into a part file, curl for searches) and the reading of
// their answers.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace torvia {

class ExtensionsWebsite {
public:
    using Json = nlohmann::ordered_json;

    // An answer that is missing, unreadable or not in the website's shape.
    class AnswerError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // baseUrl: scheme and host, no trailing "/".
    explicit ExtensionsWebsite(std::string baseUrl);
    // The website of this build.
    static ExtensionsWebsite production();

    const std::string& baseUrl() const { return base_; }

    // "/extension-query/?page=1&shell_version=V"
    std::string homeUrl(const std::string& shellVersion) const;
    // "/extension-query/?search=T&shell_version=V", every blank of the
    // terms sent as "+" and every other reserved character escaped.
    std::string searchUrl(const std::string& terms, const std::string& shellVersion) const;
    // "/extension-info/?uuid=U&shell_version=K"
    std::string infoUrl(const std::string& uuid, const std::string& versionKey) const;

    // The address of a picture path of an answer ("icon", "screenshot"):
    // the website followed by the path when the path is a text beginning
    // with a single "/", else empty (nothing outside the website is loaded).
    std::string pictureUrl(const Json& path) const;

    // The home answer, downloaded into cacheFile when that file is missing
    // (through a part file, kept only when it decodes) and read from it.
    // Raises when it cannot be downloaded or is not an object with an
    // "extensions" list; a cache file that does not decode is removed, so
    // that the next opening downloads it again.
    Task<Json> loadHome(std::string cacheFile, std::string shellVersion) const;

    // The website's answer to a search as a map from UUID to extension
    // object, in the answer's order; entries without a UUID of the extension
    // form are left out with a printed line. Raises when curl fails or the
    // answer is not in the website's shape. The answer is decoded on a
    // background worker.
    Task<Json> search(std::string terms, std::string shellVersion) const;

    // The website's object for one extension, downloaded into
    // "<workingDir>/info.json" (through a part file) and read back from there.
    // Raises with the failure's text.
    Task<Json> fetchInfo(std::string uuid, std::string versionKey, std::string workingDir) const;

    // The pure parts.
    // An info answer: a JSON object, else AnswerError.
    static Json decodeInfoAnswer(const std::string& text);
    // An object with an "extensions" list, else AnswerError.
    static Json decodeQueryAnswer(const std::string& text);
    // The map of search(): UUID -> entry, in order, bad UUIDs left out.
    static Json resultMap(const Json& answer);
    // Moves the User Themes entry to the front of the list; the others keep
    // their order.
    static void moveUserThemesFirst(Json& extensions);

private:
    std::string base_;
};

} // namespace torvia
