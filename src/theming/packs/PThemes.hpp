// SPDX-License-Identifier: GPL-3.0-or-later
// The premium theme packs: folders "UID<n>" (n above 5) under "<home>/KX",
// each described by a plain "tv.json" or an enciphered "tv.ruo", and the
// steps that apply one of them.
#pragma once

#include "platform/CommandRunner.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

// Pack number to descriptor, in the order the scan stored them. Cards and
// the preview page hold the number and the descriptor of the pack they
// show: a later scan never changes what they address.
using PackMap = nlohmann::ordered_map<int, nlohmann::json>;

class PThemes {
public:
    static PackMap themeMap;

    // Rebuilds themeMap from "<home>/KX": the new registry is built aside
    // and put in place in one step once the scan has ended, so the one
    // shown stays whole meanwhile. Fails when "<home>/KX" cannot be listed
    // (the registry is then empty); a folder or descriptor that cannot be
    // read is printed and skipped, so the packs after it are still found.
    static Task<void> populatePThemes();

    // Applies pack `number` as `descriptor` describes it: quiets its weather
    // script, starts its "apply" command in its folder, and for packs 6, 7
    // and 8 sets the pack's wallpaper and, 3 seconds later, starts the copy
    // of the theme's GTK 4 files into "<home>/.config". A failure to read or
    // write the weather script reaches the caller before anything starts.
    static Task<void> applyPack(int number, nlohmann::json descriptor);

    // Rewrites the first "wget" of the pack's weather script as "wget -q"
    // (see quietWget); the file keeps its permissions.
    static Task<void> quietWeatherScript(std::string packFolder);

    // ---- Pieces, exposed for pages and tests ----

    // n for a folder name that is exactly "UID" followed by n in decimal
    // (no sign, no leading zero); nullopt for any other name.
    static std::optional<int> packNumber(const std::string& folderName);
    // "<home>/KX/UID<n>".
    static std::string packFolder(int number);
    // The descriptor of one pack folder: "tv.json" when present, else
    // "tv.ruo" deciphered; nullopt when the folder holds neither. Raises
    // when the file cannot be read, deciphered or parsed, or is not a JSON
    // object.
    static Task<std::optional<nlohmann::json>> readDescriptor(std::string folder);
    // Parses the text of a "tv.json" (what names it in the error): a JSON
    // object, else ExternalJson::Error.
    static nlohmann::json parseDescriptor(const std::string& text, const std::string& what);
    // Deciphers and parses the text of a "tv.ruo".
    static nlohmann::json decodeDescriptor(const std::string& ruoText);
    // The script with its first "wget" made quiet, or nullopt when it stays
    // as it is: no "wget" or no "-O", the first "-O" less than 4 characters
    // after the first "wget", or "-q" already between them.
    static std::optional<std::string> quietWget(const std::string& script);

    // Number and descriptor at a position; std::out_of_range when there is
    // no pack there.
    static int numberAt(int position);
    static const nlohmann::json& descriptorAt(int position);

    // What the special packs do beyond their own command.
    struct SpecialPack {
        std::string picture;  // wallpaper set first
        std::string copyFrom; // then, after the pause, this folder is merged
        std::string copyTo;   // into this one by the tree copy
    };
    static std::optional<SpecialPack> specialPack(int number, const std::string& home);

    // Starts a command without waiting for it; a failure is printed with
    // the label (the production value of the startCommand link).
    static void startDetached(std::vector<std::string> argv, CommandOptions options, std::string label);

    // The wallpaper and the commands go through pageLinks().setWallpaper
    // and pageLinks().startCommand.
    // Pause between a special pack's wallpaper and its copy.
    static unsigned specialPackPauseMs;
    // The descriptor key (the build setting).
    static std::string descriptorKey;
};

} // namespace torvia
