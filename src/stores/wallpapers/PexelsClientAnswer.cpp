// SPDX-License-Identifier: GPL-3.0-or-later
// The photo service's search answer read.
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
