// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/SafeNames.hpp"

#include <glib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace torvia {

namespace {

// The port is -1 until parseWeb fills in the scheme's default.
struct ParsedUri {
    std::string scheme, host, path;
    int port = -1;
};

// g_uri_parse accepts only absolute URIs, so a relative path fails here. A missing port becomes
// 443 for https and 80 otherwise, so an explicit default port and no port compare equal in
// isUnder.
std::optional<ParsedUri> parseWeb(const std::string& url) {
    GError* err = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &err);
    if (!uri) {
        g_clear_error(&err);
        return std::nullopt;
    }
    // Releases the GUri on every return path below.
    std::unique_ptr<GUri, decltype(&g_uri_unref)> hold(uri, &g_uri_unref);
    ParsedUri p;
    p.scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    p.host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    p.path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
    p.port = g_uri_get_port(uri);
    if (p.port < 0) p.port = p.scheme == "https" ? 443 : 80;
    if ((p.scheme != "http" && p.scheme != "https") || p.host.empty()) return std::nullopt;
    return p;
}

// Splits on "/": "/a/b" gives "", "a", "b", and "a//b" gives "a", "", "b". An empty path gives no
// segments, and a trailing "/" adds none.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(path);
    while (std::getline(in, cur, '/')) out.push_back(cur);
    return out;
}

// Compares paths element by element, not as strings. Root "/a/b" is therefore not taken to contain
// "/a/bc". A shorter `p` fails as soon as it runs out.
bool inside(const std::filesystem::path& root, const std::filesystem::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty()) continue; // the trailing "" of "/a/b/"
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

} // namespace

bool SafeNames::isSegment(const std::string& name) {
    // Refusing a leading "." also refuses "." and "..".
    if (name.empty() || name.front() == '-' || name.front() == '.') return false;
    for (unsigned char c : name)
        if (!g_ascii_isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

std::string SafeNames::encodeFileName(const std::string& text) {
    std::string out;
    // Four bytes hold "%XX" and its terminating NUL.
    char buf[4];
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // For example, "a/b" becomes "a%2Fb" and ".x" becomes "%2Ex". Bytes from 0x80 up are kept
        // as they are.
        if (c == '%' || c == '/' || c < 0x20 || c == 0x7f || (i == 0 && c == '.')) {
            g_snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> SafeNames::pathUnder(const std::string& root, const std::string& rel) {
    auto parts = segments(rel);
    // An empty rel gives no segments and is refused. A leading "/" gives an empty first segment
    // and is refused in the loop below.
    if (parts.empty()) return std::nullopt;
    for (const auto& s : parts)
        if (s.empty() || s.front() == '.' || s.front() == '-') return std::nullopt;
    std::string joined = root + "/" + rel;
    std::error_code ec;
    auto realRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    // weakly_canonical resolves links in the part of the path that exists. A link leading out of
    // root therefore fails `inside`. The path that comes back is the unresolved join.
    auto realPath = std::filesystem::weakly_canonical(joined, ec);
    if (ec || !inside(realRoot, realPath) || realPath == realRoot) return std::nullopt;
    return joined;
}

bool SafeNames::isWebAddress(const std::string& url) { return parseWeb(url).has_value(); }

bool SafeNames::isUnder(const std::string& url, const std::string& base) {
    auto u = parseWeb(url), b = parseWeb(base);
    if (!u || !b) return false;
    // The host is compared case-insensitively, while the scheme and port must match exactly.
    if (u->scheme != b->scheme || g_ascii_strcasecmp(u->host.c_str(), b->host.c_str()) != 0 || u->port != b->port)
        return false;
    for (const auto& s : segments(u->path))
        if (s == "." || s == "..") return false;
    // Base path "/repos" becomes "/repos/". The url's path "/repos/a" passes, while "/repos/" and
    // "/reposX" do not.
    std::string prefix = b->path.empty() ? "/" : b->path;
    if (prefix.back() != '/') prefix += '/';
    return u->path.rfind(prefix, 0) == 0 && u->path.size() > prefix.size();
}

} // namespace torvia
