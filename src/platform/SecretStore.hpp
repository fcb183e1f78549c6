// SPDX-License-Identifier: GPL-3.0-or-later
// Secrets kept by the desktop's Secret Service (libsecret): one text per
// schema and set of attributes, in the default collection (the user's
// login keyring). Calls run on the main loop without blocking it.
#pragma once

#include "platform/Task.hpp"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace torvia {

class SecretError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    using Attributes = std::map<std::string, std::string>;

    // schema: a reverse-DNS name; its attributes are the keys of the maps
    // given below, all texts.
    explicit SecretStore(std::string schema);

    // The stored text, or nullopt when there is none. Raises SecretError
    // when the Secret Service cannot be reached.
    Task<std::optional<std::string>> lookup(Attributes attributes) const;
    // Stores the text under a label the keyring shows; raises SecretError.
    Task<void> store(Attributes attributes, std::string label, std::string secret) const;
    // Removes the text; raises SecretError.
    Task<void> clear(Attributes attributes) const;

private:
    std::string schema_;
};

} // namespace torvia
