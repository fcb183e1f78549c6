// SPDX-License-Identifier: GPL-3.0-or-later
// The theme pack descriptors and what the cards and the preview page read
// from them. The first byte picks the form of the rest: 0 a "tv.json",
// 1 a "tv.ruo" as stored (Base64 of the cipher text), else the rest as the
// plain document enciphered into a "tv.ruo" first, so that the JSON behind
// the cipher is reached. The rest is also read as a pack folder's name and
// as the pack's weather script.
#include "FuzzTarget.hpp"

#include "platform/Cipher.hpp"
#include "platform/ExternalJson.hpp"
#include "theming/packs/PThemes.hpp"
#include "theming/packs/PackLook.hpp"

using namespace torvia;

TORVIA_FUZZ_TARGET("pack-descriptor") {
    if (input.empty()) return;
    const std::string rest(input.substr(1));
    nlohmann::json d;
    try {
        if (input[0] == 0) d = PThemes::parseDescriptor(rest, "tv.json");
        else if (input[0] == 1) d = PThemes::decodeDescriptor(rest);
        else {
            // What is enciphered deciphers to the same text (malformed UTF-8 replaced).
            const std::string stored = Cipher::encryptText(rest, PThemes::descriptorKey);
            FUZZ_REQUIRE(Cipher::decryptText(stored, PThemes::descriptorKey) == Cipher::validUtf8(rest));
            d = PThemes::decodeDescriptor(stored);
        }
    } catch (const ExternalJson::Error&) {
        d = nullptr;
    } catch (const CipherError&) {
        d = nullptr;
    }
    if (auto number = PThemes::packNumber(rest)) FUZZ_REQUIRE("UID" + std::to_string(*number) == rest);
    if (auto quiet = PThemes::quietWget(rest)) FUZZ_REQUIRE(quiet->size() == rest.size() + 3);
    if (d.is_null()) return;
    FUZZ_REQUIRE(d.is_object());

    ColorMap palette;
    palette.set("sltbg", 0xff3584e4u);
    (void)PackLook::cardGradient(d, palette);
    const auto bars = PackLook::previewColors(d, palette);
    FUZZ_REQUIRE(!bars.empty());
    for (Color c : bars) (void)PackLook::barFrame(c);
    for (const char* key : {"name", "type", "author", "description", "apply"}) (void)PackLook::text(d, key);
    (void)PackLook::versionText(d);
    (void)PackLook::tags(d);
    if (auto picture = PackLook::previewPicture(d, "/home/user")) FUZZ_REQUIRE(picture->find('~') == std::string::npos);
}
