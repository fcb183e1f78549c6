// SPDX-License-Identifier: GPL-3.0-or-later
// A zip archive's central directory, each name checked against its local
// header; used by the extractor before libarchive reads the members.
#pragma once

#include "platform/ArchiveAudit.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvia {

class ZipDirectory {
public:
    struct Member {
        std::string name;           // as stored, a folder with its "/"
        std::uint64_t stored = 0;   // compressed size
        std::uint64_t declared = 0; // uncompressed size
        std::uint64_t local = 0;    // where its local header lies
    };
    // Reads up to `length` bytes at `offset` (fewer at the end of the file).
    using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t length)>;

    // The members in directory order. Raises ArchiveError when the file is
    // no zip archive, the directory is damaged, holds more than maxEntries
    // members (0: no cap), a name twice, or a name that its local header
    // does not repeat byte for byte.
    static std::vector<Member> read(const ReadAt& readAt, std::uint64_t size, const std::string& name,
                                    std::uint64_t maxEntries);
};

} // namespace torvia
