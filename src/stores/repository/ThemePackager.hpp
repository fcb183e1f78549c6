// SPDX-License-Identifier: GPL-3.0-or-later
// Prepares a cloned repository for the package picker: starts a nested
// install script (once the user agreed) or unpacks the archives the
// repository ships, and finds the theme and icon folders inside it.
#pragma once

#include "platform/ArchiveExtract.hpp"
#include "platform/Task.hpp"

#include <functional>
#include <string>
#include <vector>

namespace torvia {

class ThemePackager {
public:
    // Asks about and runs the install script in a folder; given by the
    // page, which shows the question first.
    using ScriptRunner = std::function<Task<void>(std::string folder)>;

    // The first "install.sh" anywhere under dir goes to runScript and
    // nothing is unpacked; otherwise every ".zip", ".tar", ".tar.gz",
    // ".tar.xz" and ".tgz" under dir is unpacked in listing order, each
    // into a folder of its own below unpackFolder(dir), named by the
    // archive's path in dir (archives that come out of archives stay
    // packed). Raises ArchiveError at the first archive refused.
    static Task<void> processDirectory(std::string dir, ScriptRunner runScript, ExtractCaps caps = {});
    // "<dir>.unpacked": beside dir, never inside it; made afresh by each
    // processDirectory.
    static std::string unpackFolder(std::string dir);
    // Every folder under dir (dir itself excluded, links not followed)
    // that is a GTK theme or an icon theme, in listing order. Raises when
    // a folder cannot be listed.
    static Task<std::vector<std::string>> searchDirForThemesRecursively(std::string dir);

    // Unpack one archive into the folder `into`, which must not exist (its
    // parents are made), by the one extractor: no absolute path, "..",
    // special file, link leading out of `into` or write through a link.
    // Raise ArchiveError on a refused archive; nothing is left in `into`.
    static Task<void> unzip(std::string file, std::string into, ExtractCaps caps = {});
    static Task<void> untar(std::string file, std::string into, ExtractCaps caps = {});
    static bool isTarName(const std::string& name);

    // The terminal command that runs "./install.sh" in folder; the folder
    // reaches bash as an argument, never inside the script text.
    static std::vector<std::string> terminalCommand(const std::string& folder);
    // Opens the terminal and completes when it has exited.
    static Task<void> launchScript(std::string folder);

    static constexpr const char* missingDirText = "The directory does not exist.";
};

} // namespace torvia
