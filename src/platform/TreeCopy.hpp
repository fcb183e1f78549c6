// SPDX-License-Identifier: GPL-3.0-or-later
// The one copy of a folder tree (themes, icon themes, packs, the backup's
// staging folder), done in process so that what a link means is decided
// here and nowhere else:
//
// - a source that is itself a link is copied by what it holds;
// - a link inside the tree whose target stays inside the tree stays a link,
//   with a relative target;
// - a link that leaves the tree is copied by its target's content when the
//   target is a regular file or a folder under one of the allowed roots
//   (the system's theme and icon folders); any other link (to "/", to the
//   user's other files, to nothing, a loop) is left out and named in the
//   result, as are FIFOs, devices and sockets;
// - folders already being copied, and the folder the copy is made in, are
//   never entered again (loops);
// - past the byte cap the copy stops with a TreeCopyError and removes what
//   it made.
//
// The copy is made in a fresh hidden folder beside the destination and put
// in place by a rename, so a failed copy leaves nothing behind. Before it is
// put in place every link it holds is resolved: none leads nowhere or out
// of the copy. Nothing is ever written through a link that was there before.
#pragma once

#include "platform/Task.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

class TreeCopyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TreeCopyOptions {
    // Folders whose files and folders may be copied when a link leads
    // there from outside the tree.
    std::vector<std::string> allowedRoots = systemRoots();
    // The most bytes of file content the copy may hold.
    std::uint64_t maxBytes = std::uint64_t{1} << 30;
    // The destination may exist: the copy is merged into it, entries of the
    // same names replaced (a link there is replaced, never written through),
    // everything else kept. Without it an existing destination is a failure.
    bool merge = false;
    // Entries directly in the source whose names begin with "." stay out.
    bool skipHiddenTop = false;
    // Regular files become second names of the originals (hard links) where
    // the file system allows it; for copies that are only read and removed.
    bool hardLinks = false;
    // A link directly in the source that leads to a folder below one of
    // these (but not to a folder holding the source) is copied as that
    // folder, a tree of its own: a saved theme that is a link to a download.
    std::vector<std::string> topLinkRoots;
    // Files and folders never copied, wherever they turn up (compared as
    // the same file, not by name); each one met is named in the result.
    std::vector<std::string> exclude;
    // Temporary files of an interrupted atomic write (FileIO::isAtomicTempName)
    // stay out: a backup never saves them.
    bool skipAtomicTemps = false;

    // "/usr/share/themes", "/usr/share/icons", "/usr/share/gnome-shell".
    static std::vector<std::string> systemRoots();
};

struct TreeCopyResult {
    // What was left out, one line each: "<path>: <reason>".
    std::vector<std::string> leftOut;
    std::uint64_t bytes = 0;
    std::size_t files = 0;
};

class TreeCopy {
public:
    TreeCopy() = delete;

    // Copies `source` (a folder, a regular file, or a link to either) to
    // `dest`, the path the copy takes; missing parents of `dest` are made.
    // Raises TreeCopyError.
    static TreeCopyResult copySync(const std::string& source, const std::string& dest, const TreeCopyOptions& options);

    // The same on a worker.
    static Task<TreeCopyResult> copy(std::string source, std::string dest, TreeCopyOptions options);
    static Task<TreeCopyResult> copy(std::string source, std::string dest);

    // Prints what a copy left out, one line each, after `what`.
    static void printLeftOut(const std::string& what, const TreeCopyResult& result);
};

} // namespace torvia
