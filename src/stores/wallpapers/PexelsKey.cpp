// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/PexelsKey.hpp"

#include "core/Text.hpp"
#include "platform/Failure.hpp"
#include "platform/SecretStore.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace torvia {

namespace {

// Built once on first use and shared by load, save and forget, so all three reach the same keyring
// collection.
const SecretStore& keyring() {
    static const SecretStore store("io.github.torvia.Torvia.PhotoServiceKey");
    return store;
}

// The one attribute set that lookup, store and clear all use, so every call addresses the same
// entry.
const SecretStore::Attributes& which() {
    static const SecretStore::Attributes attrs{{"service", "pexels"}};
    return attrs;
}

} // namespace

// Accepts 1 to 256 characters, each a letter or digit: "abc123" passes, while "", "ab-12" or a
// 257-character key fails.
bool PexelsKey::wellFormed(const std::string& key) {
    return !key.empty() && key.size() <= 256 &&
           std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

Task<std::optional<std::string>> PexelsKey::load() {
    try {
        co_return co_await keyring().lookup(which());
    } catch (const std::exception& e) {
        // A keyring failure is reported and then falls through to nullopt, so the caller sees the
        // same result as for no stored key and never an exception.
        reportFailure("The photo service's API key cannot be read", e);
    }
    co_return std::nullopt;
}

Task<void> PexelsKey::save(std::string key) {
    key = text::trim(key);
    // The check runs on the trimmed text, so surrounding whitespace from a paste does not reject a
    // key.
    if (!wellFormed(key)) throw std::invalid_argument("An API key holds only letters and digits.");
    co_await keyring().store(which(), "Torvia: Pexels API key", std::move(key));
}

Task<void> PexelsKey::forget() { co_await keyring().clear(which()); }

} // namespace torvia
