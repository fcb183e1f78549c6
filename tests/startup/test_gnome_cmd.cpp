// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop command table's quoting, escaping and option ends (--), and its readers.
#include "core/GnomeCmd.hpp"
#include "core/Notifications.hpp"
#include "core/SystemInfo.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using V = std::vector<std::string>;

// The builders return argument vectors, so no shell takes part. gsettings values sit inside
// GVariant single quotes with the ';' kept literal, a wallpaper path becomes a file address with
// the space written as %20, dconf values sit inside double quotes with '"' and '\'
// backslash-escaped, and every gnome-extensions command puts "--" before the extension name.
TEST(GnomeCmd, ArgumentVectors) {
    const std::string ext = "user-theme@gnome-shell-extensions.gcampax.github.com";
    struct Case {
        V got;
        V want;
    };
    const Case cases[] = {
        {GnomeCmd::setGtkTheme("Arc Dark; rm -rf ~"),
         {"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", "'Arc Dark; rm -rf ~'"}},
        {GnomeCmd::setPictureUri("/home/a/My Pics/x.jpg"),
         {"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "'file:///home/a/My%20Pics/x.jpg'"}},
        {GnomeCmd::writeShellTheme("Ann's theme"),
         {"dconf", "write", "/org/gnome/shell/extensions/user-theme/name", "\"Ann's theme\""}},
        {GnomeCmd::writeShellTheme("a'b\"c\\d"),
         {"dconf", "write", "/org/gnome/shell/extensions/user-theme/name", "\"a'b\\\"c\\\\d\""}},
        {GnomeCmd::extensionInfo(ext), {"gnome-extensions", "info", "--", ext}},
        {GnomeCmd::enableExtension(ext), {"gnome-extensions", "enable", "--", ext}},
        {GnomeCmd::disableExtension(ext), {"gnome-extensions", "disable", "--", ext}},
        {GnomeCmd::uninstallExtension(ext), {"gnome-extensions", "uninstall", "--", ext}},
        {GnomeCmd::extensionPrefs(ext), {"gnome-extensions", "prefs", "--", ext}},
    };
    // Vector equality checks both the order and each element.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// readName removes the answer's quoting, and readPath also turns a file address into a path. Empty
// gives empty, and in "'Ann''s'" the doubled quote is dropped, not kept as an apostrophe.
TEST(GnomeCmd, Readers) {
    struct Case {
        const char* answer;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"'Adwaita'\n", "Adwaita", "Adwaita"},
        {"'file:///home/a/x.jpg'\n", "file:///home/a/x.jpg", "/home/a/x.jpg"},
        {"", "", ""},
        {"'Ann''s'", "Anns", "Anns"},
        {"\"Ann's theme\"\n", "Ann's theme", "Ann's theme"},
        {"'say \"hi\"'", "say \"hi\"", "say \"hi\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(GnomeCmd::readName(c.answer), c.name);
        EXPECT_EQ(GnomeCmd::readPath(c.answer), c.path);
    }
}

// iconFile is homeDir plus "/ruo/apps/Torvia/iconfile.png". The options come before "--", so a
// summary starting with "-" and a body with shell characters reach notify-send as plain arguments.
TEST(Notifications, CommandKeepsSummaryAndBodyOutOfTheOptions) {
    SystemInfo::homeDir = "/home/ann";
    EXPECT_EQ(Notifications::iconFile(), "/home/ann/ruo/apps/Torvia/iconfile.png");
    EXPECT_EQ(Notifications::command("-u critical", "a \"b\" $c; d"),
              (V{"notify-send", "--app-name=Torvia", "--icon=/home/ann/ruo/apps/Torvia/iconfile.png", "--",
                 "-u critical", "a \"b\" $c; d"}));
}
