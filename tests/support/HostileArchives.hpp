// SPDX-License-Identifier: GPL-3.0-or-later
// One table of hostile archives, written by hand at test time, that every
// caller of the extractor (config apply, repository unpacker, update
// install) runs through its own entry point; and a listing of a folder that
// shows any change a run made to it.
#pragma once

#include "support/ArchiveMaker.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace torvia::test {

struct HostileArchive {
    const char* what;
    nlohmann::json entries; // "{top}" stands for the caller's folder, "{out}" for the outside folder
    const char* why;        // part of the refusal
    bool zip = true;        // can be written as a zip archive
    bool tar = true;        // can be written as a tar archive
};

// The table; `top` is where the caller's format puts content ("bckup/KX",
// the release's top folder, a repository archive's folder), `out` a folder
// outside every folder the caller may write.
inline std::vector<HostileArchive> hostileArchives(const std::string& top, const std::string& out) {
    using nlohmann::json;
    auto fill = [&](std::string text) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{top}", top}, {"{out}", out}})
            for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        return json::parse(text);
    };
    return {
        {"absolute name", fill(R"([{"name":"{top}/ok","data":"x"},{"name":"{out}/abs","data":"x"}])"), "absolute path"},
        {"parent steps", fill(R"([{"name":"{top}/../../../../x","data":"x"}])"), "\"..\" in the path"},
        {"absolute link then a write through it",
         fill(R"([{"name":"{top}/l","kind":"link","target":"{out}"},{"name":"{top}/l/planted","data":"x"}])"),
         "link out of its folder"},
        {"link inside then a write through it",
         fill(R"([{"name":"{top}/d/f","data":"x"},{"name":"{top}/l","kind":"link","target":"d"},)"
              R"({"name":"{top}/l/planted","data":"x"}])"),
         "stored below the link"},
        {"link out by climbing", fill(R"([{"name":"{top}/a/l","kind":"link","target":"../../../../../../.."}])"),
         "link out of its folder"},
        // libarchive reads such an entry as a plain file, unzip as a link:
        // what is written must be the plain file, and nothing below it.
        {"link declared by another system",
         fill(R"([{"name":"{top}/a","kind":"link","target":"{out}","made_by":0},)"
              R"({"name":"{top}/a/autostart/evil.desktop","data":"[Desktop Entry]"}])"),
         "stored below the file", true, false},
        {"central and local names differ",
         fill(R"([{"name":"{top}/aa/evil.sh","central_name":"{top}/../evil.sh","data":"x"}])"),
         "the local header names another file", true, false},
        // libarchive names such an entry by its Unicode Path field.
        {"a name another field gives",
         fill(R"([{"name":"{top}/aa/evil.sh","unicode_name":"{top}/../evil.sh","data":"x"}])"),
         "not named so in the central directory", true, false},
        {"hard link out", fill(R"([{"name":"{top}/h","kind":"hardlink","target":"/etc/passwd"}])"),
         "link out of its folder", false, true},
        {"device", fill(R"([{"name":"{top}/null","kind":"chardev"}])"), "special file"},
        // (A zip's FIFO mode bits give libarchive a plain file: tar only.)
        {"FIFO", fill(R"([{"name":"{top}/fifo","kind":"fifo"}])"), "special file", false, true},
        {"ratio bomb", fill(R"([{"name":"{top}/bomb","zeros":4000000,"compress":"bzip2"}])"), "times its stored size",
         true, false},
        {"size liar", fill(R"([{"name":"{top}/liar","zeros":300000,"declared":1000}])"), "declared 1000 bytes", true,
         false},
        {"200,001 entries", fill(R"([{"name":"{top}/many/%d","kind":"many","count":200001}])"),
         "more than 200000 entries", true, false},
    };
}

// Every path below dir (links not followed) with its kind, mode, size or
// link target and a cheap fingerprint of a file's bytes.
inline std::map<std::string, std::string> listing(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode)) what += "-> " + fs::read_symlink(p, ec).string();
        else if (S_ISREG(st.st_mode))
            what += std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
        out[fs::relative(p, dir, ec).string()] = what;
    }
    return out;
}

// The listing without the paths below the given prefixes.
inline std::map<std::string, std::string> listingBut(const std::string& dir, const std::vector<std::string>& skip) {
    auto all = listing(dir);
    std::erase_if(all, [&](const auto& kv) {
        for (const std::string& s : skip)
            if (kv.first == s || kv.first.rfind(s + "/", 0) == 0) return true;
        return false;
    });
    return all;
}

} // namespace torvia::test
