// SPDX-License-Identifier: GPL-3.0-or-later
// Text members of JSON that comes from outside the program (the version
// document, the photo service, the extensions website, the scripts list):
// a member that is missing or holds anything but a string reads as "".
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
};

} // namespace torvia
