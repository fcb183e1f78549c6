// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemePackager.hpp"

#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "platform/ArchiveAudit.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <iostream>

namespace torvia {

namespace {

std::vector<std::string> themeFolders(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : FileIO::listTree(dir))
        if (e.isDir && SystemInfo::folderKind(e.path) > 0) out.push_back(e.path);
    return out;
}

// Every member must stay inside the archive's folder.
Task<void> auditMembers(std::string file) {
    ArchiveRules rules;
    std::vector<ArchiveEntry> entries = co_await ArchiveAudit::check(std::move(file), rules);
    (void)entries;
}

CommandOptions inFolderOf(const std::string& file) {
    CommandOptions o;
    o.workingDir = FileIO::parent(file);
    return o;
}

} // namespace

bool ThemePackager::isTarName(const std::string& name) {
    for (const char* t : {".tar", ".tar.gz", ".tar.xz", ".tgz"})
        if (text::endsWith(name, t)) return true;
    return false;
}

Task<void> ThemePackager::processDirectory(std::string dir, ScriptRunner runScript) {
    if (!FileIO::isDir(dir)) {
        std::cout << missingDirText << std::endl;
        co_return;
    }
    // One listing for both passes, so what an archive brings is not unpacked in turn.
    std::vector<DirEntry> all = co_await Worker::run([](std::string d) { return FileIO::listTree(d); }, dir);
    for (const auto& e : all) {
        if (!e.isDir && !e.isLink && e.name == "install.sh") {
            co_await runScript(FileIO::parent(e.path));
            co_return;
        }
    }
    for (const auto& e : all) {
        if (e.isDir || e.isLink) continue;
        if (text::endsWith(e.name, ".zip"))
            co_await unzip(e.path);
        else if (isTarName(e.name))
            co_await untar(e.path);
    }
}

Task<std::vector<std::string>> ThemePackager::searchDirForThemesRecursively(std::string dir) {
    if (!FileIO::isDir(dir)) {
        std::cout << missingDirText << std::endl;
        co_return std::vector<std::string>{};
    }
    co_return co_await Worker::run(&themeFolders, dir);
}

Task<void> ThemePackager::unzip(std::string file) {
    co_await auditMembers(file);
    // "-n": files the repository already holds beside the archive are kept
    // (unzip would otherwise stop at its overwrite question).
    std::vector<std::string> argv{"unzip", "-n", "./" + FileIO::baseName(file)};
    co_await CommandRunner(inFolderOf(file)).run(std::move(argv));
}

Task<void> ThemePackager::untar(std::string file) {
    co_await auditMembers(file);
    std::vector<std::string> argv{"tar", "-xf", "./" + FileIO::baseName(file)};
    co_await CommandRunner(inFolderOf(file)).run(std::move(argv));
}

std::vector<std::string> ThemePackager::terminalCommand(const std::string& folder) {
    return {"gnome-terminal", "--wait", "--", "bash", "-c", "cd -- \"$1\" && exec ./install.sh", "bash", folder};
}

Task<void> ThemePackager::launchScript(std::string folder) {
    co_await CommandRunner().run(terminalCommand(folder));
}

} // namespace torvia
