// The file and Flatpak command lines of the theme appliers, in one place.
// Every value is one argument of its own. GNOME's own commands are GnomeCmd's.
#pragma once

#include <string>
#include <vector>

namespace torvia::themecmd {

using Argv = std::vector<std::string>;

inline Argv gresourceList(const std::string& bundle) {
    // A relative name that starts with "-" would read as an option.
    return {"gresource", "list", (!bundle.empty() && bundle[0] == '-') ? "./" + bundle : bundle};
}

// Recursive copy of one folder to a destination that does not exist yet.
inline Argv copyTree(const std::string& from, const std::string& to) {
    return {"cp", "-r", "--", from, to};
}

// The Flatpak overrides; run through "sudo -S", the password on standard input.
inline Argv flatpakFilesystem(const std::string& themeFolder) {
    return {"sudo", "-S", "flatpak", "override", "--filesystem=" + themeFolder};
}
inline Argv flatpakGtkTheme(const std::string& name) {
    return {"sudo", "-S", "flatpak", "override", "--env=GTK_THEME=" + name};
}

} // namespace torvia::themecmd
