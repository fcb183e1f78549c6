// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ResourceBundle.hpp"

#include <gio/gio.h>

#include <algorithm>

namespace torvia {

namespace {

// Formats a cap for an error text: a whole number of mebibytes reads as "N MB", anything else as
// bytes. For example, 64u << 20 gives "64 MB" and 1000 gives "1000 bytes".
std::string sizeText(std::size_t bytes) {
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// Collects every resource path under folder into out, depth first. Entries that end in '/' are
// folders and are walked in turn. The depth limit of 64 bounds the recursion, and a folder that
// cannot be listed adds nothing.
void walk(GResource* res, const std::string& folder, std::vector<std::string>& out, int depth) {
    if (depth > 64) return;
    char** children = g_resource_enumerate_children(res, folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!children) return;
    for (char** c = children; *c; ++c) {
        const std::string name = *c;
        if (!name.empty() && name.back() == '/') walk(res, folder + name, out, depth + 1);
        else out.push_back(folder + name);
    }
    g_strfreev(children);
}

} // namespace

ResourceBundle::ResourceBundle(const std::string& file) : file_(file) {
    // A FIFO or a device is never mapped: it could block or never end.
    FileIO::requireRegularFile(file, bundleCap);
    GError* error = nullptr;
    // g_resource_load maps the file. On failure the GError text, when there is one, goes into the
    // FileError, and the error is freed before the throw.
    resource_ = g_resource_load(file.c_str(), &error);
    if (!resource_) {
        const std::string why = error ? error->message : "not a resource bundle";
        g_clear_error(&error);
        throw FileError("Cannot read the resource bundle " + file + ": " + why);
    }
}

ResourceBundle::~ResourceBundle() {
    if (resource_) g_resource_unref(resource_);
}

bool ResourceBundle::has(const std::string& path) const {
    gsize size = 0;
    guint32 flags = 0;
    // A path ending in '/' names a folder, and an empty path names nothing, so both are answered
    // false without asking the bundle.
    if (path.empty() || path.back() == '/') return false;
    return g_resource_get_info(resource_, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size, &flags, nullptr) != 0;
}

std::size_t ResourceBundle::size(const std::string& path) const {
    gsize size = 0;
    guint32 flags = 0;
    GError* error = nullptr;
    if (!g_resource_get_info(resource_, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size, &flags, &error)) {
        g_clear_error(&error);
        throw FileError("The resource bundle " + file_ + " holds no " + path);
    }
    return size;
}

std::string ResourceBundle::read(const std::string& path, std::size_t maxBytes) const {
    // The size the bundle records is checked first, so a resource over maxBytes is refused before
    // g_resource_lookup_data unpacks it. size() also raises FileError for a missing path.
    const std::size_t recorded = size(path);
    if (recorded > maxBytes)
        throw FileError("Not reading " + path + " of " + file_ + ": larger than " + sizeText(maxBytes));
    GError* error = nullptr;
    GBytes* bytes = g_resource_lookup_data(resource_, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!bytes) {
        const std::string why = error ? error->message : "unreadable";
        g_clear_error(&error);
        throw FileError("Cannot read " + path + " of " + file_ + ": " + why);
    }
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    std::string out;
    // The length actually handed back is checked again. The bytes are copied only within the cap,
    // and the GBytes is released before any throw, so it is freed either way.
    if (length <= maxBytes && data) out.assign(data, length);
    g_bytes_unref(bytes);
    if (length > maxBytes)
        throw FileError("Not reading " + path + " of " + file_ + ": larger than " + sizeText(maxBytes));
    return out;
}

std::vector<std::string> ResourceBundle::list() const {
    std::vector<std::string> out;
    walk(resource_, "/", out, 0);
    // Sorted so the result does not depend on the order g_resource_enumerate_children lists
    // entries in.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace torvia
