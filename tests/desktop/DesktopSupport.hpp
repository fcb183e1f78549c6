// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the desktop tests: stand-in programs first on PATH, plain
// command runs for reading the desktop back, copies of real theme folders.
#pragma once

#include "support/MainLoop.hpp"

#include <string>
#include <vector>

typedef struct _GSubprocess GSubprocess;

namespace torvia::test {

// A folder of stand-in programs put first on PATH for its lifetime.
class StandIns {
public:
    StandIns();
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
    // Writes an executable shell script named `name`.
    void add(const std::string& name, const std::string& script) const;
    const std::string& dir() const { return dir_; }
    // A file in the folder (for records the stand-ins write).
    std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
    std::string read(const std::string& rel) const;

private:
    std::string dir_;
    std::string oldPath_;
};

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program synchronously, apart from the code under test.
Run run(const std::vector<std::string>& argv);
// Its standard output without the final line break; fails the test on a
// non-zero exit.
std::string output(const std::vector<std::string>& argv);

// Copies a folder, following links, as a user's install would hold it. With hardLinks (for big folders the test never writes
// into) files are linked where the file system allows.
void copyTree(const std::string& from, const std::string& to, bool hardLinks = false);

// Names of a folder's entries, sorted; "" when it cannot be listed.
std::vector<std::string> entries(const std::string& dir);

// The stand-in for GNOME Shell's extension interface (fake-shell-extensions,
// named by TORVIA_FAKE_SHELL) on the session bus until it goes out of scope.
// InstallRemoteExtension records its argument in `record` and answers
// `answer` ("error": a D-Bus error); ListExtensions reports `installed`.
class FakeShell {
public:
    FakeShell(const std::string& answer, const std::string& record, const std::vector<std::string>& installed);
    ~FakeShell();
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;
    bool ready() const { return ready_; }

private:
    GSubprocess* proc_ = nullptr;
    bool ready_ = false;
};

} // namespace torvia::test
