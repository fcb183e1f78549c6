// SPDX-License-Identifier: GPL-3.0-or-later
// The file and Flatpak command lines of the theme appliers, in one place.
// Every value is one argument of its own. GNOME's own commands are GnomeCmd's.
#pragma once

#include <string>
#include <vector>

namespace torvia::themecmd {

using Argv = std::vector<std::string>;

// A relative file name that starts with "-" would read as an option.
inline std::string notAnOption(const std::string& file) {
    return (!file.empty() && file[0] == '-') ? "./" + file : file;
}

inline Argv gresourceList(const std::string& bundle) { return {"gresource", "list", notAnOption(bundle)}; }

// One resource of a bundle, printed to standard output.
inline Argv gresourceExtract(const std::string& bundle, const std::string& resourcePath) {
    return {"gresource", "extract", notAnOption(bundle), resourcePath};
}

// The Flatpak overrides; run through "sudo -S", the password on standard input.
// The sandboxes only read the theme: the folder is shared read-only.
inline Argv flatpakFilesystem(const std::string& themeFolder) {
    return {"sudo", "-S", "flatpak", "override", "--filesystem=" + themeFolder + ":ro"};
}
inline Argv flatpakGtkTheme(const std::string& name) {
    return {"sudo", "-S", "flatpak", "override", "--env=GTK_THEME=" + name};
}

} // namespace torvia::themecmd
