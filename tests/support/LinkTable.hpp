// SPDX-License-Identifier: GPL-3.0-or-later
// Theme folders with the links real homes hold, for every test of a theme
// copy: a theme folder that is a link, Debian's Yaru colour variant with its
// relative Shell link (both as the system ships it and as a user's copy of
// it), an absolute link out to a system icon folder, a link to "/", loops
// and a link to nothing. Also a digest of a tree that never follows a link
// (to prove originals unchanged) and a search for links that lead nowhere.
#pragma once

#include "support/TempHome.hpp"

#include <glib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace torvia::test {

struct LinkCase {
    std::string name;                 // for messages
    std::string folder;               // the theme folder a copy starts from
    std::vector<std::string> files;   // regular files the copy must hold
    std::vector<std::string> links;   // links the copy must keep (relative, inside)
    std::vector<std::string> leftOut; // entries the copy must leave out
};

inline void copyWithLinks(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(to).parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

inline void linkAt(const std::string& target, const std::string& at) {
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    std::filesystem::create_directory_symlink(target, at);
}

// A small real theme: Yaru-blue's GTK parts, with its Shell link as
// shipped when asked.
inline void yaruParts(const std::string& to, bool shellLink = false) {
    for (const char* part : {"gtk-3.0", "gtk-4.0", "index.theme", "gnome-shell"})
        if (shellLink || std::string(part) != "gnome-shell")
            copyWithLinks(std::string("/usr/share/themes/Yaru-blue/") + part, to + "/" + part);
}

// The table's cases, made in the home's ".themes" (the Yaru one as shipped
// is read from the system folder itself).
inline std::vector<LinkCase> makeLinkTable(const TempHome& home) {
    std::vector<LinkCase> out;
    // A theme folder that is a link to a folder elsewhere, holding a link
    // between its own parts.
    yaruParts(home.at("Downloads/Unpacked/Linked"));
    linkAt("../gtk-3.0/gtk.css", home.at("Downloads/Unpacked/Linked/gtk-4.0/gtk-3-copy.css"));
    linkAt(home.at("Downloads/Unpacked/Linked"), home.at(".themes/Linked"));
    out.push_back({"theme folder that is a link",
                   home.at(".themes/Linked"),
                   {"gtk-3.0/gtk.css", "index.theme"},
                   {"gtk-4.0/gtk-3-copy.css"},
                   {}});

    out.push_back({"Yaru as the system ships it",
                   "/usr/share/themes/Yaru-blue",
                   {"gnome-shell/gnome-shell.css", "gtk-3.0/gtk.css"},
                   {},
                   {}});

    // A user's copy of Yaru: its relative Shell link now leads nowhere.
    yaruParts(home.at(".themes/Yaru-blue"), true);
    out.push_back({"a user's copy of Yaru", home.at(".themes/Yaru-blue"), {"gtk-3.0/gtk.css"}, {}, {"gnome-shell"}});

    // An absolute link to a system icon folder, itself holding an absolute
    // link (/usr/share/icons/default/index.theme through /etc/alternatives).
    yaruParts(home.at(".themes/IconLink"));
    linkAt("/usr/share/icons/default", home.at(".themes/IconLink/cursors"));
    out.push_back(
        {"an absolute link to a system icon folder", home.at(".themes/IconLink"), {"cursors/index.theme"}, {}, {}});

    yaruParts(home.at(".themes/RootLink"));
    linkAt("/", home.at(".themes/RootLink/gtk-3.0/everything"));
    linkAt("/usr/share/doc", home.at(".themes/RootLink/docs"));
    out.push_back(
        {"a link to /", home.at(".themes/RootLink"), {"gtk-3.0/gtk.css"}, {}, {"gtk-3.0/everything", "docs"}});

    yaruParts(home.at(".themes/Loop"));
    linkAt("loop-b", home.at(".themes/Loop/loop-a"));
    linkAt("loop-a", home.at(".themes/Loop/loop-b"));
    linkAt(".", home.at(".themes/Loop/gtk-3.0/again"));
    linkAt("..", home.at(".themes/Loop/up"));
    out.push_back(
        {"loops", home.at(".themes/Loop"), {"gtk-3.0/gtk.css"}, {"gtk-3.0/again"}, {"loop-a", "loop-b", "up"}});

    yaruParts(home.at(".themes/Dangling"));
    linkAt("nowhere.css", home.at(".themes/Dangling/gtk-3.0/gone.css"));
    out.push_back({"a link to nothing", home.at(".themes/Dangling"), {"gtk-3.0/gtk.css"}, {}, {"gtk-3.0/gone.css"}});
    return out;
}

// Every entry below dir (dir itself included), never following a link:
// "dir", the SHA-256 of a file, or "link:<target>".
inline std::map<std::string, std::string> treeDigest(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    auto one = [&](const fs::path& p, const std::string& rel) {
        std::error_code ec;
        auto st = fs::symlink_status(p, ec);
        if (fs::is_symlink(st)) {
            out[rel] = "link:" + fs::read_symlink(p, ec).string();
        } else if (fs::is_directory(st)) {
            out[rel] = "dir";
        } else {
            std::ifstream in(p, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            const std::string bytes = s.str();
            gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                                     bytes.size());
            out[rel] = sum;
            g_free(sum);
        }
    };
    one(dir, ".");
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        one(it->path(), it->path().lexically_relative(dir).string());
    return out;
}

// The links below dir that lead nowhere or out of dir.
inline std::vector<std::string> badLinks(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    const std::string root = fs::canonical(dir, ec).string();
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        std::error_code e2;
        const std::string real = fs::canonical(it->path(), e2).string();
        if (e2 || (real != root && real.rfind(root + "/", 0) != 0)) out.push_back(it->path().string());
    }
    return out;
}

} // namespace torvia::test
