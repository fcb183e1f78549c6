// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "platform/ArchiveAudit.hpp"

#include "platform/ArchiveLinkWalk.hpp"
#include "platform/FileIO.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <map>
#include <memory>
#include <set>

namespace torvia {

namespace {

using Parts = std::vector<std::string>;

// Deleter for the unique_ptr, so the reader is freed on every way out of listSync and listBytes,
// including an ArchiveError thrown while the catalogue is read.
struct ReaderCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The hard-link target is tested before the file type, so a hard link is reported as Hardlink
// whatever file type the entry carries; any type other than file, folder or symlink counts as
// Special.
ArchiveEntry::Kind kindOf(archive_entry* e) {
    if (archive_entry_hardlink(e)) return ArchiveEntry::Kind::Hardlink;
    switch (archive_entry_filetype(e)) {
    case AE_IFREG: return ArchiveEntry::Kind::File;
    case AE_IFDIR: return ArchiveEntry::Kind::Dir;
    case AE_IFLNK: return ArchiveEntry::Kind::Symlink;
    default: return ArchiveEntry::Kind::Special;
    }
}

// Prefers the UTF-8 name and falls back to the name in the locale's encoding; an entry with
// neither stops the whole listing.
std::string nameOf(archive_entry* e) {
    if (const char* u = archive_entry_pathname_utf8(e)) return u;
    if (const char* m = archive_entry_pathname(e)) return m;
    throw ArchiveError("An entry's name cannot be read");
}

// A hard-link target wins over a symlink target; an entry with neither gives "", which findProblem
// later refuses for a hard link.
std::string linkOf(archive_entry* e) {
    const char* t = archive_entry_hardlink(e);
    if (!t) t = archive_entry_symlink_utf8(e);
    if (!t) t = archive_entry_symlink(e);
    return t ? t : "";
}

std::string join(const Parts& parts) { return ArchiveLinkWalk::join(parts); }
bool startsWith(const Parts& path, const Parts& root) { return ArchiveLinkWalk::startsWith(path, root); }

} // namespace

namespace {

// The reader accepts every filter and format libarchive knows, so one listing call covers
// compressed tars, zips and the rest.
std::unique_ptr<archive, ReaderCloser> newReader(const std::string& name) {
    std::unique_ptr<archive, ReaderCloser> reader(archive_read_new());
    if (!reader) throw ArchiveError("Out of memory reading " + name);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    return reader;
}

// The catalogue of an opened archive, entry by entry.
std::vector<ArchiveEntry> readCatalogue(archive* reader, const std::string& name) {
    // Entries are kept in the order read, which is the order in which findProblem reports the
    // first problem.
    std::vector<ArchiveEntry> out;
    archive_entry* e = nullptr;
    for (;;) {
        int r = archive_read_next_header(reader, &e);
        if (r == ARCHIVE_EOF) break;
        // ARCHIVE_WARN lets the entry through; only results below it (failed or fatal) stop the
        // listing, with libarchive's message when it has one.
        if (r < ARCHIVE_WARN) {
            const char* why = archive_error_string(reader);
            throw ArchiveError("Cannot read " + name + ": " + (why ? why : "damaged archive"));
        }
        ArchiveEntry entry;
        entry.path = nameOf(e);
        entry.kind = kindOf(e);
        if (entry.kind == ArchiveEntry::Kind::Dir)
            while (entry.path.size() > 1 && entry.path.back() == '/') entry.path.pop_back();
        // An entry without a stored size gets 0, so it adds nothing to findProblem's maxTotalSize
        // total.
        entry.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        if (entry.kind == ArchiveEntry::Kind::Symlink || entry.kind == ArchiveEntry::Kind::Hardlink)
            entry.linkTarget = linkOf(e);
        out.push_back(std::move(entry));
    }
    return out;
}

std::string openFailure(archive* reader, const std::string& name) {
    const char* why = archive_error_string(reader);
    return "Cannot read " + name + ": " + (why ? why : "not an archive");
}

} // namespace

// Opens the file in 64 KiB reads; an open failure gives libarchive's message, or "not an archive"
// when it has none.
std::vector<ArchiveEntry> ArchiveAudit::listSync(const std::string& archivePath) {
    auto reader = newReader(archivePath);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), size_t{64} * 1024) != ARCHIVE_OK)
        throw ArchiveError(openFailure(reader.get(), archivePath));
    return readCatalogue(reader.get(), archivePath);
}

// The reader reads bytes in place, so they must stay valid until this call returns, which they do
// for the caller's view.
std::vector<ArchiveEntry> ArchiveAudit::listBytes(std::string_view bytes, const std::string& name) {
    auto reader = newReader(name);
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        throw ArchiveError(openFailure(reader.get(), name));
    return readCatalogue(reader.get(), name);
}

