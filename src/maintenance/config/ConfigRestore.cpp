// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ConfigRestore.hpp"

#include "maintenance/config/ConfigArchive.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"

#include <iostream>

namespace torvia {

namespace {

Task<void> runCommand(std::vector<std::string> argv) { co_await CommandRunner().run(std::move(argv)); }

} // namespace

Task<void> ConfigRestore::replaceFolder(std::string source, std::string target) {
    const std::string fresh = target + ".torvia-new";
    const std::string aside = target + ".torvia-old";
    co_await CommandRunner().removeTree(fresh);
    co_await CommandRunner().removeTree(aside);
    FileIO::makeDirs(FileIO::parent(target));
    try {
        std::vector<std::string> argv = {"cp", "-r", "-H", source, fresh};
        co_await runCommand(std::move(argv));
    } catch (...) {
        spawn(CommandRunner().removeTree(fresh), "removing a half copy");
        throw;
    }
    const bool hadOld = FileIO::exists(target) || FileIO::isLink(target);
    if (hadOld) FileIO::rename(target, aside);
    try {
        FileIO::rename(fresh, target);
    } catch (...) {
        if (hadOld) FileIO::rename(aside, target);
        spawn(CommandRunner().removeTree(fresh), "removing a half copy");
        throw;
    }
    if (hadOld) co_await CommandRunner().removeTree(aside);
}

Task<void> ConfigRestore::appendFolder(std::string source, std::string target) {
    if (!FileIO::isDir(source)) co_return;
    std::vector<std::string> argv = {"cp", "-r", "-H"};
    for (const DirEntry& e : FileIO::list(source))
        if (e.name.front() != '.') argv.push_back(e.path);
    if (argv.size() == 3) co_return;
    FileIO::makeDirs(target);
    argv.push_back(target);
    co_await runCommand(std::move(argv));
}

Task<std::vector<std::string>> ConfigRestore::restoreWallpapers(std::string source, std::string picture,
                                                                std::string home) {
    std::vector<std::string> skipped;
    auto folder = ConfigArchive::wallpaperFolder(picture, home);
    if (!folder) {
        skipped.push_back("The wallpaper \"" + picture + "\" lies outside the folders it may be restored to.");
        co_return skipped;
    }
    const std::string ownName = FileIO::baseName(picture);
    std::vector<std::string> argv = {"cp"};
    if (FileIO::isPlainFile(source)) {
        // The dark wallpaper saved on its own beside the light one.
        argv.push_back(source);
        argv.push_back(*folder + "/" + ownName);
    } else if (FileIO::isDir(source) && !FileIO::isLink(source)) {
        for (const DirEntry& e : FileIO::list(source)) {
            if (e.name.front() == '.') continue;
            if (!FileIO::isPlainFile(e.path) || !(ConfigArchive::isPictureName(e.name) || e.name == ownName)) {
                skipped.push_back("\"" + e.name + "\" is not a picture and was not restored.");
                continue;
            }
            argv.push_back(e.path);
        }
        argv.push_back(*folder);
    }
    FileIO::makeDirs(*folder);
    if (argv.size() < 3) co_return skipped;
    co_await runCommand(std::move(argv));
    co_return skipped;
}

} // namespace torvia
