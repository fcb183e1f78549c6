// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/PackageCopy.hpp"

#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"

namespace torvia {

std::string PackageCopy::destination(const std::string& home, bool forThemes) {
    return home + (forThemes ? "/.themes" : "/.icons");
}

Task<void> PackageCopy::copy(std::string folder, std::string dest, std::vector<std::string> allowedRoots) {
    FileIO::makeDirs(dest);
    std::string source = folder;
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    const std::string target = dest + "/" + FileIO::baseName(source);
    // A package folder that is a link is installed as what it holds; the
    // copy is complete before it is merged into a folder of the same name.
    TreeCopyOptions options;
    options.allowedRoots = std::move(allowedRoots);
    options.merge = true;
    TreeCopy::printLeftOut("Installing " + source, co_await TreeCopy::copy(source, target, options));
}

Task<void> PackageCopy::copy(std::string folder, std::string dest) {
    co_await copy(std::move(folder), std::move(dest), TreeCopyOptions::systemRoots());
}

} // namespace torvia
