// SPDX-License-Identifier: GPL-3.0-or-later
// Where a link stored in an archive lands, through the archive's own links
// on the way: the one walk of the archive audit and of the extractor. A path
// is its list of names ("a/b" is {"a", "b"}); `links` maps each stored
// link's path to its target. The fuzz build compiles this with the audit and
// the extractor alone: it includes no task machinery, writes no coroutine
// and reaches no gtkmm (tests/layers checks).
#pragma once

#include "platform/FileIO.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class ArchiveLinkWalk {
public:
    using Parts = std::vector<std::string>;

    ArchiveLinkWalk(const std::map<std::string, std::string>& links, Parts root)
        : links_(links), root_(std::move(root)) {}

    // The folder a link in `folder` (below the root) with `target` lands
    // in; nothing when the walk leaves the root at any step or goes round
    // in circles.
    std::optional<Parts> resolve(Parts folder, const std::string& target) {
        if (target.empty() || target.front() == '/') return std::nullopt;
        for (const std::string& part : FileIO::segmentsWithoutDot(target)) {
            if (part == "..") {
                if (folder.size() <= root_.size()) return std::nullopt;
                folder.pop_back();
                continue;
            }
            folder.push_back(part);
            auto link = links_.find(join(folder));
            if (link == links_.end()) continue;
            if (++hops_ > 40) return std::nullopt;
            Parts base(folder.begin(), folder.end() - 1);
            auto landed = resolve(std::move(base), link->second);
            if (!landed) return std::nullopt;
            folder = std::move(*landed);
        }
        if (!startsWith(folder, root_)) return std::nullopt;
        return folder;
    }

    // The first `count` names of `parts` as a path.
    static std::string join(const Parts& parts, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
            if (i) out += '/';
            out += parts[i];
        }
        return out;
    }
    static std::string join(const Parts& parts) { return join(parts, parts.size()); }

    static bool startsWith(const Parts& path, const Parts& root) {
        if (path.size() < root.size()) return false;
        for (std::size_t i = 0; i < root.size(); ++i)
            if (path[i] != root[i]) return false;
        return true;
    }

private:
    const std::map<std::string, std::string>& links_;
    Parts root_;
    int hops_ = 0;
};

} // namespace torvia
