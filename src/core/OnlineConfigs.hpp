// SPDX-License-Identifier: GPL-3.0-or-later
// The store's suggestions as the remote settings last gave them. Empty until
// a fetch succeeds; each successful fetch replaces them whole. Members keep
// the order of the remote text (the store reads the first and last group).
#pragma once

#include <nlohmann/json.hpp>

namespace torvia {

class OnlineConfigs {
public:
    static nlohmann::ordered_json suggestedThemes; // "suggestedthemes"
    static nlohmann::ordered_json suggestedIcons;  // "suggestedicons"
    static nlohmann::ordered_json vidSuggests;     // "commonvideosuggestion"
};

} // namespace torvia
