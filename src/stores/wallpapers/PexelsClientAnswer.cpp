// SPDX-License-Identifier: GPL-3.0-or-later
// The photo service's search answer read.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/wallpapers/PexelsClient.hpp"

#include "platform/ExternalJson.hpp"

#include <stdexcept>

namespace torvia {

PexelsClient::Json PexelsClient::decodeAnswer(const std::string& text) {
    Json j = ExternalJson::parseObject<Json>(text, "The photo service's answer");
    if (!j.contains("photos") || !j["photos"].is_array())
        throw std::runtime_error("The photo service's answer has no \"photos\" list");
    return j;
}

} // namespace torvia
