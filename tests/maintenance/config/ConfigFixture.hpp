// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop look to back up, made of real Debian theme and icon folders in a
// temporary home, and a digest of folders to compare two homes by.
#pragma once

#include "core/GnomeCmd.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace torvia::test {

struct Look {
    std::string light; // wallpaper files
    std::string dark;
};

// Themes in both folders (one linked inside its folder, one linked from the
// system folder), an icon theme, a premium pack, a GTK4 copy with a linked
// stylesheet and a link to nothing, light and dark wallpapers with blanks in their names
// beside a file that is no picture, and a settings file with a script.
inline Look makeLook(const TempHome& home, const std::string& iconTheme = "hicolor") {
    copyTree("/usr/share/themes/Arc-Dark", home.at(".themes/Arc-Dark"), true);
    EXPECT_EQ(symlink("Arc-Dark", home.at(".themes/Arc-link").c_str()), 0);
    EXPECT_EQ(symlink("/usr/share/themes/Default", home.at(".themes/Default").c_str()), 0);
    copyTree("/usr/share/themes/Emacs", home.at(".local/share/themes/Emacs"), true);
    FileIO::makeDirs(home.at(".icons"));
    EXPECT_EQ(run({"cp", "-a", "/usr/share/icons/" + iconTheme, home.at(".icons/")}).status, 0);
    copyTree(sourceRoot() + "/tests/theming/fixtures/KX", home.at("KX"));
    copyTree("/usr/share/themes/Arc-Dark/gtk-4.0/gtk.css", home.at(".config/gtk-4.0/gtk.css"));
    home.write(".config/gtk-4.0/theme-info.json", "{\"THEME_NAME\":\"Arc-Dark\"}");
    EXPECT_EQ(
        symlink("/usr/share/themes/Arc-Dark/gtk-4.0/gtk-dark.css", home.at(".config/gtk-4.0/gtk-dark.css").c_str()), 0);
    EXPECT_EQ(symlink("/usr/share/themes/Gone/gtk-4.0/assets", home.at(".config/gtk-4.0/assets").c_str()), 0);
    Look look{home.at("Pictures/My Walls/light one.svg"), home.at("Pictures/Dark Walls/dark one.svg")};
    copyTree("/usr/share/backgrounds/gnome/blobs-l.svg", look.light);
    copyTree("/usr/share/backgrounds/gnome/blobs-d.svg", look.dark);
    copyTree("/usr/share/pixmaps/debian-logo.png", home.at("Pictures/My Walls/logo.png"));
    home.write("Pictures/My Walls/notes.txt", "not a picture\n");
    home.write(".RuoData/Torvia/data.json",
               R"({"DONE":"TRUE","CUSTOMSCRIPTS":[{"name":"hello","location":"/tmp/hello.sh","run":true}]})");
    return look;
}

// Points the desktop at a look: wallpapers, GTK, icon and Shell themes.
inline void setDesktop(const std::string& light, const std::string& dark, const std::string& gtk,
                       const std::string& icon, const std::string& shell) {
    for (const auto& argv :
         {GnomeCmd::setPictureUri(light), GnomeCmd::setPictureUriDark(dark), GnomeCmd::setGtkTheme(gtk),
          GnomeCmd::setIconTheme(icon), GnomeCmd::writeShellTheme(shell)})
        EXPECT_EQ(run(argv).status, 0) << argv[0];
}

// What differs between two digests, the first few a line each ("" when
// none): a failing comparison of two trees says where they differ.
inline std::string digestDifferences(const std::map<std::string, std::string>& got,
                                     const std::map<std::string, std::string>& want) {
    std::string out;
    for (const auto& [path, what] : want) {
        if (out.size() > 2000) return out;
        auto it = got.find(path);
        if (it == got.end()) out += "missing " + path + " (" + what + ")\n";
        else if (it->second != what) out += "changed " + path + ": " + it->second + " for " + what + "\n";
    }
    for (const auto& [path, what] : got) {
        if (out.size() > 2000) return out;
        if (!want.count(path)) out += "added " + path + " (" + what + ")\n";
    }
    return out;
}

// Every path below a folder (links to folders followed) with its size and
// SHA-256, or the target of a link that points nowhere; a file's own under "".
inline std::map<std::string, std::string> digest(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    auto sha = [](const std::string& path) {
        std::string bytes = FileIO::readTextSync(path);
        gchar* sum =
            g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
        std::string out = std::to_string(bytes.size()) + ":" + sum;
        g_free(sum);
        return out;
    };
    if (fs::is_regular_file(dir, ec)) return {{"", sha(dir)}};
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(dir).string();
        if (fs::is_directory(it->path(), ec)) {
            out[rel] = "dir";
        } else if (fs::is_regular_file(it->path(), ec)) {
            out[rel] = sha(it->path().string());
        } else {
            out[rel] = "link:" + fs::read_symlink(it->path(), ec).string();
        }
    }
    return out;
}

} // namespace torvia::test
