// SPDX-License-Identifier: GPL-3.0-or-later
// The config archive's descriptor "config.torvia" and the wallpaper paths it
// names. The first byte picks the form of the rest: 0 the stored text as it
// is (Base64 of the cipher text), else the rest as the plain document,
// enciphered with the descriptor key first so that the checks behind the
// cipher are reached.
#include "FuzzTarget.hpp"

#include "maintenance/config/ConfigArchive.hpp"
#include "platform/Cipher.hpp"

using namespace torvia;

namespace {

void checkWallpaper(const std::string& stored, const std::string& home) {
    const std::string path = ConfigArchive::tildeToHome(stored, home);
    if (auto folder = ConfigArchive::wallpaperFolder(path, home)) {
        FUZZ_REQUIRE(*folder == home || folder->rfind(home + "/", 0) == 0);
        FUZZ_REQUIRE(folder->find("/../") == std::string::npos);
        FUZZ_REQUIRE(folder->size() < 3 || folder->compare(folder->size() - 3, 3, "/..") != 0);
    }
    (void)ConfigArchive::homeToTilde(path, home);
    (void)ConfigArchive::isPictureName(stored);
}

} // namespace

TORVIA_FUZZ_TARGET("config-descriptor") {
    if (input.empty()) return;
    const std::string rest(input.substr(1));
    const std::string stored = input[0] == 0 ? rest : Cipher::encryptText(rest, ConfigArchive::descriptorKey);

    ConfigArchive::Descriptor d;
    try {
        d = ConfigArchive::decodeDescriptor(stored);
    } catch (const ConfigCorrupt&) {
        return;
    }
    (void)ConfigArchive::showable(d.avail);
    FUZZ_REQUIRE(d.toApply.contains("appData"));
    const std::string home = "/home/user";
    checkWallpaper(d.walLight, home);
    checkWallpaper(d.walDark, home);

    // What the backup writes, the apply reads back unchanged.
    const ConfigArchive::Descriptor again = ConfigArchive::decodeDescriptor(ConfigArchive::encodeDescriptor(d.object));
    FUZZ_REQUIRE(again.object == d.object);
    FUZZ_REQUIRE(again.exts == d.exts);
}
