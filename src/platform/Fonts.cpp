// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>

namespace torvia {

namespace {

// Stops at the first name with a font suffix. The comparison is case sensitive, so "FONT.TTF" does
// not count, and a folder that cannot be opened gives false.
bool holdsFonts(const std::string& dir) {
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return false;
    bool any = false;
    while (const char* name = g_dir_read_name(d)) {
        if (g_str_has_suffix(name, ".woff2") || g_str_has_suffix(name, ".woff") || g_str_has_suffix(name, ".ttf") ||
            g_str_has_suffix(name, ".otf")) {
            any = true;
            break;
        }
    }
    g_dir_close(d);
    return any;
}

} // namespace

// An empty dir is refused before any file system access; fontconfig's own result for the current
// configuration decides the return.
bool Fonts::addFolder(const std::string& dir) {
    if (dir.empty() || !holdsFonts(dir)) return false;
    FcConfig* config = FcConfigGetCurrent();
    return FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir.c_str()));
}

std::string Fonts::addFirst(const std::vector<std::string>& dirs) {
    // Folders are tried in order, and none after the first success is added.
    for (const auto& d : dirs)
        if (addFolder(d)) return d;
    return {};
}

bool Fonts::hasFamily(const std::string& family) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Lists the fonts whose family matches, fetching only the family field; every object created
    // here is destroyed before returning.
    FcFontSet* set = FcFontList(FcConfigGetCurrent(), pat, os);
    bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
}

} // namespace torvia
