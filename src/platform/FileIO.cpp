// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.hpp"

#include "platform/Worker.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace torvia {

bool FileIO::exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool FileIO::isDir(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

namespace {

// Whole mebibytes print as such and anything else prints in bytes: textCap, 16 << 20, gives "16
// MB", while a cap of 1000 gives "1000 bytes".
std::string megabytes(std::size_t bytes) {
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// It reads errno at the throw, so it must be called straight after the failing system call, before
// anything else can overwrite errno.
[[noreturn]] void failWithErrno(const std::string& path) {
    throw FileError("Cannot read " + path + ": " + std::strerror(errno));
}

// Raises unless st describes a regular file within the cap.
void checkKind(const std::string& path, const struct stat& st, std::size_t maxBytes) {
    // st_size is signed, so a negative size is refused before the cast to unsigned could turn it
    // into a huge value.
    if (!S_ISREG(st.st_mode)) throw FileError("Not reading " + path + ": not a regular file");
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw FileError("Not reading " + path + ": larger than " + megabytes(maxBytes));
}

// Closes the descriptor when it leaves scope, so each throw in readTextSync after the open still
// releases it; a negative fd means nothing was opened.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// stat follows links, so a link to a regular file passes and the size checked is the target's.
void FileIO::requireRegularFile(const std::string& path, std::size_t maxBytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) failWithErrno(path);
    checkKind(path, st, maxBytes);
}

std::string FileIO::readTextSync(const std::string& path, std::size_t maxBytes) {
    // Looked at before it is opened, so a device or FIFO is never opened;
    // opened without blocking and looked at again, in case it was swapped.
    requireRegularFile(path, maxBytes);
    // O_NOCTTY keeps a terminal from becoming the controlling terminal, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) failWithErrno(path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) failWithErrno(path);
    // This check runs on the opened descriptor itself, so it judges the file actually being read
    // rather than whatever the path named at the first stat.
    checkKind(path, st, maxBytes);
    std::string out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // A file that grows while it is read is cut at the cap plus one byte,
    // which is then refused.
    for (;;) {
        if (got == out.size()) {
            if (out.size() > maxBytes) throw FileError("Not reading " + path + ": larger than " + megabytes(maxBytes));
            // Growth doubles, with a floor of 4096 bytes and a ceiling of maxBytes + 1. A file
            // that reports size 0 grows to 4096 on the first pass. A file of exactly maxBytes
            // grows by one byte, and a read of 0 then ends the loop with the file accepted.
            out.resize(std::min(maxBytes + 1, std::max<std::size_t>(out.size() * 2, 4096)));
        }
        const ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWithErrno(path);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    if (got > maxBytes) throw FileError("Not reading " + path + ": larger than " + megabytes(maxBytes));
    return out;
}

void FileIO::writeTextSync(const std::string& path, const std::string& text) {
    GError* err = nullptr;
    // CONSISTENT writes a temporary file beside path and renames it over the file, and DURABLE
    // adds the flushes that let the result survive a crash.
    if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
                                  0644, &err)) {
        // GLib may leave err unset, so a fallback message still names the path; g_clear_error
        // frees err before the throw.
        std::string msg = err ? err->message : ("Cannot write " + path);
        g_clear_error(&err);
        throw FileError(msg);
    }
}

void FileIO::writeUnflushedSync(const std::string& path, const std::string& bytes) {
    GError* err = nullptr;
    // No flags means GLib performs no flush, which keeps the writing of many files fast.
    if (!g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                  G_FILE_SET_CONTENTS_NONE, 0644, &err)) {
        std::string msg = err ? err->message : ("Cannot write " + path);
        g_clear_error(&err);
        throw FileError(msg);
    }
}

void FileIO::makeDirs(const std::string& path) {
    // Also succeeds when the folder already exists; errno is read right after the failing call.
    if (g_mkdir_with_parents(path.c_str(), 0755) != 0)
        throw FileError("Cannot create folder " + path + ": " + std::strerror(errno));
}

// Because of ec, an absent path and a failed removal both return false instead of throwing; a
// folder is removed only when empty.
bool FileIO::removeFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(fs::path(path), ec);
}

void FileIO::removeTree(const std::string& path) {
    std::error_code ec;
    // An absent path removes nothing and sets no error, so only real failures throw.
    fs::remove_all(fs::path(path), ec);
    if (ec) throw FileError("Cannot remove " + path + ": " + ec.message());
}

