// SPDX-License-Identifier: GPL-3.0-or-later
// A home folder on a small tmpfs of its own, for the full-disk tests (run in
// a mount namespace of their own, see in_mount_namespace.sh), and what they
// share.
#pragma once

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <vector>

namespace torvia::test {

inline const std::string kTheme = "/usr/share/themes/Materia";
// What an older Adaptive Theming copy of it holds.
inline const std::string kOldAdaptiveCss = "window { color: #123456; }\n";
// The room a full disk leaves: less than a copy of the theme takes.
inline constexpr std::uint64_t kRoomForLessThanATheme = 500 * 1024;

inline void copyTree(const std::string& from, const std::string& to) {
    FileIO::makeDirs(FileIO::parent(to));
    const std::string cmd = "cp -r -- '" + from + "' '" + to + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A home folder on a tmpfs of its own.
class FullHome {
public:
    explicit FullHome(const char* size = "size=12m") : home_(outside_.at("home")) {
        FileIO::makeDirs(home_);
        mounted_ = ::mount("none", home_.c_str(), "tmpfs", 0, size) == 0;
        SystemInfo::homeDir = home_;
    }
    ~FullHome() {
        if (mounted_) ::umount2(home_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& path() const { return home_; }
    std::string at(const std::string& rel) const { return home_ + "/" + rel; }
    // A folder of the same machine outside the small file system.
    std::string outside(const std::string& rel) const { return outside_.at(rel); }

    // The theme as downloaded, outside the small file system: what the
    // copies into ~/.themes start from.
    std::string downloadedTheme() const {
        copyTree(kTheme, outside("download/Materia"));
        return outside("download/Materia");
    }
    // The theme in ~/.themes as the current theme, with an older Adaptive
    // Theming copy beside it: what the bakes start from.
    void themeWithOldAdaptiveCopy() const {
        copyTree(kTheme, at(".themes/Materia"));
        FileIO::makeDirs(at(".themes/Materia-Adaptive/gtk-3.0"));
        FileIO::writeTextSync(at(".themes/Materia-Adaptive/gtk-3.0/gtk.css"), kOldAdaptiveCss);
        ThemeDt::gtkThemePath = at(".themes/Materia");
    }

    // Fills the file system until about `room` bytes are left.
    void fillLeaving(std::uint64_t room) const {
        struct statvfs v {};
        ASSERT_EQ(::statvfs(home_.c_str(), &v), 0);
        const std::uint64_t free = std::uint64_t(v.f_bavail) * v.f_frsize;
        if (free <= room) return;
        std::ofstream out(home_ + "/filler", std::ios::binary);
        const std::string chunk(1 << 16, 'f');
        for (std::uint64_t left = free - room; left > 0 && out;) {
            const std::size_t n = std::min<std::uint64_t>(left, chunk.size());
            out.write(chunk.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }

private:
    TempHome outside_;
    std::string home_;
    bool mounted_ = false;
};

#define REQUIRE_MOUNT(h)                                                                                               \
    if (!(h).mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs its own mount namespace)"

inline std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    for (const DirEntry& e : FileIO::list(dir)) out.push_back(e.name);
    return out;
}

// A clear error: it says the disk is full, in a few lines.
inline void expectClearFullDiskError(const std::string& text) {
    EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 8) << text;
}

} // namespace torvia::test
