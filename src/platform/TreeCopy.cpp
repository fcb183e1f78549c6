// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TreeCopy.hpp"

#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <glib.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <utility>

namespace torvia {

namespace treecopy_detail {

using FileId = std::pair<dev_t, ino_t>;

std::string errnoText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

// The path with every link resolved; empty when it leads nowhere (errno
// tells why).
std::string realPath(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string out(r);
    std::free(r);
    return out;
}

bool within(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string joinSegments(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Whether a relative link target, read from the folder `fromDir` (relative
// to the tree), stays inside the tree at every step.
bool staysInside(const std::string& fromDir, const std::string& target) {
    if (target.empty() || target[0] == '/') return false;
    std::vector<std::string> at = FileIO::segments(fromDir);
    for (const auto& s : FileIO::segments(target)) {
        if (s == ".") continue;
        if (s == "..") {
            if (at.empty()) return false;
            at.pop_back();
        } else {
            at.push_back(s);
        }
    }
    return true;
}

// The relative target that leads from the folder `fromDir` to `to`, both
// relative to the tree.
std::string relativeTarget(const std::string& fromDir, const std::string& to) {
    std::vector<std::string> a = FileIO::segments(fromDir), b = FileIO::segments(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    std::vector<std::string> parts;
    for (std::size_t i = common; i < a.size(); ++i) parts.emplace_back("..");
    for (std::size_t i = common; i < b.size(); ++i) parts.push_back(b[i]);
    return parts.empty() ? "." : joinSegments(parts);
}

// Opens `rel` below the folder `dir` with every link resolved by the kernel,
// failing when the resolution would leave the folder at any step; -1 with
// errno ENOSYS where the kernel lacks it.
// The kernel refuses a lookup through ".." beneath a folder with EAGAIN
// whenever anything on the system was renamed meanwhile (it cannot tell
// whether the rename moved the path out): a busy desktop renames files all
// the time, so the lookup is asked again; after many refusals in a row the
// caller resolves the path itself, as without openat2.
int openBeneath(int dir, const std::string& rel) {
    struct open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0;; ++tries) {
        const int fd = static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
        if (fd >= 0 || (errno != EAGAIN && errno != EINTR) || tries == 100) return fd;
    }
}

std::string parentOf(const std::string& rel) {
    auto slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void copyBytes(int in, int out, const std::string& from, const std::string& to) {
    bool plain = false;
    char buf[1 << 16];
    for (;;) {
        if (!plain) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (n > 0) continue;
            if (n == 0) return;
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
                plain = true;
                continue;
            }
            throw TreeCopyError(errnoText("Cannot copy", from, errno));
        }
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw TreeCopyError(errnoText("Cannot read", from, errno));
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                throw TreeCopyError(errnoText("Cannot write", to, errno));
            }
            done += w;
        }
    }
}

// How deep the copy holds its folders open (two files a level).
constexpr std::size_t kHeldDepth = 64;

class Copier {
public:
    ~Copier() {
        if (treeFd_ >= 0) ::close(treeFd_);
    }
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    Copier(const std::string& source, const TreeCopyOptions& options) : source_(source), o_(options) {
        for (const auto& r : options.allowedRoots) {
            std::string real = realPath(r);
            if (!real.empty()) roots_.push_back(real);
        }
        for (const auto& r : options.topLinkRoots) {
            std::string real = realPath(r);
            if (!real.empty()) topRoots_.push_back(real);
        }
        for (const auto& e : options.exclude) {
            struct stat st {};
            if (::stat(e.c_str(), &st) == 0) excluded_.insert({st.st_dev, st.st_ino});
        }
    }

    // The folder the copy is made in: a link that leads to a folder holding
    // it must never copy the copy into itself.
    void avoid(const std::string& holder) {
        struct stat st {};
        if (::stat(holder.c_str(), &st) == 0) own_ = FileId{st.st_dev, st.st_ino};
    }