void FileIO::rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw FileError("Cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

std::vector<DirEntry> FileIO::list(const std::string& dir) {
    std::vector<DirEntry> out;
    std::error_code ec;
    // Constructed with ec, so a missing or unreadable folder throws FileError rather than
    // filesystem_error; the iterator never yields "." or "..".
    fs::directory_iterator it(fs::path(dir), ec);
    if (ec) throw FileError("Cannot list " + dir + ": " + ec.message());
    for (const auto& e : it) {
        std::error_code ec2;
        DirEntry d;
        d.name = e.path().filename().string();
        // Built from dir as given rather than from e.path(), adding a slash only when dir lacks
        // one, so "a" and "a/" both give "a/x".
        d.path = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + d.name;
        // is_directory follows links, so a link to a folder gets isDir. ec2 is shared by both
        // checks, and a failed check just leaves its flag false.
        d.isDir = fs::is_directory(e.path(), ec2);
        d.isLink = fs::is_symlink(e.symlink_status(ec2));
        out.push_back(std::move(d));
    }
    // Iteration order is unspecified, so sorting by the bytes of the name makes the result
    // repeatable.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

std::string FileIO::ownExecutable() {
    gchar* target = g_file_read_link("/proc/self/exe", nullptr);
    // A null result becomes the empty string, and g_free accepts null.
    std::string out = target ? target : "";
    g_free(target);
    return out;
}

bool FileIO::isPrivateRegularFile(const std::string& path) {
    struct stat st {};
    // lstat looks at the path itself, so a link never passes, even one pointing at a private file.
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {
void walk(const std::string& dir, std::vector<DirEntry>& out) {
    for (auto& e : FileIO::list(dir)) {
        // A link is listed but never descended into. list sets isDir for a link to a folder;
        // clearing it here keeps the recursion from following a link into a loop or out of the
        // tree.
        if (e.isLink) e.isDir = false;
        bool descend = e.isDir;
        // The path is copied before e is moved into out, since the move may empty e.
        std::string path = e.path;
        out.push_back(std::move(e));
        if (descend) walk(path, out);
    }
}
} // namespace

std::vector<DirEntry> FileIO::listTree(const std::string& dir) {
    std::vector<DirEntry> out;
    walk(dir, out);
    return out;
}

void FileIO::walkTree(const std::string& dir, const std::function<void(const std::string&, TreeKind)>& visit) {
    // A stack of paths relative to dir, starting with "" for dir itself; folders are read one at a
    // time, so only one directory handle is open at once.
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        // The folder pushed last is read first, and only after its parent's listing ends, so the
        // order is neither sorted nor strictly depth first.
        const std::string rel = std::move(pending.back());
        pending.pop_back();
        const std::string folder = rel.empty() ? dir : dir + "/" + rel;
        DIR* d = ::opendir(folder.c_str());
        if (!d) throw FileError("Cannot list " + folder + ": " + std::strerror(errno));
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            const std::string path = rel.empty() ? std::string(e->d_name) : rel + "/" + e->d_name;
            unsigned char type = e->d_type;
            // Some file systems leave d_type unset. Then lstat supplies the type without following
            // links; if lstat fails, the entry stays unknown and is reported as Other.
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::lstat((dir + "/" + path).c_str(), &st) == 0)
                    type = S_ISDIR(st.st_mode)   ? DT_DIR
                           : S_ISLNK(st.st_mode) ? DT_LNK
                           : S_ISREG(st.st_mode) ? DT_REG
                                                 : DT_FIFO;
            }
            // Sockets, devices, FIFOs and unknown types all become Other. A link is never Dir, so
            // it is never pushed or followed.
            const TreeKind kind = type == DT_DIR   ? TreeKind::Dir
                                  : type == DT_LNK ? TreeKind::Link
                                  : type == DT_REG ? TreeKind::File
                                                   : TreeKind::Other;
            // visit runs before this folder's children are read, so a callback sees a folder
            // before any of its contents.
            visit(path, kind);
            if (kind == TreeKind::Dir) pending.push_back(path);
        }
        ::closedir(d);
    }
}

Task<std::string> FileIO::readText(std::string path, std::size_t maxBytes) {
    // Parameters are taken by value so that they live in the coroutine frame across the
    // suspension.
    co_return co_await Worker::run([](std::string p, std::size_t cap) { return readTextSync(p, cap); }, std::move(path),
                                   maxBytes);
}

Task<void> FileIO::writeText(std::string path, std::string text) {
    co_await Worker::run([](std::string p, std::string t) { writeTextSync(p, t); }, std::move(path), std::move(text));
}

Task<void> FileIO::remove(std::string path) {
    // removeFile's result is dropped, so an absent path or a failed removal raises nothing.
    co_await Worker::run([](std::string p) { removeFile(p); }, std::move(path));
}

Task<void> FileIO::createEmpty(std::string path) {
    co_await Worker::run(
        [](std::string p) {
            // parent gives "" for a bare name; then makeDirs is skipped and the file is made in
            // the current folder.
            auto dir = parent(p);
            if (!dir.empty()) makeDirs(dir);
            writeTextSync(p, "");
        },
        std::move(path));
}

bool FileIO::isPlainFile(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link to a regular file gives false; an error
    // yields a not-found status, which is also false.
    return fs::is_regular_file(fs::symlink_status(fs::path(path), ec));
}

bool FileIO::isLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(fs::path(path), ec));
}

std::string FileIO::linkTarget(const std::string& path) {
    std::error_code ec;
    auto target = fs::read_symlink(fs::path(path), ec);
    return ec ? std::string() : target.string();
}

