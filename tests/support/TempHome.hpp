// SPDX-License-Identifier: GPL-3.0-or-later
// A throw-away home folder for one test, with an XDG user-dirs file so the
// documents folder is found.
#pragma once

#include <string>

namespace torvia::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + rel
    std::string at(const std::string& rel) const;
    // Writes a file below the home (folders created).
    void write(const std::string& rel, const std::string& text) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;

private:
    std::string path_;
};

// The source tree's root (for fixtures).
std::string sourceRoot();

} // namespace torvia::test
