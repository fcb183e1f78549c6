// SPDX-License-Identifier: GPL-3.0-or-later
// Lists the entries of an archive (zip, tar and the other formats libarchive
// reads) without unpacking it, and checks them against rules: for archives
// this program wrote itself. An archive from outside is unpacked by
// ArchiveExtract, whose one pass checks what it writes.
//
// The checks are on the entry names and kinds as stored: every entry under
// one folder, no absolute path, no ".." or backslash, no special files, no
// entry stored below a link, no two entries of one path, and every link,
// followed through the archive's other links, landing inside the root.
#pragma once

#include "platform/Task.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvia {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArchiveEntry {
    enum class Kind { File, Dir, Symlink, Hardlink, Special };
    std::string path; // as stored, a folder without its trailing "/"
    Kind kind = Kind::File;
    std::int64_t size = 0;  // bytes of a file's content; 0 when not stored
    std::string linkTarget; // a link's target as stored
};

struct ArchiveRules {
    // Every entry must lie in this folder (e.g. "bckup"); empty: anywhere
    // below the unpacking folder. Links must land inside it as well.
    std::string under;
    bool allowLinks = true;
    // Caps; 0 means none.
    std::uint64_t maxTotalSize = 0;
    std::size_t maxEntries = 0;
};

class ArchiveAudit {
public:
    // Synchronous: reads the whole catalogue. Raises ArchiveError when the
    // file cannot be opened or is not an archive libarchive can read.
    static std::vector<ArchiveEntry> listSync(const std::string& archivePath);
    // The same for an archive held in memory; name stands for it in errors.
    static std::vector<ArchiveEntry> listBytes(std::string_view bytes, const std::string& name);

    // The first entry that breaks a rule, as "<entry>: <reason>"; nothing
    // when every entry keeps them.
    static std::optional<std::string> findProblem(const std::vector<ArchiveEntry>& entries, const ArchiveRules& rules);

    // On a worker: the catalogue, and the catalogue after the check (raises
    // ArchiveError with the problem).
    static Task<std::vector<ArchiveEntry>> list(std::string archivePath);
    static Task<std::vector<ArchiveEntry>> check(std::string archivePath, ArchiveRules rules);
};

} // namespace torvia