    // Copies the source into `work` (which does not exist yet).
    void run(const std::string& work) {
        root_ = realPath(source_);
        if (root_.empty()) throw TreeCopyError(errnoText("Cannot copy", source_, errno));
        struct stat st {};
        if (::stat(root_.c_str(), &st) != 0) throw TreeCopyError(errnoText("Cannot read", source_, errno));
        if (S_ISREG(st.st_mode)) {
            copyFile(root_, work, st, "");
            return;
        }
        if (!S_ISDIR(st.st_mode)) throw TreeCopyError("Cannot copy " + source_ + ": it is no file or folder");
        setTree(root_, "");
        copyDir(root_, work, "", true, st);
    }

    // Removes every link of the finished copy that leads nowhere or out of
    // it, until none is left.
    void checkLinks(const std::string& work) {
        const std::string realWork = realPath(work);
        const int workFd = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& link : links_) {
                if (link.second.empty()) continue;
                const std::string at = join(work, link.first);
                if (workFd >= 0) {
                    const int fd = openBeneath(workFd, link.first);
                    if (fd >= 0) {
                        ::close(fd);
                        continue;
                    }
                }
                if (workFd < 0 || errno == ENOSYS || errno == EAGAIN || errno == EINTR) {
                    const std::string real = realPath(at);
                    if (!real.empty() && within(real, realWork)) continue;
                }
                ::unlink(at.c_str());
                leave(link.first, "its link would lead nowhere in the copy");
                link.second.clear();
                changed = true;
            }
        }
        if (workFd >= 0) ::close(workFd);
    }

    TreeCopyResult result;

private:
    void leave(const std::string& rel, const std::string& why) {
        result.leftOut.push_back(join(source_, rel) + ": " + why);
    }

    void count(std::uint64_t bytes) {
        result.bytes += bytes;
        if (result.bytes > o_.maxBytes)
            throw TreeCopyError("The copy of " + source_ + " was stopped: it would hold more than " +
                                std::to_string(o_.maxBytes >> 20) + " MiB");
    }

    bool underRoot(const std::string& real) const {
        return std::any_of(roots_.begin(), roots_.end(), [&](const std::string& r) { return within(real, r); });
    }

    bool isExcluded(const struct stat& st) const { return excluded_.count({st.st_dev, st.st_ino}) > 0; }

    // Where an entry is for the *at calls: a name in an open folder while a
    // folder is walked, so that the kernel looks up one name and not the
    // whole path again; a whole path (`dir` AT_FDCWD) otherwise.
    struct Place {
        int dir;
        const char* name;
    };
    static Place whole(const std::string& path) { return {AT_FDCWD, path.c_str()}; }

    void copyFile(const std::string& from, const std::string& to, const struct stat& st, const std::string& rel) {
        copyFile(to, st, rel, whole(from), whole(to));
    }

