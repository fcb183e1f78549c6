// SPDX-License-Identifier: GPL-3.0-or-later
// Real installed themes copied into a test's home, and hostile bundles made
// with GLib's own resource compiler.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torvia::test {

// Whether /usr/share/themes/<name> is installed.
bool themeInstalled(const std::string& name);
// Copies /usr/share/themes/<name> to dest (links kept as links, as the
// package has them); returns dest.
std::string copySystemTheme(const std::string& name, const std::string& dest);

// Writes "<folder>/gtk.gresource" holding one compressed resource at
// resourcePath: `megabytes` MB of one repeated CSS rule. The file is small;
// its resource unpacks to the full size.
void makeResourceBomb(const std::string& folder, const std::string& resourcePath, std::size_t megabytes);

// Writes a PNG of 30000 x 30000 pixels (one bit each) in a file of some
// 100 KB to path; returns path.
std::string pixelBomb(const std::string& path);

// Runs a program, waits for it; its exit status (-1 when it could not run),
// standard output and error.
struct Ran {
    int status = -1;
    std::string out, err;
};
Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

} // namespace torvia::test
