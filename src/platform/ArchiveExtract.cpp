// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "platform/ArchiveExtract.hpp"

#include "platform/ArchiveLinkWalk.hpp"
#include "platform/FileIO.hpp"
#include "platform/ZipDirectory.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace torvia {

namespace {

using Parts = std::vector<std::string>;

// Raw bytes read from the file at each step; also the slack a tar entry's
// stored size is given, since the raw count moves in these steps.
constexpr std::size_t kReadBlock = 10240;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Move-only owner of a descriptor: a moved-from OwnedFd holds -1, so each descriptor is closed
// exactly once.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    OwnedFd(OwnedFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    // The self-move guard keeps reset() from closing the descriptor about to be kept.
    OwnedFd& operator=(OwnedFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Joins only the first count parts; openFolder uses this to name the folder that failed.
std::string joinParts(const Parts& parts, std::size_t count) { return ArchiveLinkWalk::join(parts, count); }
bool beginsWith(const Parts& path, const Parts& root) { return ArchiveLinkWalk::startsWith(path, root); }

// Every refusal is an ArchiveError of the form "<entry>: <why>", and [[noreturn]] lets callers put
// it where a return would go.
[[noreturn]] void refuse(const std::string& entry, const std::string& why) { throw ArchiveError(entry + ": " + why); }

// Whether a link stored at `linkPath` with `target` stays inside `root`.
bool staysInside(const std::map<std::string, std::string>& links, const Parts& root, const Parts& linkPath,
                 const std::string& target) {
    // The link's own folder is linkPath minus its last part, so callers must pass a non-empty
    // linkPath; the walk is bounded by root, which here is the link folder.
    return ArchiveLinkWalk(links, root).resolve(Parts(linkPath.begin(), linkPath.end() - 1), target).has_value();
}

// Writes entries below one folder through its descriptor: every component
// opened without following links, nothing replaced.
class FolderWriter {
public:
    // destination: a folder just made for this extraction.
    explicit FolderWriter(const std::string& destination)
        : root_(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
        // O_NOFOLLOW makes the open fail when the destination itself is a symlink, so nothing is
        // written through one.
        if (root_.get() < 0) throw ArchiveError("Cannot open the folder " + destination + ": " + std::strerror(errno));
        // Mode 0700 keeps the folder to its owner while it fills.
        if (::fchmod(root_.get(), 0700) != 0)
            throw ArchiveError("Cannot make " + destination + " private: " + std::strerror(errno));
    }
    // The folder that holds the entry, made as needed. Entries of one
    // folder mostly follow each other: the last folder is kept open.
    OwnedFd parentOf(const Parts& parts, const std::string& entry) {
        const Parts folder(parts.begin(), parts.end() - 1);
        // Only a change of folder reopens the chain; consecutive entries of one folder reuse
        // last_.
        if (last_.get() < 0 || folder != lastParts_) {
            // Each openFolder step replaces at, which closes the descriptor one level up, so only
            // one is open at a time.
            OwnedFd at(::dup(root_.get()));
            for (std::size_t i = 0; i < folder.size(); ++i) at = openFolder(at, parts, i, entry, true);
            last_ = std::move(at);
            lastParts_ = folder;
        }
        // The caller gets its own duplicate, so closing it leaves the cached last_ open.
        OwnedFd out(::dup(last_.get()));
        if (out.get() < 0) refuse(entry, std::string("cannot open its folder: ") + std::strerror(errno));
        return out;
    }

    // The entry's last part is made as a folder too; an existing folder is accepted, so a folder
    // entry stored after files inside it still passes.
    void makeFolder(const Parts& parts, const std::string& entry) {
        OwnedFd parent = parentOf(parts, entry);
        (void)openFolder(parent, parts, parts.size() - 1, entry, true);
    }

    // The file's folder, opened without making anything: for a hard link's
    // target, which must already be there.
    OwnedFd existingParentOf(const Parts& parts, const std::string& entry) {
        // With create false, a missing folder on the way fails instead of being made.
        OwnedFd at(::dup(root_.get()));
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) at = openFolder(at, parts, i, entry, false);
        return at;
    }

private:
    // mkdirat's EEXIST is tolerated, but the openat after it still refuses a symlink or a file of
    // that name through O_NOFOLLOW and O_DIRECTORY.
    static OwnedFd openFolder(const OwnedFd& at, const Parts& parts, std::size_t i, const std::string& entry,
                              bool create) {
        const char* part = parts[i].c_str();
        if (create && ::mkdirat(at.get(), part, 0755) != 0 && errno != EEXIST)
            refuse(entry, "cannot make the folder " + joinParts(parts, i + 1) + ": " + std::strerror(errno));
        OwnedFd next(::openat(at.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() >= 0) return next;
        // errno is saved because fstatat may overwrite it before the generic message is built.
        const int why = errno;
        struct stat st {};
        if (::fstatat(at.get(), part, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) refuse(entry, "stored below the link " + joinParts(parts, i + 1));
            if (!S_ISDIR(st.st_mode)) refuse(entry, "stored below the file " + joinParts(parts, i + 1));
        }
        errno = why;
        refuse(entry, "cannot open the folder " + joinParts(parts, i + 1) + ": " + std::strerror(errno));
    }

    // root_ is the destination's descriptor; last_ and lastParts_ are the cached folder and its
    // path.
    OwnedFd root_;
    OwnedFd last_;
    Parts lastParts_;
};

// Writes at an explicit offset, so sparse blocks land where libarchive places them; EINTR is
// retried, short writes loop, and a zero-byte write is refused like an error.
void writeAll(int fd, const char* data, std::size_t size, std::int64_t offset, const std::string& entry) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) refuse(entry, std::string("cannot be written: ") + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

std::string readerError(archive* a, const std::string& name, const char* fallback) {
    const char* why = archive_error_string(a);
    return "Cannot read " + name + ": " + (why ? why : fallback);
}

// One pass over an opened archive: checks each entry and writes it.
class Extraction {
public:
    // under_ holds rules.under split into segments, and writer_'s constructor opens the
    // destination, so an unopenable folder fails before any entry is read.
    Extraction(archive* reader, std::string name, const std::string& destination, const ExtractRules& rules,
               std::optional<std::vector<ZipDirectory::Member>> zip)
        : reader_(reader), name_(std::move(name)), rules_(rules), under_(FileIO::segmentsWithoutDot(rules.under)),
          writer_(destination) {
        if (zip) {
            // libarchive reads the members in the order of their local
            // headers: the n-th entry it reads is the n-th member so ordered.
            zip_ = std::move(zip);
            // stable_sort keeps members with equal local offsets in their directory order.
            std::stable_sort(
                zip_->begin(), zip_->end(),
                [](const ZipDirectory::Member& a, const ZipDirectory::Member& b) { return a.local < b.local; });
        }
    }

    // rawBefore is taken before the header is read, so a tar entry's raw byte count includes its
    // header.
    ExtractResult run() {
        archive_entry* e = nullptr;
        for (;;) {
            const std::int64_t rawBefore = archive_filter_bytes(reader_, -1);
            int r = archive_read_next_header(reader_, &e);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) throw ArchiveError(readerError(reader_, name_, "damaged archive"));
            // count_ moves only when a cap is set; with maxEntries 100, the 101st entry is refused
            // before it is written.
            if (rules_.caps.maxEntries && ++count_ > rules_.caps.maxEntries)
                refuse("archive", "more than " + std::to_string(rules_.caps.maxEntries) + " entries");
            one(e, rawBefore);
        }
        // After EOF every member must have been matched; fewer entries than central-directory
        // members is refused.
        if (zip_ && next_ != zip_->size())
            refuse("archive", "the central directory lists files the archive does not hold");
        // Links are checked once more only after every entry is on disk.
        checkLinks();
        return std::move(result_);
    }

private:
    // The entry's stored name: for a zip, the central directory's, which
    // its local header repeats (ZipDirectory checked). libarchive may take
    // a name from elsewhere (an Info-ZIP Unicode Path field): an entry it
    // names otherwise than the central directory names that member is
    // refused, so every rule is judged on the one name written.
    std::string storedName(archive_entry* e, const ZipDirectory::Member** member) {
        const char* mbs = archive_entry_pathname(e);
        const char* utf8 = archive_entry_pathname_utf8(e);
        const char* shown = mbs ? mbs : (utf8 ? utf8 : "(unreadable name)");
        if (!zip_) {
            // Without a zip, the locale name is preferred over UTF-8, the reverse of the listing.
            if (mbs) return mbs;
            if (utf8) return utf8;
            refuse(shown, "an entry's name cannot be read");
        }
        // More entries read than members listed: the extra one is refused.
        if (next_ >= zip_->size()) refuse(shown, "not named so in the central directory");
        const ZipDirectory::Member& m = (*zip_)[next_++];
        // A name libarchive cannot give in the program's locale (UTF-8
        // under "C"): the central directory's own.
        if (!mbs && !utf8) {
            *member = &m;
            return m.name;
        }
        // Either of libarchive's names may match; what is returned is always the member's name.
        for (const char* candidate : {mbs, utf8}) {
            if (!candidate || m.name != candidate) continue;
            *member = &m;
            return m.name;
        }
        refuse(shown, "not named so in the central directory (" + m.name + ")");
    }

    // The same name rules as the audit, plus oneTop: the first entry fixes top_, and "proj/a" then
    // "other/b" refuses the second, while a lone "README" file is refused as a top entry.
    void checkName(const std::string& stored, const Parts& parts, bool isDir) {
        if (stored.empty() || parts.empty()) refuse(stored.empty() ? "(empty name)" : stored, "entry without a name");
        if (stored.front() == '/') refuse(stored, "absolute path");
        if (stored.find('\\') != std::string::npos) refuse(stored, "backslash in the name");
        for (const std::string& part : parts)
            if (part == "..") refuse(stored, "\"..\" in the path");
        if (!beginsWith(parts, under_) || (parts.size() == under_.size() && !isDir))
            refuse(stored, "outside " + rules_.under);
        if (rules_.oneTop) {
            if (top_.empty()) top_ = parts.front();
            if (parts.front() != top_) refuse(stored, "the archive holds more than one top entry");
            if (parts.size() == 1 && !isDir) refuse(stored, "the top entry is not a folder");
        }
    }

    // The first linkDepth parts: with linkDepth 2, "a/b/c/d" gives "a/b"; with linkDepth 0 it is
    // empty, the whole destination.
    Parts linkFolder(const Parts& parts) const {
        return Parts(parts.begin(),
                     parts.begin() + static_cast<std::ptrdiff_t>(std::min(rules_.linkDepth, parts.size())));
    }

    // The hard-link target is read first, so a hard link is never taken for a folder even when its
    // type says so.
    void one(archive_entry* e, std::int64_t rawBefore) {
        const ZipDirectory::Member* member = nullptr;
        const std::string stored = storedName(e, &member);
        const Parts parts = FileIO::segmentsWithoutDot(stored);
        const char* hardTarget = archive_entry_hardlink(e);
        const auto type = archive_entry_filetype(e);
        const bool isDir = !hardTarget && type == AE_IFDIR;
        // "./", as tar stores the folder it was run in: the folder itself.
        if (isDir && parts.empty() && !stored.empty() && stored.front() != '/') return;
        checkName(stored, parts, isDir);
        // names_ holds the joined form, so two stored spellings that segment alike are refused as
        // stored twice.
        const std::string key = joinParts(parts, parts.size());
        if (!names_.insert(key).second) refuse(stored, "stored twice");

        ArchiveEntry out;
        out.path = key;
        if (hardTarget) {
            out.kind = ArchiveEntry::Kind::Hardlink;
            out.linkTarget = hardTarget;
            hardLink(stored, parts, out.linkTarget);
        } else if (type == AE_IFDIR) {
            out.kind = ArchiveEntry::Kind::Dir;
            writer_.makeFolder(parts, stored);
        } else if (type == AE_IFLNK) {
            out.kind = ArchiveEntry::Kind::Symlink;
            // A missing target gives "", which symLink refuses.
            const char* t = archive_entry_symlink(e);
            if (!t) t = archive_entry_symlink_utf8(e);
            out.linkTarget = t ? t : "";
            symLink(stored, parts, key, out.linkTarget);
        } else if (type == AE_IFREG) {
            out.kind = ArchiveEntry::Kind::File;
            out.size = regularFile(e, stored, parts, member, rawBefore);
            // A file joins files_ only after it is fully written, so a hard link may point only at
            // a file stored earlier.
            files_.insert(key);
        } else {
            refuse(stored, "special file");
        }
        result_.entries.push_back(std::move(out));
    }

    void symLink(const std::string& stored, const Parts& parts, const std::string& key, const std::string& target) {
        // The link is stored in links_ before the walk, so the walk can follow it like any other
        // link, and checkLinks checks it again later.
        if (!rules_.allowLinks) refuse(stored, "link");
        const Parts folder = linkFolder(parts);
        // With linkDepth 1, a symlink named "proj" is refused while "proj/l" may be a link.
        if (parts.size() <= folder.size()) refuse(stored, "a link in place of a folder of its own");
        if (target.empty() || target.front() == '/' || target.find('\\') != std::string::npos)
            refuse(stored, "link out of its folder (" + target + ")");
        links_[key] = target;
        if (!staysInside(links_, folder, parts, target)) refuse(stored, "link out of its folder (" + target + ")");
        OwnedFd parent = writer_.parentOf(parts, stored);
        // symlinkat does not replace an existing name, so a clash fails here.
        if (::symlinkat(target.c_str(), parent.get(), parts.back().c_str()) != 0)
            refuse(stored, std::string("cannot make the link: ") + std::strerror(errno));
    }

    void hardLink(const std::string& stored, const Parts& parts, const std::string& target) {
        if (!rules_.allowLinks) refuse(stored, "link");
        const Parts to = FileIO::segmentsWithoutDot(target);
        // The target must already be a regular file this extraction wrote, by its joined path.
        bool out = target.empty() || target.front() == '/' || to.empty() || !files_.count(joinParts(to, to.size()));
        for (const std::string& part : to) out = out || part == "..";
        // The link must share its top part and link folder with the target: with linkDepth 2,
        // "a/b/x" to "a/b/y" passes, and to "a/c/y" is refused.
        if (!out && (to.front() != parts.front() || !beginsWith(to, linkFolder(parts)))) out = true;
        if (out) refuse(stored, "link out of its folder (" + target + ")");
        // The target's folders are opened without making any, and linkat with flags 0 does not
        // follow a symlink at the target's name.
        OwnedFd from = writer_.existingParentOf(to, stored);
        OwnedFd parent = writer_.parentOf(parts, stored);
        if (::linkat(from.get(), to.back().c_str(), parent.get(), parts.back().c_str(), 0) != 0)
            refuse(stored, std::string("cannot make the link: ") + std::strerror(errno));
    }

    std::int64_t regularFile(archive_entry* e, const std::string& stored, const Parts& parts,
                             const ZipDirectory::Member* member, std::int64_t rawBefore) {
        const bool sized = archive_entry_size_is_set(e) != 0;
        // A negative stored size counts as 0; a zip member's size comes from the central directory
        // instead.
        std::uint64_t declared =
            sized && archive_entry_size(e) > 0 ? static_cast<std::uint64_t>(archive_entry_size(e)) : 0;
        if (member) declared = member->declared;
        if (!member && !sized) refuse(stored, "no size stored");
        OwnedFd parent = writer_.parentOf(parts, stored);
        // O_EXCL and O_NOFOLLOW never reuse or follow an existing name; the file starts at 0600
        // until its mode is set below.
        OwnedFd file(
            ::openat(parent.get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            if (errno == EEXIST) refuse(stored, "stored twice");
            refuse(stored, std::string("cannot be created: ") + std::strerror(errno));
        }
        std::uint64_t extent = 0;
        for (;;) {
            const void* buf = nullptr;
            std::size_t len = 0;
            la_int64_t offset = 0;
            int r = archive_read_data_block(reader_, &buf, &len, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r != ARCHIVE_OK) throw ArchiveError(readerError(reader_, name_, "damaged entry") + " (" + stored + ")");
            if (offset < 0) refuse(stored, "damaged entry");
            const std::uint64_t end = static_cast<std::uint64_t>(offset) + len;
            // A block may not end past the declared size: with 100 declared, a block at offset 96
            // of 8 bytes ends at 104 and is refused.
            if (end > declared) refuse(stored, "holds more than its declared " + std::to_string(declared) + " bytes");
            // Only growth past extent is counted: with extent 100, a block at offset 50 of 80
            // bytes ends at 130 and adds 30.
            const std::uint64_t grows = end > extent ? end - extent : 0;
            if (rules_.caps.maxBytes && result_.bytes + grows > rules_.caps.maxBytes)
                refuse("archive", "more than " + std::to_string(rules_.caps.maxBytes) + " bytes unpacked");
            // A zip member's stored size is in its directory; a tar member's
            // is what the reader consumed of the file for it.
            const std::uint64_t storedBytes =
                member ? member->stored
                       : static_cast<std::uint64_t>(archive_filter_bytes(reader_, -1) - rawBefore) + kReadBlock;
            // With maxRatio 100 and 1000 stored bytes, the member is refused once a block ends
            // past 100000; the max with 1 keeps a zero stored size from allowing nothing.
            if (rules_.caps.maxRatio && end > rules_.caps.maxRatio * std::max<std::uint64_t>(storedBytes, 1))
                refuse(stored,
                       "unpacks to more than " + std::to_string(rules_.caps.maxRatio) + " times its stored size");
            // pwrite at the block's offset leaves the gaps between blocks as holes.
            writeAll(file.get(), static_cast<const char*>(buf), len, offset, stored);
            result_.bytes += grows;
            extent = std::max(extent, end);
        }
        if (extent < declared) {
            // A zip member that ends early is damaged; a sparse tar member
            // ends in a hole.
            if (member) refuse(stored, "holds less than its declared size");
            if (rules_.caps.maxBytes && result_.bytes + (declared - extent) > rules_.caps.maxBytes)
                refuse("archive", "more than " + std::to_string(rules_.caps.maxBytes) + " bytes unpacked");
            // ftruncate extends the file to the declared size, and those bytes count toward
            // maxBytes like written ones.
            if (::ftruncate(file.get(), static_cast<off_t>(declared)) != 0)
                refuse(stored, std::string("cannot be written: ") + std::strerror(errno));
            result_.bytes += declared - extent;
            extent = declared;
        }
        // The stored permissions are masked with 0755 and owner read/write is forced: 0777 gives
        // 0755, 0444 gives 0644, 04755 gives 0755.
        const mode_t mode = (archive_entry_perm(e) & 0755) | 0600;
        if (::fchmod(file.get(), mode) != 0)
            refuse(stored, std::string("cannot set its mode: ") + std::strerror(errno));
        // Access and modification times are both set to the stored mtime; a failure there is
        // ignored.
        if (archive_entry_mtime_is_set(e)) {
            timespec times[2];
            times[0].tv_sec = times[1].tv_sec = archive_entry_mtime(e);
            times[0].tv_nsec = times[1].tv_nsec = archive_entry_mtime_nsec(e);
            (void)::futimens(file.get(), times);
        }
        // extent equals declared here: no block ends past it, and a shorter file was extended to
        // it.
        return static_cast<std::int64_t>(extent);
    }

    // Each link once more, now that every link of the archive is known: a
    // link may lead through one stored after it.
    void checkLinks() {
        // Each link is judged against its own link folder, with every link of the archive now in
        // links_.
        for (const auto& [path, target] : links_) {
            const Parts parts = FileIO::segmentsWithoutDot(path);
            if (!staysInside(links_, linkFolder(parts), parts, target))
                refuse(path, "link out of its folder (" + target + ")");
        }
    }

    archive* reader_;
    std::string name_;
    // A reference: the caller's rules must outlive the Extraction, which extractWith's scope
    // ensures.
    const ExtractRules& rules_;
    Parts under_;
    FolderWriter writer_;
    // zip_ is set only for a zip; next_ is the index of the member matched next.
    std::optional<std::vector<ZipDirectory::Member>> zip_; // in the order of their local headers
    std::size_t next_ = 0;                                 // the member libarchive reads next
    std::set<std::string> names_;                          // entry paths, normalised
    std::set<std::string> files_;                          // regular files written
    std::map<std::string, std::string> links_;
    // top_ stays empty until the first checked entry under oneTop.
    std::string top_;
    std::uint64_t count_ = 0;
    ExtractResult result_;
};

std::unique_ptr<archive, ArchiveFree> extractReader(const ExtractRules& rules, const std::string& name) {
    std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader) throw ArchiveError("Out of memory reading " + name);
    // A zip is read only by the seekable zip reader; any other archive must be a tar, under any
    // filter.
    if (rules.format == ExtractRules::Format::Zip) {
        // The reader of the central directory, as the check above it.
        archive_read_support_format_zip_seekable(reader.get());
    } else {
        archive_read_support_filter_all(reader.get());
        archive_read_support_format_tar(reader.get());
    }
    return reader;
}

template <typename Open>
ExtractResult extractWith(const std::string& name, const std::string& destination, const ExtractRules& rules,
                          std::optional<std::vector<ZipDirectory::Member>> zip, Open open) {
    auto reader = extractReader(rules, name);
    // The archive is opened before the folder is made, so an unreadable archive leaves nothing
    // behind.
    if (open(reader.get()) != ARCHIVE_OK) throw ArchiveError(readerError(reader.get(), name, "not an archive"));
    if (::mkdir(destination.c_str(), 0700) != 0)
        throw ArchiveError("Cannot make the folder " + destination + ": " + std::strerror(errno));
    // From here any failure removes the whole destination, since mkdir just made it.
    try {
        Extraction extraction(reader.get(), name, destination, rules, std::move(zip));
        return extraction.run();
    } catch (...) {
        // The folder was made for this extraction: what was written goes with it.
        std::error_code ignored; // the first failure is the one raised
        std::filesystem::remove_all(destination, ignored);
        throw;
    }
}

// lstat counts a dangling symlink as present, and any error but ENOENT is refused too.
void requireNew(const std::string& destination) {
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0 || errno != ENOENT)
        throw ArchiveError("Cannot unpack into " + destination + ": it is already there");
}

} // namespace

