// SPDX-License-Identifier: GPL-3.0-or-later
// How a pack card and the pack preview draw a descriptor: its texts, its
// colours (with the palette standing in for missing or unreadable ones) and
// its preview picture.
#pragma once

#include "core/Color.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace torvia {

class PackLook {
public:
    // A descriptor colour: six hexadecimal digits RRGGBB, read as the opaque
    // colour 0xffRRGGBB; nullopt for anything else.
    static std::optional<Color> parseColor(const nlohmann::json& value);

    // The colour drawn in place of entry `index` when it is missing or does
    // not parse: the palette's "sltbg" for even indexes, "altbg" for odd
    // ones (fixed greys when the palette lacks them).
    static Color fallbackColor(std::size_t index, const ColorMap& palette);

    // The card's gradient: from colour 1 (top left) to colour 0 (bottom right).
    struct Gradient {
        Color topLeft;
        Color bottomRight;
    };
    static Gradient cardGradient(const nlohmann::json& descriptor, const ColorMap& palette);

    // The preview's colour bars: one per entry of "color", unreadable ones
    // replaced by their fallback; the two fallbacks when there is no entry.
    static std::vector<Color> previewColors(const nlohmann::json& descriptor, const ColorMap& palette);

    // The frame of a colour bar: black at alpha 51 around a colour whose
    // HSL lightness is 0.5 or more, white at alpha 153 around darker ones.
    static Color barFrame(Color color);
    static double lightness(Color color);

    // A text member, or empty when it is missing or not text.
    static std::string text(const nlohmann::json& descriptor, const std::string& key);
    // "version" as shown: a text as it stands, any other value as JSON,
    // "null" when missing.
    static std::string versionText(const nlohmann::json& descriptor);
    // The text items of "tags" (others are left out).
    static std::vector<std::string> tags(const nlohmann::json& descriptor);
    // The preview picture with every "~" replaced by the home folder, or
    // nullopt when "preview" is "N/A" (or missing, or not text): the page
    // then shows the large title and the colour bars.
    static std::optional<std::string> previewPicture(const nlohmann::json& descriptor, const std::string& home);
};

} // namespace torvia