    void copyFile(const std::string& to, const struct stat& st, const std::string& rel, Place src, Place dst) {
        count(static_cast<std::uint64_t>(st.st_size));
        ++result.files;
        if (o_.hardLinks && ::linkat(src.dir, src.name, dst.dir, dst.name, 0) == 0) return;
        int in = ::openat(src.dir, src.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (in < 0) throw TreeCopyError(errnoText("Cannot read", join(source_, rel), errno));
        struct stat now {};
        if (::fstat(in, &now) != 0 || !S_ISREG(now.st_mode)) {
            ::close(in);
            throw TreeCopyError("Cannot read " + join(source_, rel) + ": it is no longer a regular file");
        }
        int out = ::openat(dst.dir, dst.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
        if (out < 0) {
            int err = errno;
            ::close(in);
            throw TreeCopyError(errnoText("Cannot write", to, err));
        }
        try {
            copyBytes(in, out, join(source_, rel), to);
        } catch (...) {
            ::close(in);
            ::close(out);
            throw;
        }
        const struct timespec times[2] = {now.st_atim, now.st_mtim};
        ::futimens(out, times);
        ::close(in);
        if (::close(out) != 0) throw TreeCopyError(errnoText("Cannot write", to, errno));
    }

    void copyDir(const std::string& from, const std::string& to, const std::string& rel, bool inTree,
                 const struct stat& st) {
        copyDir(from, to, rel, inTree, st, whole(from), whole(to));
    }

    // `inTree`: the folder belongs to the source tree (its links may stay
    // links); otherwise it is content a link led to, whose links are all
    // resolved. A folder met by name in a walked folder is opened without
    // following a link that took its place meanwhile.
    void copyDir(const std::string& from, const std::string& to, const std::string& rel, bool inTree,
                 const struct stat& st, Place src, Place dst) {
        const FileId id{st.st_dev, st.st_ino};
        if (std::find(open_.begin(), open_.end(), id) != open_.end()) {
            leave(rel, "it leads back into a folder being copied (a loop)");
            return;
        }
        if (own_ && id == *own_) {
            leave(rel, "it leads into the copy being made (a loop)");
            return;
        }
        if (::mkdirat(dst.dir, dst.name, 0700) != 0) throw TreeCopyError(errnoText("Cannot make", to, errno));
        const int out = ::openat(dst.dir, dst.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (out < 0) throw TreeCopyError(errnoText("Cannot make", to, errno));
        const int in =
            ::openat(src.dir, src.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (src.dir == AT_FDCWD ? 0 : O_NOFOLLOW));
        DIR* d = in < 0 ? nullptr : ::fdopendir(in);
        if (!d) {
            const int err = errno;
            if (in >= 0) ::close(in);
            ::close(out);
            throw TreeCopyError(errnoText("Cannot list", join(source_, rel), err));
        }
        // The two folders stay open for their entries' calls, down to a
        // depth that keeps the open files few; below it, by whole paths.
        struct Held {
            DIR* d;
            int out;
            void close() {
                if (d) ::closedir(d);
                if (out >= 0) ::close(out);
                d = nullptr;
                out = -1;
            }
            ~Held() { close(); }
        } held{d, out};
        open_.push_back(id);
        std::vector<std::pair<std::string, unsigned char>> names;
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names.emplace_back(e->d_name, e->d_type);
        }
        std::sort(names.begin(), names.end());
        if (open_.size() > kHeldDepth) held.close();
        for (const auto& [name, type] : names) {
            if (o_.skipHiddenTop && rel.empty() && inTree && name[0] == '.') continue;
            const std::string entryFrom = join(from, name), entryTo = join(to, name);
            copyEntry(entryFrom, entryTo, join(rel, name), inTree,
                      held.d ? Place{::dirfd(held.d), name.c_str()} : whole(entryFrom),
                      held.d ? Place{held.out, name.c_str()} : whole(entryTo), type);
        }
        open_.pop_back();
        if (held.d) ::fchmod(held.out, (st.st_mode & 0777) | 0700);
        else ::chmod(to.c_str(), (st.st_mode & 0777) | 0700);
    }

    // `type`: what the folder's listing said the entry is (DT_UNKNOWN when
    // it did not say).
    void copyEntry(const std::string& from, const std::string& to, const std::string& rel, bool inTree, Place src,
                   Place dst, unsigned char type) {
        // A link as the listing says: its target read at once, without a
        // stat first. Anything else (or a listing that no longer holds)
        // goes the way of every entry.
        if (type == DT_LNK) {
            std::string text;
            if (readLink(src, text)) {
                copyLink(from, to, rel, inTree, text, dst);
                return;
            }
        }
        struct stat st {};
        if (::fstatat(src.dir, src.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw TreeCopyError(errnoText("Cannot read", join(source_, rel), errno));
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            readLink(src, text);
            copyLink(from, to, rel, inTree, text, dst);
            return;
        }
        if (isExcluded(st)) {
            leave(rel, "left out of this copy");
            return;
        }
        if (S_ISDIR(st.st_mode)) copyDir(from, to, rel, inTree, st, src, dst);
        else if (S_ISREG(st.st_mode) && o_.skipAtomicTemps && FileIO::isAtomicTempName(FileIO::baseName(from)))
            leave(rel, "the temporary file of an interrupted write");
        else if (S_ISREG(st.st_mode)) copyFile(to, st, rel, src, dst);
        else leave(rel, "it is no file or folder");
    }

    // The target of the link at `at`; false (and `text` empty) when it is
    // no link or cannot be read.
    static bool readLink(Place at, std::string& text) {
        std::string buf(PATH_MAX, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(at.dir, at.name, buf.data(), buf.size());
            if (n < 0) {
                text.clear();
                return false;
            }
            if (static_cast<std::size_t>(n) < buf.size()) {
                buf.resize(static_cast<std::size_t>(n));
                text = std::move(buf);
                return true;
            }
            buf.resize(buf.size() * 2);
        }
    }

    // The folder of `rel` relative to the tree it belongs to.
    std::string treeDirOf(const std::string& rel) const {
        std::string dir = parentOf(rel);
        if (treeRel_.empty()) return dir;
        return dir == treeRel_ ? std::string() : dir.substr(treeRel_.size() + 1);
    }

    void setTree(const std::string& root, const std::string& rel) {
        if (treeFd_ >= 0) ::close(treeFd_);
        treeRoot_ = root;
        treeRel_ = rel;
        treeFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    // `text`: the link's target as read (empty when it could not be read);
    // `dst`: where its copy goes.
    void copyLink(const std::string& from, const std::string& to, const std::string& rel, bool inTree,
                  const std::string& text, Place dst) {
        // The common case at the kernel's speed: a relative link between the
        // tree's own entries.
        if (inTree && treeFd_ >= 0 && staysInside(treeDirOf(rel), text) && from.size() > treeRoot_.size() + 1) {
            const int fd = openBeneath(treeFd_, from.substr(treeRoot_.size() + 1));
            if (fd >= 0) {
                struct stat st {};
                const bool excluded = ::fstat(fd, &st) == 0 && isExcluded(st);
                ::close(fd);
                if (excluded) {
                    leave(rel, "left out of this copy");
                    return;
                }
                if (::symlinkat(text.c_str(), dst.dir, dst.name) != 0)
                    throw TreeCopyError(errnoText("Cannot make", to, errno));
                links_.emplace_back(rel, text);
                return;
            }
        }
        const std::string real = realPath(from);
        if (real.empty()) {
            const int err = errno;
            leave(rel, "its link to " + text + (err == ELOOP ? " is a loop" : " leads nowhere"));
            return;
        }
        struct stat st {};
        if (::stat(real.c_str(), &st) != 0) {
            leave(rel, "its link to " + text + " leads nowhere");
            return;
        }
        if (isExcluded(st)) {
            leave(rel, "left out of this copy");
            return;
        }
        if (inTree && within(real, treeRoot_)) {
            // Paths relative to the copy, and the link's folder relative to
            // the tree it belongs to.
            const std::string sub = real == treeRoot_ ? std::string() : real.substr(treeRoot_.size() + 1);
            const std::string target = sub.empty() ? treeRel_ : join(treeRel_, sub);
            const std::string dir = parentOf(rel);
            const std::string dirInTree = treeDirOf(rel);
            const std::string kept = staysInside(dirInTree, text) ? text : relativeTarget(dir, target);
            if (::symlinkat(kept.c_str(), dst.dir, dst.name) != 0)
                throw TreeCopyError(errnoText("Cannot make", to, errno));
            links_.emplace_back(rel, kept);
            return;
        }
        if (inTree && treeRel_.empty() && rel.find('/') == std::string::npos && S_ISDIR(st.st_mode) &&
            !within(root_, real) &&
            std::any_of(topRoots_.begin(), topRoots_.end(), [&](const std::string& r) { return within(real, r); })) {
            const std::string savedRoot = treeRoot_;
            setTree(real, rel);
            copyDir(real, to, rel, true, st, whole(real), dst);
            setTree(savedRoot, "");
            return;
        }
        if (!underRoot(real) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            leave(rel, "its link to " + text + " leaves the folder");
            return;
        }
        if (S_ISREG(st.st_mode)) copyFile(to, st, rel, whole(real), dst);
        else copyDir(real, to, rel, false, st, whole(real), dst);
    }

    std::string source_;
    const TreeCopyOptions& o_;
    std::string root_;
    std::vector<std::string> roots_;
    std::vector<std::string> topRoots_;
    // The tree whose links may stay links: the source, or the folder a link
    // at its top leads to, copied at treeRel_.
    std::string treeRoot_;
    std::string treeRel_;
    int treeFd_ = -1;
    std::set<FileId> excluded_;
    std::vector<FileId> open_;
    std::optional<FileId> own_;
    // The links made: path relative to the copy, and the target (emptied
    // once the link is removed again).
    std::vector<std::pair<std::string, std::string>> links_;
};

// Removes a file, a link or a folder with all it holds, never following a
// link.
void removeAll(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

bool present(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

// Moves the entries of `from` into the folder `into`: a folder into a
// folder of the same name, anything else in place of what has that name.
void mergeInto(const std::string& from, const std::string& into) {
    DIR* d = ::opendir(from.c_str());
    if (!d) throw TreeCopyError(errnoText("Cannot list", from, errno));
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const auto& name : names) {
        const std::string src = join(from, name), dst = join(into, name);
        struct stat s {
        }, t{};
        ::lstat(src.c_str(), &s);
        if (present(dst, t)) {
            if (S_ISDIR(s.st_mode) && S_ISDIR(t.st_mode)) {
                mergeInto(src, dst);
                continue;
            }
            removeAll(dst);
        }
        if (std::rename(src.c_str(), dst.c_str()) != 0) throw TreeCopyError(errnoText("Cannot move", src, errno));
    }
}

} // namespace treecopy_detail

std::vector<std::string> TreeCopyOptions::systemRoots() {
    return {"/usr/share/themes", "/usr/share/icons", "/usr/share/gnome-shell"};
}

TreeCopyResult TreeCopy::copySync(const std::string& source, const std::string& dest, const TreeCopyOptions& options) {
    using namespace treecopy_detail;
    std::string to = dest;
    while (to.size() > 1 && to.back() == '/') to.pop_back();
    struct stat st {};
    const bool destThere = present(to, st);
    if (destThere && !options.merge) throw TreeCopyError("Cannot copy " + source + " to " + to + ": it exists already");
    const std::string parent = std::filesystem::path(to).parent_path().string();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) throw TreeCopyError("Cannot make " + parent + ": " + ec.message());

    // A fresh hidden folder beside the destination that nothing else writes.
    std::string holder = join(parent.empty() ? "." : parent, ".torvia-copy-XXXXXX");
    if (!g_mkdtemp_full(holder.data(), 0700)) throw TreeCopyError(errnoText("Cannot make", holder, errno));
    const std::string work = holder + "/copy";
    Copier copier(source, options);
    copier.avoid(holder);
    try {
        copier.run(work);
        copier.checkLinks(work);
        struct stat made {};
        if (destThere && present(to, st) && S_ISDIR(st.st_mode) && ::lstat(work.c_str(), &made) == 0 &&
            S_ISDIR(made.st_mode)) {
            mergeInto(work, to);
        } else {
            if (present(to, st)) removeAll(to);
            if (std::rename(work.c_str(), to.c_str()) != 0) throw TreeCopyError(errnoText("Cannot move", work, errno));
        }
    } catch (...) {
        removeAll(holder);
        throw;
    }
    removeAll(holder);
    return std::move(copier.result);
}

Task<TreeCopyResult> TreeCopy::copy(std::string source, std::string dest, TreeCopyOptions options) {
    co_return co_await Worker::run([](std::string s, std::string d, TreeCopyOptions o) { return copySync(s, d, o); },
                                   std::move(source), std::move(dest), std::move(options));
}

Task<TreeCopyResult> TreeCopy::copy(std::string source, std::string dest) {
    TreeCopyOptions options;
    co_return co_await copy(std::move(source), std::move(dest), std::move(options));
}

void TreeCopy::printLeftOut(const std::string& what, const TreeCopyResult& result) {
    for (const auto& line : result.leftOut) std::cout << what << ": left out " << line << std::endl;
}

} // namespace torvia
