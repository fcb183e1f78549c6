// SPDX-License-Identifier: GPL-3.0-or-later
// The one extractor on any bytes, as zip and as tar, into a fresh folder
// with small caps: whatever it accepts lies inside that folder, holds no
// special file and no link that leads out of its top-level folder; whatever
// it refuses leaves no folder behind.
#include "FuzzTarget.hpp"

#include "platform/ArchiveExtract.hpp"

#include <filesystem>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>

using namespace torvia;
namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const fs::path& root) {
    const std::string p = path.lexically_normal().string(), r = root.lexically_normal().string();
    return p == r || p.rfind(r + "/", 0) == 0;
}

void check(const std::string& root) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path p = it->path();
        const auto st = fs::symlink_status(p, ec);
        FUZZ_REQUIRE(fs::is_directory(st) || fs::is_regular_file(st) || fs::is_symlink(st));
        if (!fs::is_symlink(st)) continue;
        const fs::path rel = fs::relative(p, root, ec);
        const fs::path top = fs::path(root) / *rel.begin();
        // Resolved through the real folder, a link stays in its top folder.
        const fs::path landed = fs::weakly_canonical(p, ec);
        if (!ec) FUZZ_REQUIRE(inside(landed, fs::canonical(top)));
    }
}

} // namespace

TORVIA_FUZZ_TARGET("archive-extract") {
    gchar* made = g_dir_make_tmp("torvia-fuzz-XXXXXX", nullptr);
    if (!made) return;
    const std::string base = made;
    g_free(made);
    for (auto format : {ExtractRules::Format::Zip, ExtractRules::Format::Tar}) {
        ExtractRules rules;
        rules.format = format;
        rules.caps.maxBytes = 1 << 20;
        rules.caps.maxEntries = 256;
        const std::string into = base + "/out";
        try {
            (void)ArchiveExtract::extractBytes(input, "fuzz input", into, rules);
            check(into);
        } catch (const ArchiveError&) {
            FUZZ_REQUIRE(!fs::exists(fs::symlink_status(into)));
        }
        std::error_code ec;
        fs::remove_all(into, ec);
    }
    std::error_code ec;
    fs::remove_all(base, ec);
}
