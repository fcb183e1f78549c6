// SPDX-License-Identifier: GPL-3.0-or-later
// The config archive "config.zip": one top folder "bckup" with copies of the
// saved folders and the enciphered descriptor "config.torvia". This is the
// archive's layout, the descriptor's encoding and check, the rules an
// archive's entries must keep before it is unpacked, and the path rules for
// the wallpapers it names.
#pragma once

#include "platform/ArchiveAudit.hpp"
#include "platform/ArchiveExtract.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

// An archive whose content cannot be used; the page shows it as corrupt.
class ConfigCorrupt : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfigArchive {
public:
    // The key of the descriptor, a build setting shared with the pack
    // descriptors.
    static std::string descriptorKey;

    // "theme", "icon", "exts", "kx+", "wal", in that order.
    static const std::vector<std::string>& partKeys();
    // Every part on, in that order.
    static nlohmann::ordered_json defaultSelection();

    // "<home>/.RuoData/Torvia", its "bckup" and "config.zip".
    static std::string workDir(const std::string& home);
    static std::string stagingDir(const std::string& home);
    static std::string stagedZip(const std::string& home);
    static constexpr const char* descriptorName = "config.torvia";

    // The descriptor as stored: compact JSON, padded, enciphered, Base64.
    static std::string encodeDescriptor(const nlohmann::ordered_json& conf);

    struct Descriptor { // NOLINT(bugprone-exception-escape): its implicit moves are ordered_json's, which may allocate
        nlohmann::ordered_json object;  // the whole decoded descriptor
        nlohmann::ordered_json avail;   // part key -> bool, in stored order
        nlohmann::ordered_json toApply; // avail with "appData": false appended
        std::vector<std::string> exts;  // when avail marks "exts" on
        nlohmann::ordered_json appdata;
        std::string walLight, walDark, appliedGTK3, appliedSHELL, appliedIcon;
    };

    // Decodes and checks a descriptor's text; raises ConfigCorrupt.
    static Descriptor decodeDescriptor(const std::string& stored);
    // Reads "bckup/config.torvia" of the work folder and decodes it.
    static Task<Descriptor> checkConfigValid(std::string workDir);
    // Whether "avail" holds each of the five parts with a boolean, which the
    // apply page needs to show its rows.
    static bool showable(const nlohmann::ordered_json& avail);

    // What every entry of a config archive must keep before it is unpacked.
    static ArchiveRules entryRules();
    // How the apply unpacks one: a zip whose every entry lies in "bckup",
    // links only between the entries of one saved folder (an icon theme's
    // links to its siblings), within the caps given.
    static ExtractRules extractRules(ExtractCaps caps = {});

    // A path under the home folder written with "~" (only a leading home
    // path followed by "/"), and back (only a leading "~/").
    static std::string homeToTilde(const std::string& path, const std::string& home);
    static std::string tildeToHome(const std::string& path, const std::string& home);
    // A wallpaper album entry: a name ending in ".jpg", ".jpeg", ".png" or
    // ".svg" (case-sensitive).
    static bool isPictureName(const std::string& name);
    // The folder a restored wallpaper may be copied into: the path made
    // absolute and free of "." and "..", under the home folder, and in no
    // hidden folder but GNOME's own ".local/share/backgrounds". Nothing when
    // the path breaks a rule.
    static std::optional<std::string> wallpaperFolder(const std::string& path, const std::string& home);
};

} // namespace torvia