// Three passes, each stopping at the first problem: names, kinds and caps; then no entry below a
// symlink; then every link's target.
std::optional<std::string> ArchiveAudit::findProblem(const std::vector<ArchiveEntry>& entries,
                                                     const ArchiveRules& rules) {
    using Kind = ArchiveEntry::Kind;
    // An empty under gives an empty root, which startsWith accepts for any path.
    const Parts root = FileIO::segmentsWithoutDot(rules.under);
    auto problem = [](const std::string& path, const std::string& why) { return path + ": " + why; };

    // The entry cap is checked before any name, so an oversized catalogue is refused without a
    // walk over it.
    if (rules.maxEntries && entries.size() > rules.maxEntries)
        return problem("archive", "more than " + std::to_string(rules.maxEntries) + " entries");

    // Names first, collecting the links for the second pass.
    std::map<std::string, std::string> links;
    std::set<std::string> seen;
    std::uint64_t total = 0;
    for (const ArchiveEntry& e : entries) {
        if (e.path.empty()) return problem("(empty name)", "entry without a name");
        if (e.path.front() == '/') return problem(e.path, "absolute path");
        if (e.path.find('\\') != std::string::npos) return problem(e.path, "backslash in the name");
        Parts parts = FileIO::segmentsWithoutDot(e.path);
        for (const std::string& part : parts)
            if (part == "..") return problem(e.path, "\"..\" in the path");
        if (parts.empty()) return problem(e.path, "entry without a name");
        // With under "bckup": "bckup/a" passes, "bckup" passes only as a folder, "other/a" is
        // refused.
        if (!startsWith(parts, root) || (parts.size() == root.size() && e.kind != Kind::Dir))
            return problem(e.path, "outside " + rules.under);
        if (e.kind == Kind::Special) return problem(e.path, "special file");
        bool isLink = e.kind == Kind::Symlink || e.kind == Kind::Hardlink;
        if (isLink && !rules.allowLinks) return problem(e.path, "link");
        std::string key = join(parts);
        // The key is the joined segments, so two stored names that segment alike count as one path
        // and the second is refused.
        if (!seen.insert(key).second) return problem(e.path, "stored twice");
        // Only symlinks go into the map: the link walk and the below-a-link pass follow symlinks,
        // while hard links are checked on their own in the third pass.
        if (e.kind == Kind::Symlink) links[key] = e.linkTarget;
        // The running total is compared after each file, so the entry that first crosses
        // maxTotalSize is the one that stops the pass.
        if (e.kind == Kind::File && e.size > 0) total += static_cast<std::uint64_t>(e.size);
        if (rules.maxTotalSize && total > rules.maxTotalSize)
            return problem("archive", "more than " + std::to_string(rules.maxTotalSize) + " bytes unpacked");
    }

    // Nothing may be written through a link of the archive.
    for (const ArchiveEntry& e : entries) {
        Parts parts = FileIO::segmentsWithoutDot(e.path);
        // Each folder above it, grown one part at a time (a path of many
        // parts costs its length, not its length squared).
        std::string above;
        // For "a/b/c" this checks "a", then "a/b", and never "a/b/c" itself; if "a" is a stored
        // symlink, the entry is refused.
        for (size_t n = 1; n < parts.size(); ++n) {
            if (n > 1) above += '/';
            above += parts[n - 1];
            if (links.count(above)) return problem(e.path, "stored below the link " + above);
        }
    }
    for (const ArchiveEntry& e : entries) {
        Parts parts = FileIO::segmentsWithoutDot(e.path);
        if (e.kind == Kind::Symlink) {
            ArchiveLinkWalk walk(links, root);
            // The first pass refused every entry whose parts are empty, so end() - 1 always leaves
            // a valid folder, which is empty for a top-level link.
            Parts folder(parts.begin(), parts.end() - 1);
            if (!walk.resolve(folder, e.linkTarget))
                return problem(e.path, "link out of its folder (" + e.linkTarget + ")");
        } else if (e.kind == Kind::Hardlink) {
            const std::string& t = e.linkTarget;
            Parts target = FileIO::segmentsWithoutDot(t);
            // A hard-link target must be relative, non-empty, free of ".." and under root; whether
            // the archive holds the target is not checked here.
            bool bad = t.empty() || t.front() == '/' || target.empty() || !startsWith(target, root);
            for (const std::string& part : target) bad = bad || part == "..";
            if (bad) return problem(e.path, "link out of its folder (" + t + ")");
        }
    }
    return std::nullopt;
}

} // namespace torvia
