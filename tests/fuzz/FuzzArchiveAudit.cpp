// SPDX-License-Identifier: GPL-3.0-or-later
// The archive catalogue (libarchive, any format it reads) and the audit of
// its entries, as the config archive's apply and the updater run them
// before an archive is unpacked.
#include "FuzzTarget.hpp"

#include "maintenance/config/ConfigArchive.hpp"
#include "platform/ArchiveAudit.hpp"

using namespace torvia;

namespace {

// The parts of a stored path, as the audit reads it.
std::vector<std::string> parts(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") out.push_back(part);
        start = end + 1;
    }
    return out;
}

} // namespace

TORVIA_FUZZ_TARGET("archive-audit") {
    std::vector<ArchiveEntry> entries;
    try {
        entries = ArchiveAudit::listBytes(input, "fuzz input");
    } catch (const ArchiveError&) {
        return;
    }
    const ArchiveRules config = ConfigArchive::entryRules();
    if (!ArchiveAudit::findProblem(entries, config)) {
        // Every entry the audit lets through lies inside "bckup".
        for (const ArchiveEntry& e : entries) {
            FUZZ_REQUIRE(!e.path.empty() && e.path.front() != '/');
            FUZZ_REQUIRE(e.path.find('\\') == std::string::npos);
            FUZZ_REQUIRE(e.kind != ArchiveEntry::Kind::Special);
            const auto p = parts(e.path);
            FUZZ_REQUIRE(!p.empty() && p.front() == "bckup");
            for (const auto& part : p) FUZZ_REQUIRE(part != "..");
        }
    }
    ArchiveRules strict;
    strict.allowLinks = false;
    strict.maxEntries = 8;
    strict.maxTotalSize = 1 << 20;
    if (!ArchiveAudit::findProblem(entries, strict)) {
        FUZZ_REQUIRE(entries.size() <= 8);
        for (const ArchiveEntry& e : entries)
            FUZZ_REQUIRE(e.kind != ArchiveEntry::Kind::Symlink && e.kind != ArchiveEntry::Kind::Hardlink);
    }
    (void)ArchiveAudit::findProblem(entries, ArchiveRules{});
}
