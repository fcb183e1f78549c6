// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemeicoInfoLogic.hpp"

#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "platform/Worker.hpp"
#include "stores/Download.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/SafeNames.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <filesystem>
#include <functional>
#include <iostream>

namespace torvia {

Task<std::vector<std::string>> ThemeicoInfoLogic::screenshots(StoreHosts hosts, std::string cacheRoot,
                                                              nlohmann::json record,
                                                              Glib::RefPtr<Gio::Cancellable> cancellable) {
    auto file = pageCacheFile(cacheRoot, record);
    auto address = pageAddress(hosts.web, record);
    if (!file || !address) throw RepositoryError("The record names no repository page");
    FileIO::makeDirs(FileIO::parent(*file));
    std::string html;
    std::function<void(const std::string&)> anyPage; // a page of any shape is kept
    if (FileIO::exists(*file)) html = co_await FileIO::readText(*file);
    else html = co_await Download::toFile(*address, *file, anyPage, false, Download::briefOptions(), cancellable);
    co_return co_await Worker::runUnless(
        cancellable, [](std::string text, std::string raw) { return unique(extractPngLinks(text, raw)); },
        std::move(html), hosts.raw);
}

// g_mkdtemp_full replaces the trailing XXXXXX of tmpl in place and creates the folder, so tmpl
// then holds the real path, for example "/tmp/torvia-clone-a1B2c3"; a null result means no folder
// was made.
std::string ThemeicoInfoLogic::makeCloneFolder(const std::string& tempRoot) {
    std::string tmpl = tempRoot + "/torvia-clone-XXXXXX";
    if (!g_mkdtemp_full(tmpl.data(), 0700)) throw RepositoryError("Cannot make a folder for the clone in " + tempRoot);
    return tmpl;
}

Task<std::string> ThemeicoInfoLogic::ensureClone(std::string cloneUrl, std::string cloneBase, std::string folder) {
    // The address is checked before anything touches the disk, so a refused address leaves folder
    // as it was.
    if (!SafeNames::isUnder(cloneUrl, cloneBase))
        throw RepositoryError("Refusing to clone " + cloneUrl + ": not an address under " + cloneBase);
    auto name = RepoRecord::cloneName(cloneUrl);
    // The clone's folder name comes from the address; refusing anything but one folder name keeps
    // target directly inside folder.
    if (!name) throw RepositoryError("Refusing to clone " + cloneUrl + ": its name is not one folder name");
    std::string target = folder + "/" + *name;
    // An existing target is reused without cloning again, so repeated calls with the same folder
    // cost one clone.
    if (!FileIO::exists(target)) {
        CommandOptions o;
        o.workingDir = folder;
        // With GIT_TERMINAL_PROMPT set to 0, git fails instead of waiting for credentials on a
        // terminal.
        o.environment = {{"GIT_TERMINAL_PROMPT", "0"}};
        // The "--" ends git's options, so an address starting with "-" is read as the repository,
        // not as an option.
        std::vector<std::string> argv{"git", "clone", "--", cloneUrl, target};
        co_await CommandRunner(o).run(std::move(argv));
    }
    // Checked in both cases, so a target that exists but is not a folder is refused too.
    if (!FileIO::isDir(target)) throw RepositoryError("The clone of " + cloneUrl + " is missing after git clone");
    co_return target;
}

// The folder from makeCloneFolder is always new, so ensureClone always clones here. A failure in
// cloning or copying is kept rather than thrown, so the private folder is removed on both
// outcomes. If both steps fail, the first failure is the one rethrown.
Task<void> ThemeicoInfoLogic::cloneInto(std::string cloneUrl, std::string cloneBase, std::string tempRoot,
                                        std::string chosen) {
    std::string folder = makeCloneFolder(tempRoot);
    std::exception_ptr failure;
    try {
        std::string clone = co_await ensureClone(cloneUrl, cloneBase, folder);
        // Links of the clone that lead out of it are left out, never
        // followed.
        TreeCopyOptions options;
        options.allowedRoots = {};
        options.merge = true;
        // For example, clone "/tmp/torvia-clone-ab12/foo" and chosen "/home/u/Desktop" give
        // "/home/u/Desktop/foo".
        const std::string target = chosen + "/" + FileIO::baseName(clone);
        TreeCopy::printLeftOut("Cloning " + cloneUrl, co_await TreeCopy::copy(clone, target, options));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::vector<std::string> argv{"rm", "-r", "--", folder};
        co_await CommandRunner().run(std::move(argv));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

// A root install.sh wins before the clone is examined. Only the SystemInfo::isTheme results 1 and
// 2 give Packages, with the clone itself as the one package; any other result keeps the default
// Prepare.
Task<ThemeicoInfoLogic::Plan> ThemeicoInfoLogic::plan(std::string cloneFolder) {
    Plan p;
    if (FileIO::exists(cloneFolder + "/install.sh")) {
        p.kind = Plan::Kind::RootScript;
        co_return p;
    }
    int kind = co_await SystemInfo::isTheme(cloneFolder);
    if (kind == 1 || kind == 2) {
        p.kind = Plan::Kind::Packages;
        p.packages = {cloneFolder};
    }
    co_return p;
}

std::vector<std::string> ThemeicoInfoLogic::dropLinksOut(const std::string& clone) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The root is resolved the same way as each link below, so both sides of the comparison are
    // real paths; a missing clone fails here.
    const std::string root = fs::canonical(fs::path(clone), ec).string();
    if (ec) throw RepositoryError("Cannot read the clone " + clone + ": " + ec.message());
    std::vector<std::string> dropped;
    for (const DirEntry& e : FileIO::listTree(clone)) {
        if (!e.isLink) continue;
        // Where the link leads now, through every link on the way; a loop
        // or an unreadable step counts as out.
        std::error_code how;
        fs::path target = fs::read_symlink(fs::path(e.path), how);
        // A relative target is taken from the link's own folder, as the system resolves it.
        if (!how && target.is_relative()) target = fs::path(e.path).parent_path() / target;
        const std::string landed = how ? std::string() : fs::weakly_canonical(target, how).string();
        // The "/" suffix keeps sibling names out: with root "/tmp/c/foo", a landing at
        // "/tmp/c/foobar" does not start with "/tmp/c/foo/" and is dropped. A link
        // "/tmp/c/foo/a/l" to "../../x" lands at "/tmp/c/x" and is dropped too.
        const bool inside = !how && (landed == root || landed.rfind(root + "/", 0) == 0);
        if (inside) continue;
        // Read before the removal, for the printed line.
        const std::string stored = FileIO::linkTarget(e.path);
        // A failed removal counts as an error only while the link is still there.
        if (!FileIO::removeFile(e.path) && FileIO::isLink(e.path))
            throw RepositoryError("Cannot remove the link " + e.path + " that leads out of the clone");
        std::cout << "Removed the link " << e.path << " -> " << stored << ", which leads out of the clone" << std::endl;
        dropped.push_back(e.path);
    }
    return dropped;
}

std::string ThemeicoInfoLogic::scriptQuestion(const std::string& repository, const std::string& script) {
    return "The repository " + repository + " brings its own install script:\n" + script +
           "\n\nIt is code downloaded from the internet and runs as your user, with your rights. Run it only if "
           "you trust the repository.";
}

} // namespace torvia