ExtractResult ArchiveExtract::extractSync(const std::string& archivePath, const std::string& destination,
                                          const ExtractRules& rules) {
    requireNew(destination);
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG check then refuses.
    OwnedFd file(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        throw ArchiveError("Cannot read " + archivePath + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw ArchiveError("Cannot read " + archivePath + ": not a regular file");
    std::optional<std::vector<ZipDirectory::Member>> zip;
    if (rules.format == ExtractRules::Format::Zip) {
        const int fd = file.get();
        // The reads stop at end of file or an error and return fewer bytes than asked.
        auto readAt = [fd](std::uint64_t offset, std::size_t length) {
            std::string out(length, '\0');
            std::size_t got = 0;
            while (got < length) {
                ssize_t n = ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            out.resize(got);
            return out;
        };
        zip = ZipDirectory::read(readAt, static_cast<std::uint64_t>(st.st_size), archivePath, rules.caps.maxEntries);
    }
    // libarchive reads the same open file: what was checked is what is read.
    const int fd = file.get();
    return extractWith(archivePath, destination, rules, std::move(zip), [fd](archive* a) {
        (void)::lseek(fd, 0, SEEK_SET);
        return archive_read_open_fd(a, fd, kReadBlock);
    });
}

ExtractResult ArchiveExtract::extractBytes(std::string_view bytes, const std::string& name,
                                           const std::string& destination, const ExtractRules& rules) {
    requireNew(destination);
    std::optional<std::vector<ZipDirectory::Member>> zip;
    if (rules.format == ExtractRules::Format::Zip) {
        // An offset past the end gives ""; substr shortens a read that runs past the end.
        auto readAt = [bytes](std::uint64_t offset, std::size_t length) {
            if (offset >= bytes.size()) return std::string();
            return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
        };
        zip = ZipDirectory::read(readAt, bytes.size(), name, rules.caps.maxEntries);
    }
    // The bytes are read in place, so they must stay valid for the whole extraction.
    return extractWith(name, destination, rules, std::move(zip),
                       [bytes](archive* a) { return archive_read_open_memory(a, bytes.data(), bytes.size()); });
}

} // namespace torvia
