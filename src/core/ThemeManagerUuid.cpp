// SPDX-License-Identifier: GPL-3.0-or-later
// The form of an extension UUID.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "core/ThemeManager.hpp"

#include <algorithm>
#include <cctype>

namespace torvia {

bool ThemeManager::isExtensionUuid(const std::string& uuid) {
    if (uuid.empty() || uuid.size() > 255) return false;
    if (!std::isalnum(static_cast<unsigned char>(uuid.front()))) return false;
    if (uuid.find('@') == std::string::npos) return false;
    return std::all_of(uuid.begin(), uuid.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '-' || ch == '@';
    });
}

} // namespace torvia
