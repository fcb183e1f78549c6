// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptor of an unpacked config archive, read from its folder.
#include "maintenance/config/ConfigArchive.hpp"

#include "platform/FileIO.hpp"

namespace torvia {

Task<ConfigArchive::Descriptor> ConfigArchive::checkConfigValid(std::string workDir) {
    const std::string staging = workDir + "/bckup";
    if (!FileIO::isDir(staging)) throw ConfigCorrupt("The archive holds no folder \"bckup\"");
    std::string stored;
    try {
        stored = co_await FileIO::readText(staging + "/" + descriptorName);
    } catch (const std::exception& e) {
        throw ConfigCorrupt(std::string("The descriptor cannot be read: ") + e.what());
    }
    co_return decodeDescriptor(stored);
}

} // namespace torvia
