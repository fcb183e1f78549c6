// SPDX-License-Identifier: GPL-3.0-or-later
// The extractor on a worker.
#include "platform/ArchiveExtract.hpp"

#include "platform/Worker.hpp"

namespace torvia {

Task<ExtractResult> ArchiveExtract::extract(std::string archivePath, std::string destination, ExtractRules rules) {
    // Path, destination and rules are moved into Worker::run, which passes them to a lambda that
    // calls extractSync; its result comes back through this co_await.
    co_return co_await Worker::run(
        [](std::string path, std::string into, ExtractRules r) { return extractSync(path, into, r); },
        std::move(archivePath), std::move(destination), std::move(rules));
}

} // namespace torvia
