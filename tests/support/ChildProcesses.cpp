// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChildProcesses.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include <unistd.h>

namespace torvia::test {

namespace {

// The parent's id and the state letter from /proc/<pid>/stat; the program's
// name in brackets may itself hold blanks and brackets.
bool readStat(const std::filesystem::path& dir, int& parent, char& state) {
    std::ifstream in(dir / "stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // The last ")" ends the bracketed name even if the name holds one, and state and parent follow
    // one blank later: in "12 (a) b) S 34 …" the rest read is "S 34 …".
    const size_t close = line.rfind(')');
    // At least a state letter, a blank and one parent digit must follow the bracket.
    if (close == std::string::npos || close + 4 >= line.size()) return false;
    std::istringstream rest(line.substr(close + 2));
    std::string ppid;
    rest >> state >> ppid;
    // An empty or non-numeric parent field fails the parse and so gives false.
    return std::from_chars(ppid.data(), ppid.data() + ppid.size(), parent).ec == std::errc();
}

} // namespace

std::vector<std::string> runningChildren(const std::string& program) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        int parent = 0;
        char state = '?';
        // Entries without a readable stat (non-process files) are skipped too.
        if (!readStat(entry.path(), parent, state) || parent != getpid() || state == 'Z') continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string arg;
        // Arguments end at each NUL byte; text after the last NUL is not kept.
        for (char c : raw) {
            if (c) arg += c;
            else args.push_back(std::exchange(arg, {}));
        }
        if (args.empty()) continue;
        // With no "/", npos + 1 wraps to 0, so the whole argument is kept.
        const std::string first = args[0].substr(args[0].find_last_of('/') + 1);
        if (first != program) continue;
        std::string line;
        for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
        out.push_back(line);
    }
    return out;
}

} // namespace torvia::test
