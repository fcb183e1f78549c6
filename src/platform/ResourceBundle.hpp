// SPDX-License-Identifier: GPL-3.0-or-later
// A compiled GLib resource bundle (".gresource") read in place: which
// resources it holds, their sizes, and their bytes, each refused above a
// cap before anything is unpacked. Synchronous: callers run it on a worker.
#pragma once

#include "platform/FileIO.hpp"

#include <cstddef>
#include <string>
#include <vector>

struct _GResource;

namespace torvia {

class ResourceBundle {
public:
    // Largest bundle file opened.
    static constexpr std::size_t bundleCap = 64u << 20;

    // Opens the bundle file; only a regular file of at most bundleCap
    // bytes. Raises FileError when it is none or is no bundle.
    explicit ResourceBundle(const std::string& file);
    ~ResourceBundle();
    ResourceBundle(const ResourceBundle&) = delete;
    ResourceBundle& operator=(const ResourceBundle&) = delete;

    const std::string& file() const { return file_; }

    // Whether a resource (not a folder) of that path ("/org/x/gtk.css") is there.
    bool has(const std::string& path) const;
    // Its unpacked size in bytes, as the bundle records it; raises
    // FileError when there is no such resource.
    std::size_t size(const std::string& path) const;
    // Its bytes, unpacked. Raises FileError when it is missing or its
    // unpacked size is over maxBytes; a bundle never unpacks more than the
    // size it records.
    std::string read(const std::string& path, std::size_t maxBytes) const;
    // Every resource path of the bundle, sorted.
    std::vector<std::string> list() const;

private:
    std::string file_;
    _GResource* resource_ = nullptr;
};

} // namespace torvia
