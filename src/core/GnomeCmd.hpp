// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines given to GNOME's own programs (gsettings, dconf,
// gnome-shell, gnome-extensions, busctl), built in one place as argument
// vectors, and the readers of their answers.
#pragma once

#include "platform/CommandRunner.hpp"

#include <string>
#include <vector>

namespace torvia {

class GnomeCmd {
public:
    using Argv = std::vector<std::string>;

    // Longest wait for one of these programs: a desktop that does not answer
    // must not hold the program (its start included) for ever.
    static constexpr unsigned timeLimitMs = 20000;
    // The runner for these commands: the options as given, with the time
    // limit unless they set one of their own.
    static CommandRunner runner();
    static CommandRunner runner(CommandOptions options);
    // installRemoteExtension waits for the user; its own limit.
    static constexpr unsigned installTimeLimitMs = 610000;

    // gsettings, org.gnome.desktop.interface
    static Argv getGtkTheme();
    static Argv setGtkTheme(const std::string& name);
    static Argv getIconTheme();
    static Argv setIconTheme(const std::string& name);

    // gsettings, org.gnome.desktop.background; the setters take a file path
    // and pass "file://" followed by it.
    static Argv getPictureUri();
    static Argv setPictureUri(const std::string& path);
    static Argv getPictureUriDark();
    static Argv setPictureUriDark(const std::string& path);

    // dconf, the User Themes extension's theme name. The value written is a
    // GVariant string printed by GLib, so any name stays one string.
    static const char* const userThemeKey; // "/org/gnome/shell/extensions/user-theme/name"
    static Argv readShellTheme();
    static Argv writeShellTheme(const std::string& name);

    static Argv shellVersion();

    // gnome-extensions
    static Argv listExtensions();
    // Whether an output of listExtensions() names the UUID: only a whole
    // line counts (spaces around it aside), not a part of a longer one.
    static bool listsExtension(const std::string& listOutput, const std::string& uuid);
    // Every installed extension with the fields of extensionInfo, one block
    // each, the blocks parted by an empty line.
    static Argv listExtensionDetails();
    static Argv extensionInfo(const std::string& uuid);
    static Argv enableExtension(const std::string& uuid);
    static Argv disableExtension(const std::string& uuid);
    static Argv uninstallExtension(const std::string& uuid);
    static Argv extensionPrefs(const std::string& uuid);

    // Asks GNOME Shell to download and install an extension (it asks the user).
    static Argv installRemoteExtension(const std::string& uuid);

    // Answers: the command's standard output without its final line break(s)
    // and with every "'" removed; readPath also removes every "file://".
    static std::string readName(std::string answer);
    static std::string readPath(std::string answer);

    // "file://" followed by the path, made by GLib so that a blank or "%" in
    // the path survives the way back.
    static std::string fileUri(const std::string& path);

    // GLib's printed form of a GVariant string, e.g. 'Arc-Dark'.
    static std::string variantString(const std::string& text);
};

} // namespace torvia
