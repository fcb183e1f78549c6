// SPDX-License-Identifier: GPL-3.0-or-later
// Prepares a cloned repository for the package picker: starts a nested
// install script (once the user agreed) or unpacks the archives the
// repository ships, and finds the theme and icon folders inside it.
#pragma once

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
    // ".tar.xz" and ".tgz" under dir is unpacked in its own folder, in
    // listing order (archives that come out of archives stay packed).
    static Task<void> processDirectory(std::string dir, ScriptRunner runScript);
    // Every folder under dir (dir itself excluded, links not followed)
    // that is a GTK theme or an icon theme, in listing order. Raises when
    // a folder cannot be listed.
    static Task<std::vector<std::string>> searchDirForThemesRecursively(std::string dir);

    // Unpack one archive beside itself once its members were listed and
    // found to stay inside its folder (no absolute path, "..", special file
    // or link leading out). Raise on a refused archive and a failed run.
    static Task<void> unzip(std::string file);
    static Task<void> untar(std::string file);
    static bool isTarName(const std::string& name);

    // The terminal command that runs "./install.sh" in folder; the folder
    // reaches bash as an argument, never inside the script text.
    static std::vector<std::string> terminalCommand(const std::string& folder);
    // Opens the terminal and completes when it has exited.
    static Task<void> launchScript(std::string folder);

    static constexpr const char* missingDirText = "The directory does not exist.";
};

} // namespace torvia
