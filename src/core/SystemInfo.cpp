// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SystemInfo.hpp"

#include "core/GnomeCmd.hpp"
#include "core/Notifications.hpp"
#include "core/Text.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace torvia {

// Known before the probe runs, and kept when it fails.
std::string SystemInfo::homeDir;
// Both stay as they were until a probe succeeds; a failed probe leaves them unchanged.
std::string SystemInfo::shellVersionFull;
std::string SystemInfo::shellVersion;

namespace {

// Twelve names of icon theme parts; folderKind also uses the count as the upper bound for an icon
// theme's matching subfolders.
const std::array<const char*, 12> kIconFolderNames = {
    "apps",  "actions", "categories",  "16x16",     "22x22", "24x24",
    "64x64", "128x128", "index.theme", "animation", "panel", "symbolic",
};

bool isIconFolderName(const std::string& name) {
    return std::find(kIconFolderNames.begin(), kIconFolderNames.end(), name) != kIconFolderNames.end();
}

// The start-up's version probe, and who waits for it to end.
bool probing = false;
// Completions of shellVersionKnown callers that arrived during a probe.
std::vector<CallbackAwaiter<bool>::Completion> probeWaiters;

// getShellVersion catches its own failures, so the waiters are woken either way; probing is
// cleared first, so a woken caller that awaits again returns at once.
Task<void> runProbe() {
    co_await SystemInfo::getShellVersion();
    probing = false;
    for (const auto& done : std::exchange(probeWaiters, {})) done(true);
}

// A lone "/" is kept: "///" gives "/".
std::string withoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

} // namespace

// Example: "/home/u/Documents/" with home "/home/u" trims to "/home/u/Documents", whose parent
// "/home/u" is returned.
std::string SystemInfo::homeFromDocuments(const std::string& documentsDir, const std::string& userHome) {
    std::string docs = withoutTrailingSlash(documentsDir);
    std::string home = withoutTrailingSlash(userHome);
    // A documents folder that is unset or is the home folder itself names no
    // folder below the home: the home folder is the answer then.
    std::string out = (docs.empty() || docs == home) ? home : FileIO::parent(docs);
    text::eraseAll(out, "'");
    return withoutTrailingSlash(out);
}

// Lower-casing comes first so that "GNOME Shell 45.2" matches "gnome shell " and leaves "45.2".
std::string SystemInfo::versionFromAnswer(const std::string& answer) {
    std::string text = answer;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    text::eraseAll(text, "gnome shell ");
    return text;
}

// Without a dot the whole text is returned, so "" gives "".
std::string SystemInfo::majorVersion(const std::string& full) {
    auto dot = full.find('.');
    return dot == std::string::npos ? full : full.substr(0, dot);
}

Task<void> SystemInfo::getHome() {
    // GLib returns null when no documents folder is set; that is passed on as "".
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    homeDir = homeFromDocuments(docs ? docs : "", g_get_home_dir());
    co_return;
}

Task<void> SystemInfo::getShellVersion() {
    std::string joined;
    try {
        std::vector<std::string> lines = co_await GnomeCmd::runner().lines(GnomeCmd::shellVersion());
        for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    } catch (const std::exception&) {
        spawn(Notifications::send("ERROR!", "Can't determine Shell Version. Some features won't work properly."),
              "notification");
        co_return;
    }
    shellVersionFull = versionFromAnswer(joined);
    shellVersion = majorVersion(shellVersionFull);
}

// A call while a probe runs does nothing; once it ends, a new call starts another probe.
void SystemInfo::probeShellVersion() {
    if (probing) return;
    probing = true;
    spawn(runProbe(), "reading the GNOME Shell version");
}

bool SystemInfo::shellVersionProbing() { return probing; }

Task<void> SystemInfo::shellVersionKnown() {
    if (!probing) co_return;
    co_await CallbackAwaiter<bool>([](CallbackAwaiter<bool>::Completion done) { probeWaiters.push_back(done); });
}

Task<int> SystemInfo::isTheme(std::string path) { co_return folderKind(path); }

int SystemInfo::folderKind(const std::string& path) {
    // Raises FileError when the folder cannot be listed.
    std::vector<DirEntry> entries = FileIO::list(path);

    // A folder holding only "gnome-shell" is a theme folder before any other test.
    if (entries.size() == 1 && entries.front().name == "gnome-shell") return 1;

    std::string trimmed = withoutTrailingSlash(path);
    std::string name = FileIO::baseName(trimmed);
    // A folder named like an icon theme part or starting with a digit (such as "48x48") is itself
    // inside a theme.
    if (isIconFolderName(name)) return 0;
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.front()))) return 0;

    // The test is on the untrimmed path, and a marker anywhere in it counts.
    for (const char* marker : {".themes", ".icons", ".config"})
        if (path.find(marker) != std::string::npos) return 0;

    bool indexSeen = false;
    int count = 0;
    for (const auto& e : entries) {
        if (!e.isDir) continue;
        std::string sub = e.name;
        text::eraseAll(sub, "'");
        if (sub == "index.theme") indexSeen = true;
        // A "gtk-3..." subfolder with both stylesheets makes this a theme folder at once; without
        // them it is skipped and not counted.
        if (sub.rfind("gtk-3", 0) == 0) {
            if (FileIO::exists(e.path + "/gtk-dark.css") && FileIO::exists(e.path + "/gtk.css")) return 1;
            continue;
        }
        if (isIconFolderName(sub)) ++count;
    }
    // Example: the subfolders "apps", "actions" and "16x16" give a count of 3, so the result is 2.
    if ((count >= 1 && indexSeen) || (count >= 3 && count <= static_cast<int>(kIconFolderNames.size()))) return 2;
    return 0;
}

} // namespace torvia
