// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers shared by every layer above platform.
#pragma once

#include <string>

namespace torvia::text {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The text without white space at either end.
inline std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

inline bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text with every occurrence of what removed (also those that the
// removal itself brings together).
inline std::string stripAll(std::string s, const std::string& what) {
    if (what.empty()) return s;
    for (size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
    return s;
}

// Erases every occurrence of what from s, left to right.
inline void eraseAll(std::string& s, const std::string& what) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos)) s.erase(pos, what.size());
}

// The last segment of a path, trailing "/" ignored: "/a/b/" gives "b", "/"
// and "" give "".
inline std::string lastSegment(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

} // namespace torvia::text
