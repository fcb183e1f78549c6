// The command lines of the theme appliers, readers and the extension
// installer, in one place. Every value is one argument of its own; GVariant
// texts come from GLib's printer.
#pragma once

#include <string>
#include <vector>

namespace torvia::themecmd {

using Argv = std::vector<std::string>;

// GLib's printed form of a GVariant string: 'Arc', "it's".
std::string variantText(const std::string& value);

// The value of a printed GVariant string (gsettings get, dconf read); an
// answer that is not one has every "'" removed instead.
std::string variantValue(const std::string& answer);

inline const std::string interfaceSchema = "org.gnome.desktop.interface";
inline const std::string backgroundSchema = "org.gnome.desktop.background";
inline const std::string shellThemeKey = "/org/gnome/shell/extensions/user-theme/name";

inline Argv gsettingsGet(const std::string& schema, const std::string& key) {
    return {"gsettings", "get", schema, key};
}
inline Argv gsettingsSetString(const std::string& schema, const std::string& key, const std::string& value) {
    return {"gsettings", "set", schema, key, variantText(value)};
}
inline Argv dconfRead(const std::string& key) { return {"dconf", "read", key}; }
inline Argv dconfWriteString(const std::string& key, const std::string& value) {
    return {"dconf", "write", key, variantText(value)};
}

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

inline Argv extensionsList() { return {"gnome-extensions", "list"}; }

// GNOME Shell waits for the user to confirm the download; busctl's own 25
// seconds would cut the user off, so the call may take up to ten minutes.
inline const std::string installTimeout = "--timeout=600";
inline Argv installRemoteExtension(const std::string& uuid) {
    return {"busctl", "--user", installTimeout, "call", "org.gnome.Shell", "/org/gnome/Shell",
            "org.gnome.Shell.Extensions", "InstallRemoteExtension", "s", uuid};
}

} // namespace torvia::themecmd
