// SPDX-License-Identifier: GPL-3.0-or-later
// The archive catalogue and its audit on a worker.
#include "platform/ArchiveAudit.hpp"

#include "platform/Worker.hpp"

namespace torvia {

// listSync runs on a worker thread, and the path is moved into the lambda's argument rather than
// shared with the caller.
Task<std::vector<ArchiveEntry>> ArchiveAudit::list(std::string archivePath) {
    co_return co_await Worker::run([](std::string path) { return listSync(path); }, std::move(archivePath));
}

// Listing and audit both run on the worker; a problem becomes an ArchiveError, which reaches the
// awaiting coroutine like an open or read failure.
Task<std::vector<ArchiveEntry>> ArchiveAudit::check(std::string archivePath, ArchiveRules rules) {
    co_return co_await Worker::run(
        [](std::string path, ArchiveRules r) {
            auto entries = listSync(path);
            if (auto bad = findProblem(entries, r)) throw ArchiveError(*bad);
            return entries;
        },
        std::move(archivePath), std::move(rules));
}

} // namespace torvia
