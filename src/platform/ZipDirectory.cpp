// SPDX-License-Identifier: GPL-3.0-or-later
// The central directory of a zip archive read by hand, each member's name
// compared with its local header's: two readers that take a name from
// different places must never see different files.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "platform/ZipDirectory.hpp"

#include <unordered_set>

namespace torvia {

namespace {

// The signatures of the zip records that are looked for: the end record, the zip64 locator and
// zip64 end record, and each central and local header.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// A central directory larger than this is not read into memory.
constexpr std::uint64_t kMaxDirectory = std::uint64_t{256} << 20;

// Reads `bytes` bytes at `at` as a little-endian number, starting from the last byte. For example,
// the bytes 0x34 0x12 with bytes = 2 give 0x1234. The caller checks that the range lies inside
// `b`.
std::uint64_t little(std::string_view b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Every refusal names the archive. The entry-cap, duplicate-name and mismatched-name errors below
// throw ArchiveError directly, without it.
[[noreturn]] void refuseZip(const std::string& name, const std::string& why) {
    throw ArchiveError("Cannot read " + name + ": " + why);
}

} // namespace

std::vector<ZipDirectory::Member> ZipDirectory::read(const ReadAt& readAt, std::uint64_t size, const std::string& name,
                                                     std::uint64_t maxEntries) {
    // The end record has a fixed part of 22 bytes, followed by a comment of at most 65535 bytes.
    // That is why only the last 22 + 65535 bytes can hold it, and a file shorter than 22 bytes
    // cannot.
    if (size < 22) refuseZip(name, "not a zip archive");
    const std::uint64_t tailSize = std::min<std::uint64_t>(size, 22 + 65535);
    const std::string tail = readAt(size - tailSize, static_cast<std::size_t>(tailSize));
    if (tail.size() != tailSize) refuseZip(name, "the file is shorter than it was");
    std::size_t end = std::string::npos;
    // Scans backwards from the last place a full record fits, so the record nearest the end wins.
    // A candidate also needs its comment length (at +20) to fit inside the tail. For a 100-byte
    // file, the scan starts at i = 78.
    for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
        if (little(tail, i, 4) == kEndOfDirectory && i + 22 + little(tail, i + 20, 2) <= tail.size()) {
            end = i;
            break;
        }
    }
    if (end == std::string::npos) refuseZip(name, "not a zip archive (no central directory)");
    std::uint64_t count = little(tail, end + 10, 2);
    std::uint64_t dirSize = little(tail, end + 12, 4);
    std::uint64_t dirOffset = little(tail, end + 16, 4);
    // The end record's offset in the whole file, since `end` counts from the start of the tail.
    const std::uint64_t endAt = size - tailSize + end;
    // A saturated count, size or offset means the real value is in the zip64 end record. Its
    // locator lies in the 20 bytes just before the end record, and holds the zip64 record's offset
    // at +8.
    if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
        if (endAt < 20) refuseZip(name, "damaged zip64 directory");
        const std::string locator = readAt(endAt - 20, 20);
        if (locator.size() != 20 || little(locator, 0, 4) != kZip64Locator) refuseZip(name, "damaged zip64 directory");
        const std::uint64_t at = little(locator, 8, 8);
        const std::string end64 = at < size ? readAt(at, 56) : std::string();
        if (end64.size() != 56 || little(end64, 0, 4) != kZip64End) refuseZip(name, "damaged zip64 directory");
        count = little(end64, 32, 8);
        dirSize = little(end64, 40, 8);
        dirOffset = little(end64, 48, 8);
    }
    // A maxEntries of 0 means no cap.
    if (maxEntries && count > maxEntries)
        throw ArchiveError("archive: more than " + std::to_string(maxEntries) + " entries");
    // Written as a subtraction so that dirOffset + dirSize cannot wrap. The first test guarantees
    // that size - dirOffset does not underflow.
    if (dirOffset > size || dirSize > size - dirOffset) refuseZip(name, "the central directory lies outside the file");
    // The directory size is capped before it is read whole and narrowed to size_t.
    if (dirSize > kMaxDirectory) refuseZip(name, "the central directory is too large");
    const std::string dir = readAt(dirOffset, static_cast<std::size_t>(dirSize));
    if (dir.size() != dirSize) refuseZip(name, "the file is shorter than it was");

    std::vector<Member> out;
    out.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string> names;
    std::size_t at = 0;
    for (std::uint64_t n = 0; n < count; ++n) {
        // Each central header has 46 fixed bytes: the compressed size at +20, the uncompressed
        // size at +24, the name, extra and comment lengths at +28/+30/+32, and the local header
        // offset at +42.
        if (at + 46 > dir.size() || little(dir, at, 4) != kCentralHeader) refuseZip(name, "damaged central directory");
        Member m;
        m.stored = little(dir, at + 20, 4);
        m.declared = little(dir, at + 24, 4);
        const std::size_t nameLen = little(dir, at + 28, 2);
        const std::size_t extraLen = little(dir, at + 30, 2);
        const std::size_t commentLen = little(dir, at + 32, 2);
        std::uint64_t local = little(dir, at + 42, 4);
        if (at + 46 + nameLen + extraLen + commentLen > dir.size()) refuseZip(name, "damaged central directory");
        m.name = dir.substr(at + 46, nameLen);
        // The zip64 extra field holds, in this order, what did not fit.
        std::size_t x = at + 46 + nameLen;
        const std::size_t xEnd = x + extraLen;
        // The extra field is a run of blocks, each with a 2-byte id and a 2-byte length. A block
        // that overruns the extra field ends the walk without an error.
        while (x + 4 <= xEnd) {
            const std::uint64_t id = little(dir, x, 2);
            const std::size_t len = little(dir, x + 2, 2);
            if (x + 4 + len > xEnd) break;
            // In block 1, only the values saturated in the fixed header appear, in the order
            // uncompressed, compressed, local offset. `take` skips a value that is not saturated
            // without moving `f`.
            if (id == 0x0001) {
                std::size_t f = x + 4;
                auto take = [&](std::uint64_t& v) {
                    if (v != 0xFFFFFFFF) return;
                    if (f + 8 > x + 4 + len) refuseZip(name, "damaged zip64 field of " + m.name);
                    v = little(dir, f, 8);
                    f += 8;
                };
                take(m.declared);
                take(m.stored);
                take(local);
            }
            x += 4 + len;
        }
        // Duplicate names are refused before their local headers are read.
        if (!names.insert(m.name).second) throw ArchiveError(m.name + ": stored twice");
        // Reads the local header's 30 fixed bytes plus as many bytes as the central name is long.
        // An offset at or past the end yields an empty string, which fails the check below.
        const std::string header = local < size ? readAt(local, 30 + nameLen) : std::string();
        if (header.size() < 30 || little(header, 0, 4) != kLocalHeader)
            refuseZip(name, m.name + " has no local header where the central directory puts it");
        // The local name length (at +26) must match, and the bytes must match exactly.
        if (little(header, 26, 2) != nameLen || header.compare(30, nameLen, m.name) != 0)
            throw ArchiveError(m.name + ": the local header names another file (" +
                               header.substr(30, std::min<std::size_t>(little(header, 26, 2), header.size() - 30)) +
                               ")");
        m.local = local;
        out.push_back(std::move(m));
        // Moves past this header's variable parts to the next one.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

} // namespace torvia
