// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Leftovers.hpp"

#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace torvia {

namespace {

// Runs on the worker that sweep hands it to, so it takes its strings by value and returns the
// deleted paths for the caller to count.
std::vector<std::string> sweepFolders(std::string homeDir, std::string tempDir) {
    // The stale temporaries of every folder that folders() lists are removed first, and their
    // paths start the result.
    std::vector<std::string> removed = FileIO::removeStaleAtomicTemps(Leftovers::folders(homeDir));
    // Without a temporary folder to list, the sweep ends with only those paths.
    if (tempDir.empty() || !FileIO::isDir(tempDir)) return removed;
    try {
        for (const auto& e : FileIO::list(tempDir)) {
            // A path counts only when all three tests pass: the name has the key-file shape,
            // FileIO takes it as a stale file of the program's own, and the removal succeeded.
            if (Leftovers::isKeyFileName(e.name) && FileIO::isStaleOwnFile(e.path) && FileIO::removeFile(e.path))
                removed.push_back(e.path);
        }
    } catch (const FileError&) {
        // A temporary folder that cannot be listed keeps what it holds.
    }
    return removed;
}

} // namespace

// The order is the three fixed folders, then, for each theme, its own folder followed by its three
// subfolders.
std::vector<std::string> Leftovers::folders(const std::string& homeDir) {
    std::vector<std::string> out{homeDir + "/.RuoData/Torvia", homeDir + "/.RuoData/compressed",
                                 homeDir + "/.config/gtk-4.0"};
    for (const std::string& themes : {homeDir + "/.themes", homeDir + "/.local/share/themes"}) {
        // A themes folder that is absent or cannot be listed is skipped, and the other one is
        // still searched.
        if (!FileIO::isDir(themes)) continue;
        std::vector<DirEntry> entries;
        try {
            entries = FileIO::list(themes);
        } catch (const FileError&) {
            continue;
        }
        for (const auto& theme : entries) {
            // A linked theme lives elsewhere: its files are not the user's
            // copies to tidy.
            if (!theme.isDir || theme.isLink) continue;
            out.push_back(theme.path);
            for (const char* part : {"/gtk-3.0", "/gtk-4.0", "/gnome-shell"}) out.push_back(theme.path + part);
        }
    }
    return out;
}

bool Leftovers::isKeyFileName(const std::string& name) {
    // g_file_open_tmp's "torvia-wget-XXXXXX": six letters or digits.
    static const std::string head = "torvia-wget-";
    // The name must be exactly 18 characters: the 12 of the head plus six. "torvia-wget-ab12CD"
    // matches, while "torvia-wget-ab12C" (five) and "torvia-wget-ab_2CD" do not. The unsigned char
    // keeps isalnum defined for bytes above 127.
    return name.size() == head.size() + 6 && name.compare(0, head.size(), head) == 0 &&
           std::all_of(name.begin() + long(head.size()), name.end(), [](unsigned char c) { return std::isalnum(c); });
}

Task<void> Leftovers::sweep(std::string homeDir, std::string tempDir) {
    try {
        // Any exception from the worker or from printing is reported here rather than thrown, so
        // the start goes on.
        const auto removed = co_await Worker::run(&sweepFolders, std::move(homeDir), std::move(tempDir));
        if (!removed.empty())
            std::cout << "Removed " << removed.size() << " temporary file" << (removed.size() == 1 ? "" : "s")
                      << " left by interrupted writes." << std::endl;
    } catch (const std::exception& e) {
        reportFailure("Removing temporary files left by interrupted writes", e);
    }
}

} // namespace torvia