std::string FileIO::canonical(const std::string& path) {
    std::error_code ec;
    auto c = fs::weakly_canonical(fs::path(path), ec);
    // weakly_canonical resolves the existing leading part and appends the rest lexically; on error
    // the input comes back unchanged.
    return ec ? path : c.string();
}

namespace {

std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

void syncPath(std::string path, int flags) {
    // An empty path, as parent returns for a bare file name, means the current folder.
    if (path.empty()) path = ".";
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw FileError(errnoText("Cannot open", path));
    int rc = ::fsync(fd);
    // close may change errno, so fsync's error is saved and restored for the message.
    int saved = errno;
    ::close(fd);
    errno = saved;
    if (rc != 0) throw FileError(errnoText("Cannot write", path));
}

// Copies the bytes of one open file into another and flushes them.
void copyBytes(const std::string& from, int in, const std::string& to, int out) {
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError(errnoText("Cannot read", from));
        if (n == 0) break;
        // write may take only part of the chunk, so the inner loop writes the rest from the offset
        // reached.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) throw FileError(errnoText("Cannot write", to));
            done += w;
        }
    }
    // The data is flushed before the caller renames the file into place, so a crash cannot leave
    // to naming a partly written file.
    if (::fsync(out) != 0) throw FileError(errnoText("Cannot write", to));
}

// A second name for the same bytes, when both lie on one file system.
bool linkReplacingSync(const std::string& from, const std::string& to) {
    // The new name shares the source's bytes, so they are flushed before the rename publishes
    // them.
    syncPath(from, O_RDONLY);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The random suffix keeps the temporary name in to's folder, on its file system, so the
        // rename that follows is atomic.
        const std::string temp = to + ".part-" + std::to_string(g_random_int());
        if (::link(from.c_str(), temp.c_str()) != 0) {
            // A name already taken is retried with a new number, up to 100 times. Any other
            // failure, such as EXDEV across file systems, returns false, and the caller copies
            // instead.
            if (errno == EEXIST) continue;
            return false;
        }
        // If the rename fails, the extra link is removed and to stays untouched.
        if (std::rename(temp.c_str(), to.c_str()) != 0) {
            std::string msg = errnoText("Cannot write", to);
            ::unlink(temp.c_str());
            throw FileError(msg);
        }
        // Flushing the folder makes the new entry for to survive a crash.
        syncPath(FileIO::parent(to), O_RDONLY | O_DIRECTORY);
        return true;
    }
    return false;
}

void copyReplacingSync(const std::string& from, const std::string& to) {
    if (linkReplacingSync(from, to)) return;
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw FileError(errnoText("Cannot read", from));
    std::string temp = to + ".part-XXXXXX";
    // g_mkstemp_full replaces the XXXXXX in temp's own buffer and creates the file exclusively, so
    // temp holds the real name used in the messages and in unlink.
    int out = g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0644);
    if (out < 0) {
        int saved = errno;
        ::close(in);
        errno = saved;
        throw FileError(errnoText("Cannot write", temp));
    }
    try {
        // Any failure while copying closes both descriptors and removes the partial temporary file
        // before rethrowing.
        copyBytes(from, in, temp, out);
    } catch (...) {
        ::close(in);
        ::close(out);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(in);
    // close can report a delayed write error, so its result is checked before the rename; either
    // failure removes the temporary file and leaves to as it was.
    if (::close(out) != 0 || std::rename(temp.c_str(), to.c_str()) != 0) {
        std::string msg = errnoText("Cannot write", to);
        ::unlink(temp.c_str());
        throw FileError(msg);
    }
    syncPath(FileIO::parent(to), O_RDONLY | O_DIRECTORY);
}

} // namespace

Task<void> FileIO::copyReplacing(std::string from, std::string to) {
    co_await Worker::run([](std::string f, std::string t) { copyReplacingSync(f, t); }, std::move(from), std::move(to));
}

Task<void> FileIO::commitRename(std::string from, std::string to) {
    co_await Worker::run(
        [](std::string f, std::string t) {
            // The data is flushed before the rename, so the new name never points at unwritten
            // bytes.
            syncPath(f, O_RDONLY);
            rename(f, t);
            syncPath(parent(t), O_RDONLY | O_DIRECTORY);
        },
        std::move(from), std::move(to));
}

// (Beside list and removeFile: the path helpers also build alone, for the
// fuzz targets.)
std::vector<std::string> FileIO::removeStaleAtomicTemps(const std::vector<std::string>& folders) {
    std::vector<std::string> removed;
    for (const auto& folder : folders) {
        // Missing paths and non-folders are skipped without error.
        if (!isDir(folder)) continue;
        std::vector<DirEntry> entries;
        try {
            entries = list(folder);
        } catch (const FileError&) {
            continue;
        }
        // Only entries not marked as folders are tested. isStaleAtomicTemp rejects links and other
        // users' files, and a path is reported only when removeFile really removed it.
        for (const auto& e : entries)
            if (!e.isDir && isStaleAtomicTemp(e.path) && removeFile(e.path)) removed.push_back(e.path);
    }
    return removed;
}

} // namespace torvia
