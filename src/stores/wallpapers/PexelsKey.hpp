// SPDX-License-Identifier: GPL-3.0-or-later
// The user's API key of the photo service, kept in the desktop's keyring
// (never in the settings file, which goes into config archives).
#pragma once

#include "platform/Task.hpp"

#include <optional>
#include <string>

namespace torvia {

class PexelsKey {
public:
    // Letters and digits only (the service's keys are 56 of them).
    static bool wellFormed(const std::string& key);

    // The stored key; nullopt when there is none or the keyring cannot be
    // reached (printed, without the key).
    static Task<std::optional<std::string>> load();
    // Stores a key (trimmed); raises when it is not well formed or the
    // keyring refuses it.
    static Task<void> save(std::string key);
    static Task<void> forget();
};

} // namespace torvia
