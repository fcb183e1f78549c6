// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/installer/InstallerLogic.hpp"

#include "core/SystemInfo.hpp"
#include "platform/FileIO.hpp"
#include "stores/PackageCopy.hpp"

#include <stdexcept>

namespace torvia {

// Builds the three parallel lists in one pass, so index i in dirs, names and kinds always
// describes the same folder; the filter runs only on the finished listing.
InstallerLogic::Listing InstallerLogic::listDirs(const std::string& dir, bool filterOn) {
    Listing l;
    std::vector<DirEntry> entries;
    try {
        entries = FileIO::list(dir);
    } catch (const FileError&) {
        // A folder that cannot be listed gives an empty listing instead of an error, so the page
        // then has nothing to show.
        return l;
    }
    for (const auto& e : entries) {
        if (!e.isDir) continue;
        int kind = 0;
        try {
            // If one folder cannot be classified, it becomes plain (kind 0); it is neither dropped
            // nor allowed to end the listing.
            kind = SystemInfo::folderKind(e.path);
        } catch (const std::exception&) {
            kind = 0;
        }
        l.dirs.push_back(e.path);
        l.names.push_back(e.name);
        l.kinds.push_back(kind);
    }
    return filterOn ? filterList(l) : l;
}

InstallerLogic::Listing InstallerLogic::filterList(const Listing& all) {
    Listing l;
    for (size_t i = 0; i < all.size(); ++i) {
        // Keeps only kinds 1 and 2, in their original order; for example, kinds [0,1,2,0] keep
        // entries 1 and 2.
        if (all.kinds[i] != 1 && all.kinds[i] != 2) continue;
        l.dirs.push_back(all.dirs[i]);
        l.names.push_back(all.names[i]);
        l.kinds.push_back(all.kinds[i]);
    }
    return l;
}

std::string InstallerLogic::parentOf(const std::string& dir) {
    std::string p = FileIO::parent(dir);
    // When FileIO::parent gives an empty string, the root is returned instead.
    return p.empty() ? "/" : p;
}

std::vector<std::string> InstallerLogic::places(const std::string& home) {
    return {home, home + "/Documents", home + "/Downloads", "/"};
}

Task<void> InstallerLogic::install(std::string home, std::string folder, int kind) {
    // Kind 1 goes to the themes destination and kind 2 to icons, chosen by the bool passed to
    // destination.
    if (kind != 1 && kind != 2) throw std::runtime_error(folder + " is neither a GTK theme nor an icon theme");
    co_await PackageCopy::copy(folder, PackageCopy::destination(home, kind == 1));
}

} // namespace torvia
