// SPDX-License-Identifier: GPL-3.0-or-later
// The installed theme and icon folders.
#include "core/ThemeManager.hpp"

#include "core/SystemInfo.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace torvia {

std::string ThemeManager::systemThemesDir = "/usr/share/themes";
std::vector<std::string> ThemeManager::GTKThemeList;
std::map<std::string, ThemeManager::SupportRecord> ThemeManager::themeSupport;
std::vector<std::string> ThemeManager::iconList;
std::vector<std::string> ThemeManager::iconPathList;

namespace {

// Drops every apostrophe. Only the folder probes and the icon paths use the stripped text; the
// theme list and the support records keep each path as listed.
std::string withoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
    return text;
}

// The support record's keys and the folder each stands for, in order.
struct SupportPart {
    const char* key;
    const char* folder;
};
// The order of this table is the order of each record's keys.
constexpr SupportPart supportParts[] = {
    {"gtk3", "gtk-3.0"}, {"gtk4", "gtk-4.0"}, {"shell", "gnome-shell"}, {"xfce", "xfwm4"}, {"cin", "cinnamon"},
};

// Whether folder/name is a folder; no value when that cannot be told.
std::optional<bool> holdsFolder(const std::string& folder, const char* name) {
    struct stat st;
    const std::string path = folder + "/" + name;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // A missing entry, or a non-folder on the way, means false. Any other failure, such as a
    // refused permission, gives no value, and the whole theme is left out of both lists.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::nullopt;
}

struct ThemeScan {
    bool anyRoot = false;
    std::vector<std::string> list;
    std::map<std::string, ThemeManager::SupportRecord> support;
};

// Runs on a worker: lists the roots and examines every folder in them.
ThemeScan scanThemes(std::string homeDir, std::string systemDir) {
    ThemeScan scan;
    // The home folder comes first, then the system folder. A missing root is skipped, and anyRoot
    // records whether either exists, even when it holds no folders.
    for (const std::string& root : {homeDir + "/.themes", systemDir}) {
        if (!FileIO::exists(root)) continue;
        scan.anyRoot = true;
        for (const DirEntry& entry : FileIO::list(root)) {
            if (!entry.isDir) continue;
            const std::string tested = withoutQuotes(entry.path);
            ThemeManager::SupportRecord record;
            bool readable = true;
            for (const SupportPart& part : supportParts) {
                std::optional<bool> has = holdsFolder(tested, part.folder);
                if (!has) {
                    readable = false;
                    break;
                }
                record[part.key] = *has;
            }
            if (!readable) continue;
            scan.support[entry.path] = std::move(record);
            scan.list.push_back(entry.path);
        }
    }
    return scan;
}

struct IconScan {
    bool anyRoot = false;
    std::vector<std::string> names;
    std::vector<std::string> paths;
};

IconScan scanIcons(std::string homeDir) {
    IconScan scan;
    for (const std::string& root : {homeDir + "/.icons", homeDir + "/.local/share/icons"}) {
        if (!FileIO::exists(root)) continue;
        scan.anyRoot = true;
        for (const DirEntry& entry : FileIO::list(root)) {
            if (!entry.isDir) continue;
            const std::string path = withoutQuotes(entry.path);
            // Names and paths are pushed together, so iconList[k] names the folder
            // iconPathList[k].
            scan.paths.push_back(path);
            scan.names.push_back(FileIO::baseName(path));
        }
    }
    return scan;
}

} // namespace

Task<bool> ThemeManager::populateThemeList() {
    // The lists are emptied before the scan is awaited, so code reading them meanwhile sees no
    // themes; the results are moved in once the worker returns.
    GTKThemeList.clear();
    themeSupport.clear();
    ThemeScan scan = co_await Worker::run(&scanThemes, SystemInfo::homeDir, systemThemesDir);
    GTKThemeList = std::move(scan.list);
    themeSupport = std::move(scan.support);
    co_return scan.anyRoot;
}

Task<bool> ThemeManager::populateIconList() {
    // As with themes, the lists are empty while the worker runs, then filled from its result.
    iconList.clear();
    iconPathList.clear();
    IconScan scan = co_await Worker::run(&scanIcons, SystemInfo::homeDir);
    iconList = std::move(scan.names);
    iconPathList = std::move(scan.paths);
    co_return scan.anyRoot;
}

} // namespace torvia
