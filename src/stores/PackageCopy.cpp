// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/PackageCopy.hpp"

#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"

namespace torvia {

std::string PackageCopy::destination(const std::string& home, bool forThemes) {
    return home + (forThemes ? "/.themes" : "/.icons");
}

Task<void> PackageCopy::copy(std::string folder, std::string dest) {
    FileIO::makeDirs(dest);
    std::vector<std::string> argv{"cp", "-r", "--", folder, dest};
    co_await CommandRunner().run(std::move(argv));
}

} // namespace torvia
