#include "platform/FileIO.hpp"

#include "platform/Worker.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

std::string FileIO::readTextSync(const std::string& path) {
    gchar* data = nullptr;
    gsize len = 0;
    GError* err = nullptr;
    if (!g_file_get_contents(path.c_str(), &data, &len, &err)) {
        std::string msg = err ? err->message : ("Cannot read " + path);
        g_clear_error(&err);
        throw FileError(msg);
    }
    std::string s(data, len);
    g_free(data);
    return s;
}

void FileIO::writeTextSync(const std::string& path, const std::string& text) {
    GError* err = nullptr;
    if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
                                  0644, &err)) {
        std::string msg = err ? err->message : ("Cannot write " + path);
        g_clear_error(&err);
        throw FileError(msg);
    }
}

void FileIO::makeDirs(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0755) != 0)
        throw FileError("Cannot create folder " + path + ": " + std::strerror(errno));
}

bool FileIO::removeFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(fs::path(path), ec);
}

void FileIO::removeTree(const std::string& path) {
    std::error_code ec;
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
    fs::directory_iterator it(fs::path(dir), ec);
    if (ec) throw FileError("Cannot list " + dir + ": " + ec.message());
    for (const auto& e : it) {
        std::error_code ec2;
        DirEntry d;
        d.name = e.path().filename().string();
        d.path = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + d.name;
        d.isDir = fs::is_directory(e.path(), ec2);
        d.isLink = fs::is_symlink(e.symlink_status(ec2));
        out.push_back(std::move(d));
    }
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

namespace {
void walk(const std::string& dir, std::vector<DirEntry>& out) {
    for (auto& e : FileIO::list(dir)) {
        if (e.isLink) e.isDir = false;
        bool descend = e.isDir;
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

std::string FileIO::parent(const std::string& path) {
    auto p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto pos = p.rfind('/');
    if (pos == std::string::npos) return "";
    if (pos == 0) return "/";
    return p.substr(0, pos);
}

std::string FileIO::baseName(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

Task<std::string> FileIO::readText(std::string path) {
    co_return co_await Worker::run([](std::string p) { return readTextSync(p); }, std::move(path));
}

Task<void> FileIO::writeText(std::string path, std::string text) {
    co_await Worker::run([](std::string p, std::string t) { writeTextSync(p, t); }, std::move(path), std::move(text));
}

Task<void> FileIO::remove(std::string path) {
    co_await Worker::run([](std::string p) { removeFile(p); }, std::move(path));
}

Task<void> FileIO::createEmpty(std::string path) {
    co_await Worker::run(
        [](std::string p) {
            auto dir = parent(p);
            if (!dir.empty()) makeDirs(dir);
            writeTextSync(p, "");
        },
        std::move(path));
}

} // namespace torvia
