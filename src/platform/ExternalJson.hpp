// SPDX-License-Identifier: GPL-3.0-or-later
// The one way to read a JSON document that comes from outside the program:
// the settings file, theme-pack descriptors, theme records, the remote
// settings and every web service's answer.
//
// A document nested deeper than maxDepth (arrays and objects inside each
// other) is refused before it is parsed: such a value would later overflow
// the stack when it is copied or written out. A refused document and one
// that is not JSON at all both raise ExternalJson::Error, so callers handle
// them in one way, as an unreadable document.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace torvia {

class ExternalJson {
public:
    static constexpr int maxDepth = 64;

    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The parsed document; Json is nlohmann::json or nlohmann::ordered_json.
    template <typename Json = nlohmann::json>
    static Json parse(std::string_view text) {
        checkDepth(text);
        try {
            // cppcheck-suppress invalidLifetime ; parse copies, the caller's text outlives it
            return Json::parse(text.begin(), text.end());
        } catch (const nlohmann::json::exception& e) {
            throw Error(std::string("not JSON: ") + e.what());
        }
    }

    // The same, for a document that must be a JSON object; `what` names it
    // in the error ("data.json", "tv.json", ...).
    template <typename Json = nlohmann::json>
    static Json parseObject(std::string_view text, const std::string& what) {
        Json doc;
        try {
            doc = parse<Json>(text);
        } catch (const Error& e) {
            throw Error(what + " is " + e.what());
        }
        if (!doc.is_object()) throw Error(what + " is not a JSON object");
        return doc;
    }

    // Raises Error when arrays and objects nest deeper than maxDepth
    // (brackets inside strings do not count).
    static void checkDepth(std::string_view text);
};

} // namespace torvia
