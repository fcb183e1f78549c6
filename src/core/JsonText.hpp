// SPDX-License-Identifier: GPL-3.0-or-later
// Text and switch members of JSON that comes from outside the program or
// from a file (the version document, the photo service, the extensions
// website, repository records, the scripts list, the backup's and the
// config archive's choices): a member that is missing or of another kind
// reads as "" or false.
#pragma once

#include <string>

namespace torvia {

class JsonText {
public:
    // The string member `key` of `obj`, or "" when `obj` is no object or
    // the member is missing or no string.
    template <typename Json>
    static std::string member(const Json& obj, const char* key) {
        if (!obj.is_object()) return {};
        auto it = obj.find(key);
        return it != obj.end() && it->is_string() ? it->template get<std::string>() : std::string();
    }
    // Whether `value` is the boolean true.
    template <typename Json>
    static bool isTrue(const Json& value) {
        return value.is_boolean() && value.template get<bool>();
    }
    // Whether `obj` is an object whose member `key` is the boolean true.
    template <typename Json>
    static bool isTrue(const Json& obj, const std::string& key) {
        if (!obj.is_object()) return false;
        auto it = obj.find(key);
        return it != obj.end() && isTrue(*it);
    }
};

} // namespace torvia
