// SPDX-License-Identifier: GPL-3.0-or-later
// Path texts taken apart without touching the file system, file times, and
// the temporary files an interrupted write leaves.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "platform/FileIO.hpp"

#include <glib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace torvia {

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

std::vector<std::string> FileIO::segments(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> FileIO::segmentsWithoutDot(const std::string& path) {
    auto out = segments(path);
    std::erase(out, ".");
    return out;
}

std::optional<std::int64_t> FileIO::modifiedTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}

bool FileIO::isAtomicTempName(const std::string& name) {
    // GLib's g_file_set_contents: the file's name, "." and six characters
    // of [A-Za-z0-9].
    constexpr std::size_t tail = 7;
    if (name.size() <= tail || name[name.size() - tail] != '.') return false;
    const auto random = name.substr(name.size() - 6);
    if (!std::all_of(random.begin(), random.end(), [](unsigned char c) { return std::isalnum(c); })) return false;
    // Random characters mix letters of both cases and digits; a word of one
    // kind ("gtk.css.backup", "data.json.ORIG") is someone's own file.
    const bool lower = std::any_of(random.begin(), random.end(), [](unsigned char c) { return std::islower(c); });
    const bool upper = std::any_of(random.begin(), random.end(), [](unsigned char c) { return std::isupper(c); });
    const bool digit = std::any_of(random.begin(), random.end(), [](unsigned char c) { return std::isdigit(c); });
    if (int(lower) + int(upper) + int(digit) < 2) return false;
    const std::string file = name.substr(0, name.size() - tail);
    static constexpr std::array<const char*, 4> kinds = {".json", ".css", ".ini", ".theme"};
    return std::any_of(kinds.begin(), kinds.end(), [&file](const char* ext) {
        const std::size_t n = std::strlen(ext);
        return file.size() > n && file.compare(file.size() - n, n, ext) == 0;
    });
}

bool FileIO::isStaleAtomicTemp(const std::string& path) {
    return isAtomicTempName(baseName(path)) && isStaleOwnFile(path);
}

bool FileIO::isStaleOwnFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const std::int64_t changed = std::int64_t(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    return g_get_real_time() - changed > std::int64_t(60) * 1000000;
}

} // namespace torvia
