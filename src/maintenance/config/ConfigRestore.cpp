// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ConfigRestore.hpp"

#include "maintenance/config/ConfigArchive.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "platform/Worker.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>

namespace torvia {

namespace configrestore_detail {

// The folders of a home a wallpaper may be restored to and made in.
constexpr const char* kPictureFolders[] = {"Pictures", ".local/share/backgrounds"};

bool startsWithFolder(const std::string& rel, const std::string& folder) {
    return rel == folder || rel.rfind(folder + "/", 0) == 0;
}

// `path` below `home`, as the folders between them; fails when it is not
// below it.
std::string belowHome(const std::string& path, const std::string& home) {
    if (home.empty() || path.size() <= home.size() + 1 || path.compare(0, home.size() + 1, home + "/") != 0)
        throw FileError(path + " does not lie in the home folder " + home);
    return path.substr(home.size() + 1);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens the folder `rel` below the home one name at a time, never following
// a link, so the folder is where its path says whatever links lie in the
// home. Missing folders are made when `mayMake` allows it for the folder
// (given the path below the home made so far). Raises FileError.
Fd openBelowHome(const std::string& home, const std::string& rel,
                 const std::function<bool(const std::string&)>& mayMake) {
    const std::string real = FileIO::canonical(home);
    Fd at(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) throw FileError("Cannot open the home folder " + home + ": " + std::strerror(errno));
    std::string sofar;
    for (const auto& name : FileIO::segments(rel)) {
        if (name == "." || name == "..") throw FileError(home + "/" + rel + ": the path holds \"" + name + "\"");
        sofar += (sofar.empty() ? "" : "/") + name;
        int fd = ::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (!mayMake(sofar)) throw FileError("Refusing to make the folder " + home + "/" + sofar);
            if (::mkdirat(at.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
                throw FileError("Cannot make " + home + "/" + sofar + ": " + std::strerror(errno));
            fd = ::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            throw FileError(home + "/" + sofar +
                            (errno == ELOOP || errno == ENOTDIR ? " is a link or no folder"
                                                                : ": " + std::string(std::strerror(errno))));
        at = Fd(fd);
    }
    return at;
}

// Where a restored folder goes: its parent must be a real folder below the
// home (made when missing), reached without a link.
void checkFolderTarget(const std::string& target, const std::string& home) {
    const std::string rel = belowHome(target, home);
    const auto names = FileIO::segments(rel);
    if (names.empty()) throw FileError("Refusing to replace the home folder itself");
    std::string parentRel;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) parentRel += (parentRel.empty() ? "" : "/") + names[i];
    if (names.back() == "." || names.back() == "..") throw FileError("Refusing to replace " + target);
    (void)openBelowHome(home, parentRel, [](const std::string&) { return true; });
}

// Whether the file is a picture the image loaders read: fed to a loader
// until it knows the picture's size, which must not be empty.
bool isPicture(const std::string& path) {
    Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct Sized {
        bool known = false;
        bool ok = false;
    } sized;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader*, int w, int h, gpointer data) {
                         auto* s = static_cast<Sized*>(data);
                         s->known = true;
                         s->ok = w > 0 && h > 0;
                     }),
                     &sized);
    std::vector<guchar> buf(1 << 16);
    std::size_t total = 0;
    bool failed = false;
    while (!sized.known && !failed && total < FileIO::pictureCap) {
        ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        failed = !gdk_pixbuf_loader_write(loader, buf.data(), static_cast<gsize>(n), nullptr);
    }
    if (!sized.known && !failed) gdk_pixbuf_loader_close(loader, nullptr);
    else {
        GError* ignored = nullptr;
        gdk_pixbuf_loader_close(loader, &ignored);
        if (ignored) g_error_free(ignored);
    }
    g_object_unref(loader);
    return sized.ok;
}

// Writes `from` as `name` in the open folder: a new file of mode 0644 that
// replaces whatever had that name (a link is replaced, never followed).
void placeFile(const std::string& from, int dir, const std::string& name, const std::string& shown) {
    Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("Cannot read " + from + ": no regular file");
    const std::string temp = "." + name + ".torvia-new";
    ::unlinkat(dir, temp.c_str(), 0);
    Fd out(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) throw FileError("Cannot write " + shown + ": " + std::strerror(errno));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::unlinkat(dir, temp.c_str(), 0);
            throw FileError("Cannot read " + from + ": " + std::strerror(errno));
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.get(), buf + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ::unlinkat(dir, temp.c_str(), 0);
                throw FileError("Cannot write " + shown + ": " + std::strerror(errno));
            }
            done += w;
        }
    }
    ::fchmod(out.get(), 0644);
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir, temp.c_str(), 0);
        throw FileError("Cannot write " + shown + ": " + std::strerror(err));
    }
}

