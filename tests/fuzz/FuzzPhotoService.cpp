// SPDX-License-Identifier: GPL-3.0-or-later
// The photo service's search answer, and where each photo of it would be
// kept: always a plain file in the wallpaper folder.
#include "FuzzTarget.hpp"

#include "stores/wallpapers/PexelsClient.hpp"
#include "stores/wallpapers/PhotoApply.hpp"

#include <stdexcept>

using namespace torvia;

TORVIA_FUZZ_TARGET("photo-service") {
    PexelsClient::Json answer;
    try {
        answer = PexelsClient::decodeAnswer(std::string(input));
    } catch (const std::runtime_error&) {
        return;
    }
    const std::string folder = "/home/user/PexelWallpapers/";
    for (const auto& photo : answer["photos"]) {
        if (!photo.is_object() || !photo.contains("src") || !photo["src"].is_object()) continue;
        for (const auto& [size, url] : photo["src"].items()) {
            if (!url.is_string()) continue;
            const std::string target = PhotoApply::target("/home/user", url.get<std::string>());
            FUZZ_REQUIRE(target.rfind(folder, 0) == 0);
            const std::string name = target.substr(folder.size());
            FUZZ_REQUIRE(!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..");
        }
    }
}
