// SPDX-License-Identifier: GPL-3.0-or-later
// Putting the folders and wallpapers of an unpacked config archive back into
// the home folder.
#pragma once

#include "platform/Task.hpp"

#include <string>
#include <vector>

namespace torvia {

class ConfigRestore {
public:
    ConfigRestore() = delete;

    // Replace: `target` becomes a copy of `source`. The copy is made beside
    // the old folder, which is moved aside, the copy renamed into place and
    // only then the old one removed; when any step fails the old folder is
    // back in place. Missing parents of `target` are created.
    // `target` lies in `home`; the folders between them are real folders
    // (made when missing), never links: the restore goes where the path
    // says, whatever links the home holds.
    static Task<void> replaceFolder(std::string source, std::string target, std::string home);

    // Append: copies every entry of `source` whose name does not begin with
    // "." into `target` (made when missing); files of the same name are
    // overwritten, everything else in `target` stays.
    static Task<void> appendFolder(std::string source, std::string target, std::string home);

    // Copies the wallpapers of an archive folder ("wal0", "wal1", or the
    // single file "wal1") next to the wallpaper `picture` of this home:
    // only plain files named as pictures, or named as `picture` itself, that
    // decode as pictures. They are written with mode 0644 into a folder
    // reached from the home without following a link; only folders below
    // "~/Pictures" and "~/.local/share/backgrounds" are ever made.
    // Returns what was skipped and why (empty when all went in).
    static Task<std::vector<std::string>> restoreWallpapers(std::string source, std::string picture, std::string home);
};

} // namespace torvia
