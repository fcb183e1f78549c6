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
    static Task<void> replaceFolder(std::string source, std::string target);

    // Append: copies every entry of `source` whose name does not begin with
    // "." into `target` (made when missing); files of the same name are
    // overwritten, everything else in `target` stays.
    static Task<void> appendFolder(std::string source, std::string target);

    // Copies the wallpapers of an archive folder ("wal0", "wal1", or the
    // single file "wal1") next to the wallpaper `picture` of this home:
    // only plain files named as pictures, or named as `picture` itself.
    // Returns what was skipped and why (empty when all went in).
    static Task<std::vector<std::string>> restoreWallpapers(std::string source, std::string picture, std::string home);
};

} // namespace torvia
