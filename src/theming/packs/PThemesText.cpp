// SPDX-License-Identifier: GPL-3.0-or-later
// The pack registry's work on text alone: folder names, the descriptors
// ("tv.json" as it stands, "tv.ruo" deciphered with the descriptor key) and
// the weather script's rewrite.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "theming/packs/PThemes.hpp"

#include "platform/Cipher.hpp"
#include "platform/ExternalJson.hpp"

#include "torvia_config.h"

#include <charconv>

namespace torvia {

namespace {

constexpr bool isAsciiKey(const char* k, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(k[i]) < 0x20 || static_cast<unsigned char>(k[i]) > 0x7e) return false;
    return true;
}
static_assert(sizeof(TORVIA_DESCRIPTOR_KEY) - 1 == 32, "descriptor_key must be 32 characters");
static_assert(isAsciiKey(TORVIA_DESCRIPTOR_KEY, sizeof(TORVIA_DESCRIPTOR_KEY) - 1),
              "descriptor_key must be printable ASCII");

} // namespace

std::string PThemes::descriptorKey = TORVIA_DESCRIPTOR_KEY;

nlohmann::json PThemes::parseDescriptor(const std::string& text, const std::string& what) {
    return ExternalJson::parseObject(text, what);
}

nlohmann::json PThemes::decodeDescriptor(const std::string& ruoText) {
    return parseDescriptor(Cipher::decryptText(ruoText, descriptorKey), "tv.ruo");
}

std::optional<int> PThemes::packNumber(const std::string& folderName) {
    static const std::string prefix = "UID";
    if (folderName.size() <= prefix.size() || folderName.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string digits = folderName.substr(prefix.size());
    if (digits.size() > 9) return std::nullopt; // keeps within int
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    int n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

std::optional<std::string> PThemes::quietWget(const std::string& script) {
    std::size_t i = script.find("wget");
    std::size_t j = script.find("-O");
    if (i == std::string::npos || j == std::string::npos) return std::nullopt;
    if (j < i + 4) return std::nullopt;
    if (script.substr(i + 4, j - (i + 4)).find("-q") != std::string::npos) return std::nullopt;
    std::string out = script;
    out.replace(i, 4, "wget -q");
    return out;
}

} // namespace torvia
