// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemePackager.hpp"

#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "platform/ArchiveExtract.hpp"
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

ExtractRules repositoryRules(ExtractRules::Format format, ExtractCaps caps) {
    ExtractRules r;
    r.format = format;
    // An archive unpacks into a folder of its own: its links may join its
    // folders to each other, never lead out of it.
    r.linkDepth = 0;
    r.caps = caps;
    return r;
}

// The caps left for the next archive once the archives before it wrote
// `bytes` in `entries` (a cap of 0 means none); raises ArchiveError when one
// is used up.
ExtractCaps leftOf(ExtractCaps caps, std::uint64_t bytes, std::uint64_t entries, const std::string& archive) {
    auto take = [&](std::uint64_t& cap, std::uint64_t used, const char* what) {
        if (!cap) return;
        if (used >= cap)
            throw ArchiveError(archive + ": the repository's archives together may unpack no more than " +
                               std::to_string(cap) + " " + what);
        cap -= used;
    };
    take(caps.maxBytes, bytes, "bytes");
    take(caps.maxEntries, entries, "entries");
    return caps;
}

// A fresh folder for one archive's content; its parents are the packager's own.
std::string freshFolderFor(const std::string& folder) {
    FileIO::makeDirs(FileIO::parent(folder));
    return folder;
}

} // namespace

bool ThemePackager::isTarName(const std::string& name) {
    for (const char* t : {".tar", ".tar.gz", ".tar.xz", ".tgz"})
        if (text::endsWith(name, t)) return true;
    return false;
}

std::string ThemePackager::unpackFolder(std::string dir) {
    // Beside the folder whatever way it is written: "repo/" is "repo".
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + ".unpacked";
}

Task<void> ThemePackager::processDirectory(std::string dir, ScriptRunner runScript, ExtractCaps caps) {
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
    // Each archive unpacks into "<dir>.unpacked/<its path in dir>", made
    // afresh: never into the clone, never over another archive's content.
    const std::string root = unpackFolder(dir);
    co_await CommandRunner().removeTree(root);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The caps hold for the repository's archives together: many archives,
    // each under them, write no more than one may.
    std::uint64_t bytes = 0, entries = 0;
    for (const auto& e : all) {
        if (e.isDir || e.isLink) continue;
        const bool zip = text::endsWith(e.name, ".zip");
        if (!zip && !isTarName(e.name)) continue;
        const std::string into = root + e.path.substr(dir.size());
        const ExtractResult got = co_await ArchiveExtract::extract(
            e.path, freshFolderFor(into),
            repositoryRules(zip ? ExtractRules::Format::Zip : ExtractRules::Format::Tar,
                            leftOf(caps, bytes, entries, e.path)));
        bytes += got.bytes;
        entries += got.entries.size();
    }
}

Task<std::vector<std::string>> ThemePackager::searchDirForThemesRecursively(std::string dir) {
    if (!FileIO::isDir(dir)) {
        std::cout << missingDirText << std::endl;
        co_return std::vector<std::string>{};
    }
    co_return co_await Worker::run(&themeFolders, dir);
}

Task<void> ThemePackager::unzip(std::string file, std::string into, ExtractCaps caps) {
    (void)co_await ArchiveExtract::extract(std::move(file), freshFolderFor(into),
                                           repositoryRules(ExtractRules::Format::Zip, caps));
}

Task<void> ThemePackager::untar(std::string file, std::string into, ExtractCaps caps) {
    (void)co_await ArchiveExtract::extract(std::move(file), freshFolderFor(into),
                                           repositoryRules(ExtractRules::Format::Tar, caps));
}

std::vector<std::string> ThemePackager::terminalCommand(const std::string& folder) {
    return {"gnome-terminal", "--wait", "--", "bash", "-c", "cd -- \"$1\" && exec ./install.sh", "bash", folder};
}

Task<void> ThemePackager::launchScript(std::string folder) { co_await CommandRunner().run(terminalCommand(folder)); }

} // namespace torvia
