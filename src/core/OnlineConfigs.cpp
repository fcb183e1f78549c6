// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "core/OnlineConfigs.hpp"

namespace torvia {

nlohmann::ordered_json OnlineConfigs::suggestedThemes = nlohmann::ordered_json::object();
nlohmann::ordered_json OnlineConfigs::suggestedIcons = nlohmann::ordered_json::object();
nlohmann::ordered_json OnlineConfigs::vidSuggests = nlohmann::ordered_json::object();

} // namespace torvia
