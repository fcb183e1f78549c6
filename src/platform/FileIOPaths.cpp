// SPDX-License-Identifier: GPL-3.0-or-later
// Path texts taken apart without touching the file system.
#include "platform/FileIO.hpp"

namespace torvia {

std::string FileIO::parent(const std::string& path) {
    auto p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto pos = p.rfind('/');
    if (pos == std::string::npos) return "";
    if (pos == 0) return "/";
    return p.substr(0, pos);
}

std::string FileIO::baseName(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

} // namespace torvia
