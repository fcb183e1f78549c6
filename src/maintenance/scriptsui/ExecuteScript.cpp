// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/scriptsui/ExecuteScript.hpp"

#include "core/SystemInfo.hpp"
#include "maintenance/scriptsui/CustomScripts.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include <iostream>

namespace torvia {

// "torvia-script" becomes $0, the folder becomes $1 and the file becomes $2. The "--" keeps a
// folder starting with "-" from being read as an option to cd, and the file runs only when cd
// succeeds.
std::vector<std::string> ExecuteScript::runCommand(const std::string& absoluteLocation) {
    return {"bash",          "-c", "cd -- \"$1\" && \"$2\"", "torvia-script", FileIO::parent(absoluteLocation),
            absoluteLocation};
}

namespace {

// With raiseOnFailure off, a non-zero exit does not throw. Only errors that still raise reach the
// catch blocks.
CommandRunner tolerant() {
    CommandOptions opts;
    opts.raiseOnFailure = false;
    return CommandRunner(opts);
}

// The script's outcome is echoed by the runner and otherwise dropped.
Task<void> runDetached(std::vector<std::string> argv) {
    try {
        co_await tolerant().run(std::move(argv));
    } catch (const std::exception& e) {
        reportFailure("Custom script", e);
    }
}

} // namespace

Task<void> ExecuteScript::execute() {
    // The entries to start are taken now: the list may change while the
    // chmods are awaited.
    std::vector<std::string> locations;
    for (const auto& entry : CustomScripts::entries()) {
        if (!CustomScripts::runs(entry)) continue;
        std::string path = CustomScripts::absoluteLocation(CustomScripts::location(entry), SystemInfo::homeDir);
        // Only entries whose resolved path is non-empty, exists and is not a folder are kept.
        if (!path.empty() && FileIO::exists(path) && !FileIO::isDir(path)) locations.push_back(std::move(path));
    }
    for (const std::string& path : locations) {
        std::vector<std::string> chmod{"chmod", "+x", "--", path};
        try {
            // A failed chmod is reported, but the script is still started.
            co_await tolerant().run(std::move(chmod));
        } catch (const std::exception& e) {
            reportFailure("Custom script", e);
        }
        // Each script starts without waiting, so they run side by side, and execute finishing does
        // not mean they have ended.
        spawn(runDetached(runCommand(path)), "custom script");
    }
}

} // namespace torvia
