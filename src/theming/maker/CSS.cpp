// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "theming/maker/CSS.hpp"

#include "core/Text.hpp"
#include "platform/FileIO.hpp"

#include <glib.h>

#include <algorithm>

namespace torvia {

namespace {

std::string without(std::string s, const std::string& chars) {
    s.erase(std::remove_if(s.begin(), s.end(), [&](char c) { return chars.find(c) != std::string::npos; }), s.end());
    return s;
}

std::string withoutAll(const std::string& s, const std::string& what) {
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t f = s.find(what, pos);
        if (f == std::string::npos) break;
        out.append(s, pos, f - pos);
        pos = f + what.size();
    }
    out.append(s, pos, std::string::npos);
    return out;
}

// Parts of the comment's words, split at each single space: two spaces in a
// row make an empty part of their own.
size_t wordParts(const std::string& comment) {
    const std::string words = text::trim(without(comment, "/*\n"));
    return size_t(std::count(words.begin(), words.end(), ' ')) + 1;
}

std::string lower(const std::string& s) {
    gchar* l = g_utf8_strdown(s.c_str(), gssize(s.size()));
    std::string out = l ? l : s;
    g_free(l);
    return out;
}

} // namespace

CSS::CSS(std::string path) : cssFile(std::move(path)) {
    themeName = FileIO::baseName(FileIO::parent(FileIO::parent(cssFile)));
}

void CSS::getNamedParts() {
    namedParts.clear();
    spans_.clear();
    const std::string& t = cssContents;
    // A comment at the very first character names no section.
    size_t pos = 1;
    while (pos < t.size()) {
        const size_t open = t.find("/*", pos);
        if (open == std::string::npos) break;
        const size_t close = t.find("*/", open);
        if (close == std::string::npos) break;
        pos = close;
        const std::string comment = t.substr(open, close - open);
        if (wordParts(comment) > 4) continue;
        namedParts.push_back(text::trim(withoutAll(comment, "/*")));

        // The body starts on the line after the comment and ends where the
        // next comment starts, less the line break before that comment. A
        // comment that follows on the comment's own line leaves the body
        // empty, placed just before that next comment; so does one that
        // opens inside this comment's "*/" ("*/*"), as the scan finds it
        // there too: the bodies of two sections never overlap.
        const size_t after = close + 2;
        const size_t lineBreak = t.find('\n', after);
        const size_t begin = lineBreak == std::string::npos ? t.size() : lineBreak + 1;
        const size_t nextOnLine = t.find("/*", close + 1);
        Span s;
        if (nextOnLine != std::string::npos && nextOnLine < begin) {
            s = {nextOnLine, nextOnLine};
        } else {
            const size_t next = t.find("/*", begin);
            size_t end = next == std::string::npos ? t.size() : next;
            if (next != std::string::npos && end > begin && t[end - 1] == '\n') --end;
            s = {begin, end};
        }
        spans_.push_back(s);
    }
}

const CSS::Span& CSS::span(int i) const {
    if (i < 0 || size_t(i) >= spans_.size())
        throw std::out_of_range("There is no section " + std::to_string(i) + " in " + cssFile);
    return spans_[size_t(i)];
}

std::string CSS::fetchNamedPortion(int i) const {
    const Span& s = span(i);
    return cssContents.substr(s.begin, s.end - s.begin);
}

int CSS::getNamedIndex(const std::string& name) const {
    const std::string wanted = lower(name);
    for (size_t k = 0; k < namedParts.size(); ++k)
        if (lower(namedParts[k]) == wanted) return int(k);
    return -1;
}

void CSS::replaceNamedPortion(int i, const CSS& other, std::optional<int> otherIndex) {
    const Span target = span(i);
    const int j = otherIndex ? *otherIndex : other.getNamedIndex(namedParts[size_t(i)]);
    std::string body = other.fetchNamedPortion(j);
    if (target.begin == target.end && !body.empty()) {
        // An empty body has no line of its own yet: the copy gets one.
        if (target.begin > 0 && cssContents[target.begin - 1] != '\n') body.insert(body.begin(), '\n');
        if (target.begin < cssContents.size() && body.back() != '\n') body.push_back('\n');
    }
    cssContents.replace(target.begin, target.end - target.begin, body);
    const long delta = long(body.size()) - long(target.end - target.begin);
    spans_[size_t(i)].end = target.begin + body.size();
    for (size_t k = size_t(i) + 1; k < spans_.size(); ++k) {
        spans_[k].begin = size_t(long(spans_[k].begin) + delta);
        spans_[k].end = size_t(long(spans_[k].end) + delta);
    }
    editedIndices.push_back(i);
}

std::string CSS::cleanName(const std::string& name) { return text::trim(without(name, "*\n/\\")); }

} // namespace torvia
