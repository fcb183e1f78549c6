// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one repository record as the code-hosting service's REST API
// gives it (a search answer's "items" entry, or a whole record answer).
// Fields of the wrong type read as absent.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace torvia {

class RepoRecord {
public:
    // A text field, or nothing when absent, null or not a text.
    static std::optional<std::string> text(const nlohmann::json& record, const char* key);
    // A number field as text ("0" when absent).
    static std::string count(const nlohmann::json& record, const char* key);
    static bool archived(const nlohmann::json& record);
    // "login" of "owner", or "".
    static std::string owner(const nlohmann::json& record);
    // "key" of "license", or "N/A" when the licence is null or absent.
    static std::string licence(const nlohmann::json& record);
    // The date part (before "T") of "created_at" / "updated_at".
    static std::optional<std::string> date(const nlohmann::json& record, const char* key);

    // The clone name: the last "/" segment of "clone_url" cut before its
    // last "."; nothing when that is not one safe folder name.
    static std::optional<std::string> cloneName(const std::string& cloneUrl);

    // Shape checks for downloaded answers: a search answer has an "items"
    // list; a record is an object with a text "name". Raise otherwise.
    static void checkSearchAnswer(const nlohmann::json& answer);
    static void checkRecord(const nlohmann::json& record);
};

} // namespace torvia
