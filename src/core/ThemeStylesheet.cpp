// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ThemeStylesheet.hpp"

#include "core/Text.hpp"
#include "platform/FileIO.hpp"
#include "platform/ResourceBundle.hpp"
#include "platform/Worker.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace torvia {

namespace {

// Limits for one readFileSync: the import nesting depth and the total number of imports inlined.
// An import past either stays in the text as written and is listed in sheet.missing.
constexpr int kMaxDepth = 16;
constexpr int kMaxImports = 256;

// Keeps "@import" and "url(" from matching inside longer names such as "@imports" or "myurl(".
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Compares case-insensitively against a lower-case word, so "@IMPORT" and "URL(" also match; a
// word running past the end gives false.
bool startsAt(const std::string& s, std::size_t i, const char* word) {
    const std::size_t n = std::char_traits<char>::length(word);
    if (i + n > s.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
    return true;
}

std::size_t skipSpace(const std::string& s, std::size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// The end of a quoted text starting at i (the quote), past its closing quote.
std::size_t skipString(const std::string& s, std::size_t i) {
    // The text ends at the matching quote, or at a newline when unterminated; a backslash skips
    // the next character. For the input "ab"c with i = 0, the result is 4.
    const char q = s[i++];
    while (i < s.size() && s[i] != q && s[i] != '\n') {
        if (s[i] == '\\') ++i;
        ++i;
    }
    return std::min(s.size(), i + 1);
}

// The position after a comment starting at i, or i when none starts there.
std::size_t skipComment(const std::string& s, std::size_t i) {
    if (s.compare(i, 2, "/*") != 0) return i;
    const std::size_t end = s.find("*/", i + 2);
    // An unterminated comment runs to the end of the text.
    return end == std::string::npos ? s.size() : end + 2;
}

// Walks the text outside comments and quoted texts: at each other position
// i, at(i) says where to go on (i + 1 past the character; npos stops).
template <class At>
void scanCode(const std::string& css, At at) {
    std::size_t i = 0;
    while (i < css.size()) {
        const std::size_t past = skipComment(css, i);
        if (past != i) {
            i = past;
            continue;
        }
        if (css[i] == '"' || css[i] == '\'') {
            i = skipString(css, i);
            continue;
        }
        i = at(i);
    }
}

// The address of "url(" at i (i past "url("): its bounds, quoted or not,
// and the position after ")".
struct Parsed {
    bool ok = false;
    std::size_t begin = 0, end = 0, after = 0;
    bool quoted = false;
};
Parsed parseUrlArgument(const std::string& s, std::size_t i) {
    Parsed p;
    i = skipSpace(s, i);
    if (i >= s.size()) return p;
    if (s[i] == '"' || s[i] == '\'') {
        const std::size_t close = skipString(s, i);
        p.begin = i + 1;
        // end stops before the closing quote when there is one, so for url("a.png") the bounds
        // enclose a.png; an unterminated quote keeps everything up to where skipString stopped.
        p.end = close > p.begin && close <= s.size() && s[close - 1] == s[i] ? close - 1 : close;
        p.quoted = true;
        const std::size_t paren = s.find(')', close);
        if (paren == std::string::npos) return p;
        p.after = paren + 1;
    } else {
        const std::size_t paren = s.find(')', i);
        // With no ")" after the address, ok stays false, and callers end their whole scan.
        if (paren == std::string::npos) return p;
        p.begin = i;
        p.end = paren;
        while (p.end > p.begin && std::isspace(static_cast<unsigned char>(s[p.end - 1]))) --p.end;
        p.after = paren + 1;
    }
    p.ok = true;
    return p;
}

struct Base {
    // Whether relative addresses resolve inside the bundle rather than on disk.
    bool resource = false;
    std::string dir; // ends with "/"
};

struct Target {
    enum class Kind { None, Resource, File } kind = Kind::None;
    std::string path;
};

Target resolve(const std::string& url, const Base& base) {
    if (url.empty()) return {};
    if (text::startsWith(url, "resource://"))
        return {Target::Kind::Resource, ThemeStylesheet::normalise(url.substr(11))};
    if (text::startsWith(url, "file://")) {
        char* p = g_filename_from_uri(url.c_str(), nullptr, nullptr);
        if (!p) return {};
        Target t{Target::Kind::File, ThemeStylesheet::normalise(p)};
        g_free(p);
        return t;
    }
    const std::size_t colon = url.find(':');
    const std::size_t slash = url.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return {}; // data:, http: …
    // Paths take the kind of the base: with base {false, "/t/gtk-3.0/"}, "img/a.png" becomes the
    // file /t/gtk-3.0/img/a.png.
    const Target::Kind kind = base.resource ? Target::Kind::Resource : Target::Kind::File;
    if (url[0] == '/') return {kind, ThemeStylesheet::normalise(url)};
    return {kind, ThemeStylesheet::normalise(base.dir + url)};
}

std::string fileUrl(const std::string& path) {
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "file://" + path;
    g_free(uri);
    return out;
}

std::string addressOf(const Target& t) {
    // This text is both the cycle key in Reader and the address written into inlined text.
    return t.kind == Target::Kind::Resource ? "resource://" + t.path : fileUrl(t.path);
}

// Replaces the addresses the function gives a new text for.
template <typename Fn>
std::string replaceUrls(const std::string& css, Fn&& newAddress) {
    const auto found = ThemeStylesheet::urls(css);
    std::string out;
    out.reserve(css.size());
    std::size_t pos = 0;
    for (const auto& u : found) {
        // nullopt keeps the address as written. Positions come from urls in text order, so pos
        // only grows, and u.end is the end of the address, before any closing quote.
        std::optional<std::string> now = newAddress(u.value);
        if (!now) continue;
        // Unquoted addresses are quoted: the new one may hold blanks.
        const bool quoted = u.begin > 0 && (css[u.begin - 1] == '"' || css[u.begin - 1] == '\'');
        out.append(css, pos, u.begin - pos);
        out += quoted ? *now : "\"" + *now + "\"";
        pos = u.end;
    }
    out.append(css, pos, std::string::npos);
    return out;
}

// The first bundle of a stylesheet folder: "gtk.gresource", else any
// ".gresource" file.
std::string findBundle(const std::string& folder) {
    if (FileIO::exists(folder + "/gtk.gresource")) return folder + "/gtk.gresource";
    try {
        // A folder that cannot be listed gives no bundle; among several bundles, the first one
        // listed wins.
        for (const auto& e : FileIO::list(folder))
            if (!e.isDir && text::endsWith(e.name, ".gresource")) return e.path;
    } catch (const std::exception&) {}
    return {};
}

// State of one readFileSync across its recursive expand calls: the lazily opened bundle, the bytes
// read so far against textCap, the import count, and the addresses on the current import chain,
// which is how cycles are refused.
struct Reader {
    ThemeStylesheet::Sheet& sheet;
    std::unique_ptr<ResourceBundle> bundle;
    bool bundleTried = false;
    std::size_t used = 0;
    int importCount = 0;
    std::set<std::string> stack;

    ResourceBundle* openBundle() {
        if (!bundleTried) {
            bundleTried = true;
            // Tried only once: a bundle that fails to open is remembered as absent, and its
            // imports become missing.
            if (!sheet.bundle.empty()) {
                try {
                    bundle = std::make_unique<ResourceBundle>(sheet.bundle);
                } catch (const FileError&) {}
            }
        }
        return bundle.get();
    }

    void count(std::size_t bytes) {
        used += bytes;
        if (used > ThemeStylesheet::textCap)
            throw FileError("Not reading " + sheet.path + ": its stylesheets are larger than 16 MB");
    }

    std::string expand(std::string css, const Base& base, bool top, int depth) {
        if (!top)
            css = replaceUrls(css, [&](const std::string& v) -> std::optional<std::string> {
                const Target t = resolve(v, base);
                if (t.kind == Target::Kind::None) return std::nullopt;
                return addressOf(t);
            });
        const auto found = ThemeStylesheet::imports(css);
        if (found.empty()) return css;
        std::string out;
        std::size_t pos = 0;
        for (const auto& imp : found) {
            out.append(css, pos, imp.begin - pos);
            pos = imp.end;
            const Target t = resolve(imp.target, base);
            // A key still on the stack means a cycle, so in a → b → a, b's @import of a stays as
            // text; a file imported by two siblings is inlined twice, since the key is erased
            // after each.
            const std::string key = t.kind == Target::Kind::None ? std::string() : addressOf(t);
            std::string child;
            Base childBase;
            bool ok = false;
            if (!key.empty() && depth < kMaxDepth && importCount < kMaxImports && !stack.count(key)) {
                ++importCount;
                if (t.kind == Target::Kind::Resource) {
                    ResourceBundle* b = openBundle();
                    if (b && b->has(t.path)) {
                        // Refused by the size it records, before it is unpacked.
                        count(b->size(t.path));
                        // The recorded size is taken back at once; the bytes actually read are
                        // counted after the read, as for a file, and the read is limited to the
                        // budget left.
                        used -= b->size(t.path);
                        child = b->read(t.path, ThemeStylesheet::textCap - std::min(used, ThemeStylesheet::textCap));
                        // Set once any import is inlined from the bundle.
                        sheet.packed = true;
                        childBase = {true, FileIO::parent(t.path) + "/"};
                        ok = true;
                    }
                } else if (FileIO::exists(t.path)) {
                    child = FileIO::readTextSync(t.path,
                                                 ThemeStylesheet::textCap - std::min(used, ThemeStylesheet::textCap));
                    childBase = {false, FileIO::parent(t.path) + "/"};
                    ok = true;
                }
            }
            if (!ok) {
                sheet.missing.push_back(imp.target);
                // A failed import keeps its whole rule, through the ";", and is listed by its
                // target as written.
                out.append(css, imp.begin, imp.end - imp.begin);
                continue;
            }
            count(child.size());
            stack.insert(key);
            out += expand(std::move(child), childBase, false, depth + 1);
            stack.erase(key);
            out += '\n';
            // The assembled text is bounded as well, since the added newlines and rewritten
            // addresses are not counted by count.
            if (out.size() > 2 * ThemeStylesheet::textCap)
                throw FileError("Not reading " + sheet.path + ": its stylesheets are larger than 16 MB");
        }
        out.append(css, pos, std::string::npos);
        return out;
    }
};

} // namespace

std::string ThemeStylesheet::stylesheetPath(const std::string& themeFolder, int gtkVersion, bool dark) {
    // GTK 4 and later read gtk-4.0, others gtk-3.0: ("/t", 3, true) gives
    // "/t/gtk-3.0/gtk-dark.css".
    return themeFolder + (gtkVersion >= 4 ? "/gtk-4.0/" : "/gtk-3.0/") + (dark ? "gtk-dark.css" : "gtk.css");
}

std::string ThemeStylesheet::normalise(const std::string& path) {
    std::vector<std::string> parts;
    for (auto& part : FileIO::segmentsWithoutDot(path)) {
        // Each ".." drops the segment kept before it, and one with nothing before it is dropped,
        // so the result never rises above "/"; no segments at all give "/".
        if (part != "..") {
            parts.push_back(std::move(part));
        } else if (!parts.empty()) {
            parts.pop_back();
        }
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::vector<ThemeStylesheet::Import> ThemeStylesheet::imports(const std::string& css) {
    std::vector<Import> out;
    scanCode(css, [&](std::size_t i) -> std::size_t {
        if (css[i] != '@' || !startsAt(css, i, "@import") || (i + 7 < css.size() && isNameChar(css[i + 7])))
            return i + 1;
        std::size_t j = skipSpace(css, i + 7);
        Import imp;
        imp.begin = i;
        std::size_t after = 0;
        if (startsAt(css, j, "url(")) {
            const Parsed p = parseUrlArgument(css, j + 4);
            if (!p.ok) return std::string::npos;
            imp.target = css.substr(p.begin, p.end - p.begin);
            after = p.after;
        } else if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
            const std::size_t close = skipString(css, j);
            // The target lies between the quotes: for @import "a.css"; close is j + 7 and the
            // target has 5 characters. An @import followed by neither form is passed over from j.
            imp.target = css.substr(j + 1, close > j + 1 ? close - j - 2 : 0);
            after = close;
        } else {
            return j;
        }
        std::size_t semi = css.find(';', after);
        // The rule runs through the next ";", or to the end of the text when there is none.
        imp.end = semi == std::string::npos ? css.size() : semi + 1;
        out.push_back(imp);
        return imp.end;
    });
    return out;
}

std::vector<ThemeStylesheet::Url> ThemeStylesheet::urls(const std::string& css) {
    std::vector<Url> out;
    scanCode(css, [&](std::size_t i) -> std::size_t {
        const char c = css[i];
        if ((c != 'u' && c != 'U') || !startsAt(css, i, "url(") || (i > 0 && isNameChar(css[i - 1]))) return i + 1;
        const Parsed p = parseUrlArgument(css, i + 4);
        // An unclosed url( ends the scan, so addresses after it are not listed.
        if (!p.ok) return std::string::npos;
        out.push_back({p.begin, p.end, css.substr(p.begin, p.end - p.begin)});
        return p.after;
    });
    return out;
}

ThemeStylesheet::Sheet ThemeStylesheet::readFileSync(const std::string& stylesheet) {
    Sheet sheet;
    sheet.path = stylesheet;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(stylesheet, ec).string();
    // The folder comes from the absolute path when one can be made, else from the path as given.
    const std::string folder = FileIO::parent(ec ? stylesheet : absolute);
    sheet.bundle = findBundle(folder);
    Reader reader{sheet, nullptr};
    std::string text = FileIO::readTextSync(stylesheet, textCap);
    reader.count(text.size());
    const Base top{false, folder + "/"};
    // The top sheet is on the stack from the start, so it cannot import itself.
    reader.stack.insert(fileUrl(normalise(ec ? stylesheet : absolute)));
    sheet.css = reader.expand(std::move(text), top, true, 0);

    // The files the text names, the addresses of imports that stay left out.
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    // Addresses inside @import rules that stayed in the text are skipped. The rest are listed once
    // each and resolved against the top folder, which also serves inlined text, because expand
    // made its addresses absolute. Addresses that resolve to nothing are left out.
    for (const auto& imp : imports(sheet.css)) kept.emplace_back(imp.begin, imp.end);
    std::set<std::string> seen;
    for (const auto& u : urls(sheet.css)) {
        const bool inImport = std::any_of(kept.begin(), kept.end(),
                                          [&](const auto& r) { return u.begin >= r.first && u.end <= r.second; });
        if (inImport || !seen.insert(u.value).second) continue;
        const Target t = resolve(u.value, top);
        if (t.kind == Target::Kind::Resource) sheet.assets.push_back({u.value, t.path, {}});
        else if (t.kind == Target::Kind::File) sheet.assets.push_back({u.value, {}, t.path});
    }
    return sheet;
}

Task<ThemeStylesheet::Sheet> ThemeStylesheet::readFile(std::string stylesheet) {
    co_return co_await Worker::run([](std::string path) { return readFileSync(path); }, std::move(stylesheet));
}

Task<ThemeStylesheet::Sheet> ThemeStylesheet::read(std::string themeFolder, int gtkVersion, bool dark) {
    co_return co_await readFile(stylesheetPath(themeFolder, gtkVersion, dark));
}

void ThemeStylesheet::writePlain(const Sheet& sheet, const std::string& folder, const std::string& fileName) {
    FileIO::makeDirs(folder);
    std::unique_ptr<ResourceBundle> bundle;
    std::map<std::string, std::string> moved;
    std::size_t used = 0;
    for (const auto& a : sheet.assets) {
        if (a.resource.empty()) {
            moved[a.url] = fileUrl(a.file);
            continue;
        }
        // The bundle is opened only when a resource asset needs it; an error opening it is not
        // caught here, unlike in Reader.
        if (!bundle && !sheet.bundle.empty()) bundle = std::make_unique<ResourceBundle>(sheet.bundle);
        // A picture the bundle lacks keeps its address (GTK reports it as
        // it would for the theme itself).
        if (!bundle || !bundle->has(a.resource)) continue;
        const std::string rel = "resources" + a.resource;
        const std::string target = folder + "/" + rel;
        // A picture already extracted is reused, not rewritten; new ones share one assetCap
        // budget, and each read is limited to what is left.
        if (!FileIO::exists(target)) {
            const std::string bytes = bundle->read(a.resource, assetCap - std::min(used, assetCap));
            used += bytes.size();
            FileIO::makeDirs(FileIO::parent(target));
            FileIO::writeUnflushedSync(target, bytes);
        }
        // The address becomes relative, "resources" plus the resource path, and so resolves
        // against the folder the CSS is written to.
        moved[a.url] = rel;
    }
    const std::string css = replaceUrls(sheet.css, [&](const std::string& v) -> std::optional<std::string> {
        auto it = moved.find(v);
        if (it == moved.end()) return std::nullopt;
        return it->second;
    });
    FileIO::writeUnflushedSync(folder + "/" + fileName, css);
}

} // namespace torvia
