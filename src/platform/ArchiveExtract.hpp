// SPDX-License-Identifier: GPL-3.0-or-later
// The one way an archive from outside is unpacked: libarchive reads it once,
// in process, and the same pass checks every entry and writes it. Nothing is
// listed by one program and unpacked by another.
//
// What is written lands in a fresh private folder (mode 0700) made for this
// extraction and nowhere else. Every file is created relative to that
// folder's descriptor, one path component at a time, never following a link
// and never replacing what is there; owners and set-user-ID, set-group-ID
// and sticky bits are never restored. An entry is refused when its name is
// empty, absolute, holds ".." or a backslash, lies outside the required top
// folder, is stored twice or below a link, or is a device, FIFO or socket;
// a hard link is refused unless it names a file written before it in the
// same top-level folder; a symbolic link is refused unless its target,
// resolved inside its link folder (see ExtractRules::linkDepth) through the
// archive's other links, stays there. In a zip archive the names of the
// central directory must equal those of the local headers.
//
// Caps are counted on what is actually written: total bytes, entries, and
// per entry the ratio of written to stored bytes, and no entry may write
// more than it declares. Past a cap, or at the first refused entry, the
// extraction stops, its folder is removed and ArchiveError is raised.
#pragma once

#include "platform/ArchiveAudit.hpp"
#include "platform/Task.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvia {

struct ExtractCaps {
    std::uint64_t maxBytes = std::uint64_t{4} << 30; // bytes written in all
    std::uint64_t maxEntries = 200000;               // entries of any kind
    std::uint64_t maxRatio = 1000;                   // written / stored, per entry
};

struct ExtractRules {
    enum class Format { Zip, Tar }; // Tar: plain, gzip, xz, bzip2 and the other filters tar reads
    Format format = Format::Zip;
    // Every entry lies in this folder (e.g. "bckup"); empty: anywhere.
    std::string under;
    // Every entry lies in one top folder, whatever its name; the top entry
    // must be that folder.
    bool oneTop = false;
    // The folder a link must stay in: the first linkDepth components of the
    // link's own path (1: its top-level folder; 2 for "bckup/.icons/...":
    // the folder restored as a whole). 0: the extraction folder itself. A
    // link that is itself such a folder is refused.
    std::size_t linkDepth = 1;
    bool allowLinks = true;
    ExtractCaps caps;
};

struct ExtractResult {
    std::vector<ArchiveEntry> entries; // in archive order, names as written
    std::uint64_t bytes = 0;           // file content written
};

class ArchiveExtract {
public:
    // Unpacks the archive file into `destination`, which must not exist:
    // it is made (mode 0700, its parent must exist) and holds what the
    // archive holds. Raises ArchiveError with the reason, after removing
    // `destination`, when the archive cannot be read, an entry is refused or
    // a cap is passed.
    static ExtractResult extractSync(const std::string& archivePath, const std::string& destination,
                                     const ExtractRules& rules);
    // The same for an archive held in memory; name stands for it in errors.
    static ExtractResult extractBytes(std::string_view bytes, const std::string& name, const std::string& destination,
                                      const ExtractRules& rules);
    // extractSync on a worker.
    static Task<ExtractResult> extract(std::string archivePath, std::string destination, ExtractRules rules);
};

} // namespace torvia
