// SPDX-License-Identifier: GPL-3.0-or-later
// Where a photo of the service is kept: a plain file name taken from its
// address, under the wallpaper folder.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/wallpapers/PhotoApply.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace torvia {

namespace {

bool plainFileName(const std::string& s) {
    if (s.empty() || s.size() > 200 || !std::isalnum(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

} // namespace

std::string PhotoApply::fileName(const std::string& originalUrl) {
    std::string name;
    if (GUri* uri = g_uri_parse(originalUrl.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        const std::string path = g_uri_get_path(uri);
        g_uri_unref(uri);
        name = path.substr(path.find_last_of('/') + 1);
    }
    return plainFileName(name) && name != "." && name != ".." ? name : "wallpaper.jpg";
}

std::string PhotoApply::target(const std::string& home, const std::string& originalUrl) {
    return home + "/PexelWallpapers/" + fileName(originalUrl);
}

} // namespace torvia
