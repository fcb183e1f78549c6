// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GnomeCmd.hpp"

#include "core/Text.hpp"

#include <glib.h>

#include <sstream>

namespace torvia {

namespace {

const char* const kInterface = "org.gnome.desktop.interface";
const char* const kBackground = "org.gnome.desktop.background";

GnomeCmd::Argv gsettingsGet(const char* schema, const char* key) { return {"gsettings", "get", schema, key}; }
// The value travels as a GVariant string printed by GLib, so gsettings never
// reads a name as some other type or syntax.
GnomeCmd::Argv gsettingsSet(const char* schema, const char* key, const std::string& value) {
    return {"gsettings", "set", schema, key, GnomeCmd::variantString(value)};
}

} // namespace

std::string GnomeCmd::fileUri(const std::string& path) {
    gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    g_free(absolute);
    if (!uri) return "file://" + path;
    std::string out(uri);
    g_free(uri);
    return out;
}

CommandRunner GnomeCmd::runner() { return runner(CommandOptions{}); }

CommandRunner GnomeCmd::runner(CommandOptions options) {
    if (!options.timeoutMs) options.timeoutMs = timeLimitMs;
    return CommandRunner(std::move(options));
}

const char* const GnomeCmd::userThemeKey = "/org/gnome/shell/extensions/user-theme/name";

GnomeCmd::Argv GnomeCmd::getGtkTheme() { return gsettingsGet(kInterface, "gtk-theme"); }
GnomeCmd::Argv GnomeCmd::setGtkTheme(const std::string& name) { return gsettingsSet(kInterface, "gtk-theme", name); }
GnomeCmd::Argv GnomeCmd::getIconTheme() { return gsettingsGet(kInterface, "icon-theme"); }
GnomeCmd::Argv GnomeCmd::setIconTheme(const std::string& name) { return gsettingsSet(kInterface, "icon-theme", name); }

GnomeCmd::Argv GnomeCmd::getPictureUri() { return gsettingsGet(kBackground, "picture-uri"); }
GnomeCmd::Argv GnomeCmd::setPictureUri(const std::string& path) {
    return gsettingsSet(kBackground, "picture-uri", fileUri(path));
}
GnomeCmd::Argv GnomeCmd::getPictureUriDark() { return gsettingsGet(kBackground, "picture-uri-dark"); }
GnomeCmd::Argv GnomeCmd::setPictureUriDark(const std::string& path) {
    return gsettingsSet(kBackground, "picture-uri-dark", fileUri(path));
}

GnomeCmd::Argv GnomeCmd::readShellTheme() { return {"dconf", "read", userThemeKey}; }
GnomeCmd::Argv GnomeCmd::writeShellTheme(const std::string& name) {
    return {"dconf", "write", userThemeKey, variantString(name)};
}

GnomeCmd::Argv GnomeCmd::shellVersion() { return {"gnome-shell", "--version"}; }

// A UUID goes after "--", so that no text is ever read as an option.
GnomeCmd::Argv GnomeCmd::listExtensions() { return {"gnome-extensions", "list"}; }
bool GnomeCmd::listsExtension(const std::string& listOutput, const std::string& uuid) {
    std::istringstream in(listOutput);
    for (std::string line; std::getline(in, line);)
        if (text::trim(line) == uuid) return true;
    return false;
}
GnomeCmd::Argv GnomeCmd::listExtensionDetails() { return {"gnome-extensions", "list", "--details"}; }
GnomeCmd::Argv GnomeCmd::extensionInfo(const std::string& uuid) { return {"gnome-extensions", "info", "--", uuid}; }
GnomeCmd::Argv GnomeCmd::enableExtension(const std::string& uuid) { return {"gnome-extensions", "enable", "--", uuid}; }
GnomeCmd::Argv GnomeCmd::disableExtension(const std::string& uuid) {
    return {"gnome-extensions", "disable", "--", uuid};
}
GnomeCmd::Argv GnomeCmd::uninstallExtension(const std::string& uuid) {
    return {"gnome-extensions", "uninstall", "--", uuid};
}
GnomeCmd::Argv GnomeCmd::extensionPrefs(const std::string& uuid) { return {"gnome-extensions", "prefs", "--", uuid}; }

GnomeCmd::Argv GnomeCmd::installRemoteExtension(const std::string& uuid) {
    // GNOME Shell waits for the user to confirm the download; busctl's own 25
    // seconds would cut the user off, so the call may take up to ten minutes.
    return {"busctl",
            "--user",
            "--timeout=600",
            "call",
            "org.gnome.Shell",
            "/org/gnome/Shell",
            "org.gnome.Shell.Extensions",
            "InstallRemoteExtension",
            "s",
            uuid};
}

std::string GnomeCmd::readName(std::string answer) {
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    // gsettings and dconf print a GVariant string; GLib quotes it with '"'
    // when the text holds a "'", and escapes inner quotes. Read it back as
    // one string when it is one, so a name holding "'" comes back whole;
    // any other answer has its quote marks removed.
    if (GVariant* v = g_variant_parse(G_VARIANT_TYPE_STRING, answer.c_str(), nullptr, nullptr, nullptr)) {
        answer = g_variant_get_string(v, nullptr);
        g_variant_unref(v);
        return answer;
    }
    text::eraseAll(answer, "'");
    return answer;
}

std::string GnomeCmd::readPath(std::string answer) {
    answer = readName(std::move(answer));
    // A file address is decoded by GLib ("%20" is a blank again).
    if (answer.rfind("file://", 0) == 0) {
        if (gchar* path = g_filename_from_uri(answer.c_str(), nullptr, nullptr)) {
            std::string out(path);
            g_free(path);
            return out;
        }
    }
    text::eraseAll(answer, "file://");
    return answer;
}

std::string GnomeCmd::variantString(const std::string& text) {
    // A GVariant string must be valid UTF-8; invalid bytes become U+FFFD.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    GVariant* v = g_variant_ref_sink(g_variant_new_take_string(valid));
    gchar* printed = g_variant_print(v, FALSE);
    std::string out(printed);
    g_free(printed);
    g_variant_unref(v);
    return out;
}

} // namespace torvia