struct WallpaperJob {
    std::vector<std::pair<std::string, std::string>> files; // archive file, name to give it
    std::string folder;                                     // below the home
    std::string home;
};

// Places the pictures; returns what was skipped and why.
std::vector<std::string> placeWallpapers(WallpaperJob job) {
    std::vector<std::string> skipped;
    const std::string rel = belowHome(job.folder, job.home);
    auto mayMake = [](const std::string& sofar) {
        for (const char* allowed : kPictureFolders)
            if (startsWithFolder(sofar, allowed) || startsWithFolder(allowed, sofar)) return true;
        return false;
    };
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& [from, name] : job.files) {
        if (isPicture(from)) pictures.emplace_back(from, name);
        else skipped.push_back("\"" + name + "\" is not a picture and was not restored.");
    }
    if (pictures.empty()) return skipped;
    Fd dir = openBelowHome(job.home, rel, mayMake);
    for (const auto& [from, name] : pictures) placeFile(from, dir.get(), name, job.folder + "/" + name);
    return skipped;
}

} // namespace configrestore_detail

using namespace configrestore_detail;

Task<void> ConfigRestore::replaceFolder(std::string source, std::string target, std::string home) {
    checkFolderTarget(target, home);
    const std::string fresh = target + ".torvia-new";
    const std::string aside = target + ".torvia-old";
    co_await CommandRunner().removeTree(fresh);
    co_await CommandRunner().removeTree(aside);
    // The unpacked folder holds no link out of itself; none is followed.
    TreeCopyOptions options;
    options.allowedRoots = {};
    options.maxBytes = std::uint64_t{4} << 30;
    TreeCopy::printLeftOut("Restoring " + target, co_await TreeCopy::copy(source, fresh, options));
    const bool hadOld = FileIO::exists(target) || FileIO::isLink(target);
    if (hadOld) FileIO::rename(target, aside);
    try {
        FileIO::rename(fresh, target);
    } catch (...) {
        if (hadOld) FileIO::rename(aside, target);
        spawn(CommandRunner().removeTree(fresh), "removing a half copy");
        throw;
    }
    if (hadOld) co_await CommandRunner().removeTree(aside);
}

Task<void> ConfigRestore::appendFolder(std::string source, std::string target, std::string home) {
    if (!FileIO::isDir(source)) co_return;
    checkFolderTarget(target, home);
    // A home folder that is a link is replaced by a folder of its own, never
    // written through.
    if (FileIO::isLink(target)) FileIO::removeFile(target);
    FileIO::makeDirs(target);
    TreeCopyOptions options;
    options.allowedRoots = {};
    options.maxBytes = std::uint64_t{4} << 30;
    options.merge = true;
    for (const DirEntry& e : FileIO::list(source)) {
        if (e.name.front() == '.') continue;
        TreeCopy::printLeftOut("Restoring " + target, co_await TreeCopy::copy(e.path, target + "/" + e.name, options));
    }
}

Task<std::vector<std::string>> ConfigRestore::restoreWallpapers(std::string source, std::string picture,
                                                                std::string home) {
    std::vector<std::string> skipped;
    auto folder = ConfigArchive::wallpaperFolder(picture, home);
    if (!folder) {
        skipped.push_back("The wallpaper \"" + picture + "\" lies outside the folders it may be restored to.");
        co_return skipped;
    }
    const std::string ownName = FileIO::baseName(picture);
    WallpaperJob job{{}, *folder, home};
    if (FileIO::isPlainFile(source)) {
        // The dark wallpaper saved on its own beside the light one.
        job.files.emplace_back(source, ownName);
    } else if (FileIO::isDir(source) && !FileIO::isLink(source)) {
        for (const DirEntry& e : FileIO::list(source)) {
            if (e.name.front() == '.') continue;
            if (!FileIO::isPlainFile(e.path) || !(ConfigArchive::isPictureName(e.name) || e.name == ownName)) {
                skipped.push_back("\"" + e.name + "\" is not a picture and was not restored.");
                continue;
            }
            job.files.emplace_back(e.path, e.name);
        }
    }
    if (job.files.empty()) co_return skipped;
    try {
        auto more = co_await Worker::run(&placeWallpapers, std::move(job));
        skipped.insert(skipped.end(), more.begin(), more.end());
    } catch (const FileError& e) {
        std::cout << "Wallpapers not restored: " << e.what() << std::endl;
        skipped.push_back("The wallpapers of \"" + *folder + "\" were not restored: " + e.what());
    }
    co_return skipped;
}

} // namespace torvia
