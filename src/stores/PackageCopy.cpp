// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/PackageCopy.hpp"

#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"

#include <exception>

namespace torvia {

std::string PackageCopy::destination(const std::string& home, bool forThemes) {
    return home + (forThemes ? "/.themes" : "/.icons");
}

Task<void> PackageCopy::copy(std::string folder, std::string dest) {
    FileIO::makeDirs(dest);
    std::string source = folder;
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    const std::string target = dest + "/" + FileIO::baseName(source);
    const bool existed = FileIO::exists(target) || FileIO::isLink(target);
    std::vector<std::string> argv{"cp", "-r", "--", folder, dest};
    std::exception_ptr failure;
    try {
        co_await CommandRunner().run(std::move(argv));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A copy that stopped half way (a full disk, an unreadable file) leaves
    // no half theme behind; a folder that was there before keeps what the
    // copy did not replace.
    if (!existed) {
        CommandRunner quiet(CommandOptions{.raiseOnFailure = false});
        co_await quiet.removeTree(target);
    }
    std::rethrow_exception(failure);
}

} // namespace torvia
