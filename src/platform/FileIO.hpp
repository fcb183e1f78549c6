// SPDX-License-Identifier: GPL-3.0-or-later
// File-system access. The asynchronous calls run their IO on a background
// worker and resume on the main loop; the synchronous ones are for the few
// existence tests, reads and listings the program does in place.
#pragma once

#include "platform/Task.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DirEntry {
    std::string name;   // last path segment
    std::string path;   // folder + "/" + name
    bool isDir = false; // a link to a folder counts as a folder
    bool isLink = false;
};

class FileIO {
public:
    // Largest files read whole: a text (stylesheet, settings, descriptor)
    // and a picture.
    static constexpr std::size_t textCap = 16u << 20;
    static constexpr std::size_t pictureCap = 64u << 20;

    // Synchronous.
    static bool exists(const std::string& path);
    static bool isDir(const std::string& path);
    // Reads a whole file, only when it is a regular file (a link to one
    // counts) of at most maxBytes; a folder, device, FIFO or socket is never
    // opened for reading, so nothing blocks or reads without end. Raises
    // FileError (the message names the path and the reason).
    static std::string readTextSync(const std::string& path, std::size_t maxBytes = textCap);
    // Raises FileError unless the path is a regular file of at most
    // maxBytes: for files that another program is about to read.
    static void requireRegularFile(const std::string& path, std::size_t maxBytes);
    static void writeTextSync(const std::string& path, const std::string& text); // atomic; raises FileError
    // Writes a file without flushing it to disk, for the files of a folder
    // that is made aside and put in place whole afterwards; raises FileError.
    static void writeUnflushedSync(const std::string& path, const std::string& bytes);
    static void makeDirs(const std::string& path);                      // raises FileError
    static bool removeFile(const std::string& path);                    // false when absent
    static void removeTree(const std::string& path);                    // absent is fine
    static void rename(const std::string& from, const std::string& to); // raises FileError
    static std::vector<DirEntry> list(const std::string& dir);          // raises FileError; sorted by name
    // The running program's own executable (through /proc/self/exe); empty
    // when it cannot be read.
    static std::string ownExecutable();
    // Whether the path itself (not a link) is a regular file owned by the
    // user running the program and writable by nobody else.
    static bool isPrivateRegularFile(const std::string& path);
    // Everything below dir at any depth, depth first, each folder's
    // entries sorted by name; links are listed (isLink, isDir false) but
    // never followed. Raises FileError when a folder cannot be listed.
    static std::vector<DirEntry> listTree(const std::string& dir);
    // The same walk for big trees: every entry below `dir` in folder order
    // (unsorted), its path relative to `dir`, its kind read from the folder
    // listing itself (no stat of each file). Links are never followed.
    enum class TreeKind { Dir, File, Link, Other };
    static void walkTree(const std::string& dir,
                         const std::function<void(const std::string& path, TreeKind kind)>& visit);
    static std::string parent(const std::string& path);
    static std::string baseName(const std::string& path);
    // The names between a path's slashes, empty ones left out ("a//b/" is
    // "a", "b"); "." and ".." stay, for the caller to resolve or refuse.
    static std::vector<std::string> segments(const std::string& path);
    // The same without the "." names ("./a/./b" is "a", "b").
    static std::vector<std::string> segmentsWithoutDot(const std::string& path);
    // The time of the file's last change, in microseconds since the epoch
    // (links followed); nothing when it cannot be read.
    static std::optional<std::int64_t> modifiedTime(const std::string& path);

    // The temporary files of writeTextSync and writeText ("<file>.XXXXXX",
    // six letters or digits, beside the file), left behind when the program
    // was stopped in the middle of a write. A name of that pattern for the
    // kinds of files the program writes (".json", ".css", ".ini", ".theme"):
    static bool isAtomicTempName(const std::string& name);
    // ... and such a file left over: a regular file (not a link) owned by
    // the user running the program, unchanged for over a minute (no write
    // is still going on in it). (Backups leave out every file of such a
    // name, stale or not.)
    static bool isStaleAtomicTemp(const std::string& path);
    // A regular file (not a link) owned by the user running the program and
    // unchanged for over a minute.
    static bool isStaleOwnFile(const std::string& path);
    // Removes the stale temporary files directly inside each folder (not
    // below it); returns their paths. Folders that are missing or cannot
    // be listed are passed over.
    static std::vector<std::string> removeStaleAtomicTemps(const std::vector<std::string>& folders);

    // Asynchronous, awaited on the main loop.
    // readTextSync on a worker.
    static Task<std::string> readText(std::string path, std::size_t maxBytes = textCap);
    // Replaces the file's whole content atomically: written to a temporary
    // file beside it, flushed to disk, then renamed over.
    static Task<void> writeText(std::string path, std::string text);
    static Task<void> remove(std::string path);
    static Task<void> createEmpty(std::string path); // with missing parent folders

    // A regular file itself, a link to one not counted.
    static bool isPlainFile(const std::string& path);
    // A symbolic link (whether or not its target exists), and its target
    // as stored ("" when the path is no link).
    static bool isLink(const std::string& path);
    static std::string linkTarget(const std::string& path);
    // The path made absolute with links and "." and ".." resolved as far
    // as the path exists.
    static std::string canonical(const std::string& path);
    // On a worker: replaces `to` with the bytes of `from`, flushed to disk
    // and put in place by a rename, so `to` is either the old file or the
    // whole new one. On one file system `to` becomes a second name of the
    // same file (callers never write into either); elsewhere the bytes are
    // copied to a temporary file beside `to`. Raises FileError and leaves
    // `to` as it was when anything fails.
    static Task<void> copyReplacing(std::string from, std::string to);
    // On a worker: flushes a file, then renames it over `to` and flushes
    // the folder, so the rename survives a crash.
    static Task<void> commitRename(std::string from, std::string to);
};

} // namespace torvia
