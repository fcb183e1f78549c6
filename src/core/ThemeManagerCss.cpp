// SPDX-License-Identifier: GPL-3.0-or-later
// CSS colour literals: parsing, listing and rewriting, on text only (the
// files are read and written in ThemeManagerCssFiles.cpp). The scanner and
// the rewriter walk the text once by hand; stylesheets run to hundreds of
// kilobytes and a regular expression over the whole text is far too slow.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "core/Text.hpp"
#include "core/ThemeManager.hpp"

#include <glib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

namespace torvia {

namespace {

constexpr bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character isHexDigit accepts, and relies on ASCII order (digits, then upper case, then
// lower case): 'C' and 'c' both give 12.
constexpr unsigned hexValue(char c) {
    return c <= '9' ? unsigned(c - '0') : c <= 'F' ? unsigned(c - 'A' + 10) : unsigned(c - 'a' + 10);
}

using text::isSpace;
using text::trim;

// A hexadecimal number with an optional sign, at most 64 bits.
std::uint64_t readHexNumber(const std::string& digits) {
    size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    // A bare sign, no digits or more than 16 digits raise; 16 digits fill exactly 64 bits, so the
    // shifts below never drop a set bit. A minus sign wraps modulo 2^64, so "-1" gives all bits
    // set.
    if (i == digits.size() || digits.size() - i > 16)
        throw ThemeManager::FormatError("Invalid radix-16 number: " + digits);
    std::uint64_t v = 0;
    for (; i < digits.size(); ++i) {
        if (!isHexDigit(digits[i])) throw ThemeManager::FormatError("Invalid radix-16 number: " + digits);
        v = (v << 4) | hexValue(digits[i]);
    }
    return negative ? std::uint64_t(0) - v : v;
}

// A decimal integer with an optional sign; its lowest 8 bits.
unsigned readByte(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) throw ThemeManager::FormatError("Invalid number: " + text);
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') throw ThemeManager::FormatError("Invalid number: " + text);
        // Refusing values above 2^62 before the next digit keeps v * 10 + 9 below 2^64, so long
        // digit strings raise instead of wrapping.
        if (v > (std::uint64_t(1) << 62)) throw ThemeManager::FormatError("Invalid number: " + text);
        v = v * 10 + unsigned(text[i] - '0');
    }
    if (negative) v = std::uint64_t(0) - v;
    // Out-of-range values wrap rather than clamp: "300" gives 44 and "-1" gives 255.
    return unsigned(v & 0xFF);
}

// A decimal number (as CSS alpha values are written); the integer part of
// its product with 255, lowest 8 bits.
unsigned readAlphaByte(const std::string& text) {
    if (text.empty()) throw ThemeManager::FormatError("Invalid double: " + text);
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Whatever the user's locale, CSS writes a decimal point.
    double a = g_ascii_strtod(begin, &end);
    // g_ascii_strtod also reads hexadecimal floats such as "0x1p3" and infinities; the letter test
    // and isfinite refuse them, and any unread tail refuses the text.
    if (end != begin + text.size() || !std::isfinite(a) || text.find_first_of("xXpP") != std::string::npos)
        throw ThemeManager::FormatError("Invalid double: " + text);
    // Truncated, not rounded: "0.5" gives 127.5, then 127; "1" gives 255; "1.5" gives 382, whose
    // lowest byte is 126.
    double scaled = std::trunc(a * 255.0);
    // The bound keeps the value inside int64_t, so the conversion below is defined; a negative
    // value wraps, "-0.5" ending as 129.
    if (std::fabs(scaled) > 9.0e18) throw ThemeManager::FormatError("Invalid double: " + text);
    return unsigned(std::uint64_t(std::int64_t(scaled)) & 0xFF);
}

// Deletes every non-overlapping match, left to right, building the result once; the pattern must
// not be empty, because each match has to move pos forward.
void removeAll(std::string& s, const std::string& what) {
    size_t pos = 0;
    std::string out;
    out.reserve(s.size());
    while (true) {
        size_t f = s.find(what, pos);
        if (f == std::string::npos) {
            out.append(s, pos, std::string::npos);
            break;
        }
        out.append(s, pos, f - pos);
        pos = f + what.size();
    }
    s.swap(out);
}

// A channel written "rgb(" style: decimal without leading zeros, 0..255.
// Returns the end of the digits, or npos when there is none such.
size_t readChannel(const std::string& t, size_t i, unsigned& value) {
    size_t j = i;
    unsigned v = 0;
    // At most four digits are read, enough to tell a fourth digit from the end of the number
    // without walking a long run.
    while (j < t.size() && t[j] >= '0' && t[j] <= '9' && j - i < 4) {
        v = v * 10 + unsigned(t[j] - '0');
        ++j;
    }
    if (j == i || j - i > 3 || v > 255) return std::string::npos;
    // "0" is accepted but "07" and "00" are not; j > i here, so t[i] is a digit. At "255, 0" the
    // value is 255 and the result is i + 3.
    if (t[i] == '0' && j - i > 1) return std::string::npos;
    value = v;
    return j;
}

bool followedBy(const std::string& t, size_t i, const char* s, size_t n) {
    return t.size() - i >= n && t.compare(i, n, s) == 0;
}

} // namespace

Color ThemeManager::parseColor(const std::string& text) {
    if (!text.empty() && text[0] == '#') {
        const std::string digits = text.substr(1);
        if (digits.size() == 3 && isHexDigit(digits[0]) && isHexDigit(digits[1]) && isHexDigit(digits[2])) {
            Color c = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                unsigned v = hexValue(digits[size_t(k)]);
                // Each digit is doubled into a byte and shifted into red, green, then blue: "#abc"
                // gives 0xFFAABBCC.
                c |= Color((v << 4) | v) << (16 - 8 * k);
            }
            return c;
        }
        // Other lengths go through readHexNumber and get 0xFF000000 added, wrapped to 32 bits:
        // "#336699" gives 0xFF336699, "#1234" gives 0xFF001234, and "#" alone raises.
        return Color((readHexNumber(digits) + 0xFF000000u) & 0xFFFFFFFFu);
    }
    // The wrappers and every ")" are dropped wherever they occur, then the rest is split at each
    // comma and trimmed: "rgba(0, 0, 0, 0.5)" yields four parts and 0x7F000000. A trailing comma
    // leaves an empty part, which readByte or readAlphaByte refuses.
    std::string rest = text;
    removeAll(rest, "rgba(");
    removeAll(rest, "rgb(");
    removeAll(rest, ")");
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        size_t f = rest.find(',', pos);
        parts.push_back(trim(rest.substr(pos, f == std::string::npos ? std::string::npos : f - pos)));
        if (f == std::string::npos) break;
        pos = f + 1;
    }
    // Either wrapper name takes three or four parts, so "rgb(1, 2, 3, 1)" parses with alpha 255.
    if (parts.size() != 3 && parts.size() != 4) throw FormatError("Invalid color format: " + text);
    const unsigned r = readByte(parts[0]);
    const unsigned g = readByte(parts[1]);
    const unsigned b = readByte(parts[2]);
    const unsigned a = parts.size() == 4 ? readAlphaByte(parts[3]) : 255u;
    return (Color(a) << 24) | (Color(r) << 16) | (Color(g) << 8) | Color(b);
}

std::vector<ThemeManager::ColorLiteral> ThemeManager::scanColors(const std::string& t) {
    std::vector<ColorLiteral> found;
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        const char ch = t[i];
        if (ch == '#') {
            // At most six hex digits are counted: six give a seven-character literal even when
            // more follow ("#12345678" yields "#123456"), three to five give four characters
            // ("#abcd" yields "#abc"), and fewer give nothing.
            size_t j = i + 1;
            while (j < n && j - i <= 6 && isHexDigit(t[j])) ++j;
            const size_t digits = j - i - 1;
            if (digits >= 6) {
                found.push_back({i, 7});
                i += 7;
                continue;
            }
            if (digits >= 3) {
                found.push_back({i, 4});
                i += 4;
                continue;
            }
            ++i;
        } else if (ch == 'r') {
            size_t open = 0;
            if (followedBy(t, i, "rgb(", 4)) open = i + 4;
            else if (followedBy(t, i, "rgba(", 5)) open = i + 5;
            if (open) {
                // Whatever lies before the next ")" is taken, valid or not, and parseColors sorts
                // it out; with no ")" left, the "r" is skipped like any letter.
                size_t close = t.find(')', open);
                if (close != std::string::npos) {
                    found.push_back({i, close + 1 - i});
                    i = close + 1;
                    continue;
                }
            }
            ++i;
        } else {
            ++i;
        }
    }
    return found;
}

std::vector<Color> ThemeManager::parseColors(const std::string& text) {
    std::vector<Color> colors;
    // Catching std::exception keeps one bad literal, such as "rgb(var)", from losing the others.
    for (const auto& lit : scanColors(text)) {
        const std::string literal = text.substr(lit.offset, lit.length);
        try {
            colors.push_back(parseColor(literal));
        } catch (const std::exception& e) {
            std::cout << "Skipped colour literal \"" << literal << "\": " << e.what() << std::endl;
        }
    }
    return colors;
}

std::string ThemeManager::replaceColors(const std::string& t, const std::vector<std::pair<Color, Color>>& edits) {
    std::unordered_map<Color, Color> map;
    map.reserve(edits.size() * 2);
    // Alpha is masked off on both sides, so old colours that differ only in alpha share one key,
    // and emplace keeps the first pair for it.
    for (const auto& [from, to] : edits) map.emplace(from & 0xFFFFFFu, to & 0xFFFFFFu);
    if (map.empty()) return t;

    std::string out;
    out.reserve(t.size() + t.size() / 32);
    const size_t n = t.size();
    // flushed is the end of the input already copied to out; unchanged stretches are copied only
    // when a replacement is written, or at the end.
    size_t i = 0, flushed = 0;
    char buf[48];
    while (i < n) {
        const char ch = t[i];
        if (ch == 'r') {
            size_t p = 0;
            if (followedBy(t, i, "rgb(", 4)) p = i + 4;
            else if (followedBy(t, i, "rgba(", 5)) p = i + 5;
            unsigned r = 0, g = 0, b = 0;
            size_t e = std::string::npos;
            // Only the exact form "R, G, B" matches, each channel 0..255 without leading zeros and
            // each comma followed by one space; "rgb(255,0,0)" is left alone.
            if (p && (e = readChannel(t, p, r)) != std::string::npos && followedBy(t, e, ", ", 2) &&
                (e = readChannel(t, e + 2, g)) != std::string::npos && followedBy(t, e, ", ", 2) &&
                (e = readChannel(t, e + 2, b)) != std::string::npos &&
                // the whole blue number, not the start of a longer one
                !(e < n && ((t[e] >= '0' && t[e] <= '9') || t[e] == '.'))) {
                auto it = map.find((Color(r) << 16) | (Color(g) << 8) | Color(b));
                if (it != map.end()) {
                    // Copying up to p keeps the "rgb(" or "rgba(" prefix, and resuming at e leaves
                    // the alpha and ")" for later copying. With 0x102030 mapped to white,
                    // "rgba(16, 32, 48, 0.5)" becomes "rgba(255, 255, 255, 0.5)".
                    out.append(t, flushed, p - flushed);
                    int len = std::snprintf(buf, sizeof buf, "%u, %u, %u", (it->second >> 16) & 0xFF,
                                            (it->second >> 8) & 0xFF, it->second & 0xFF);
                    out.append(buf, size_t(len));
                    i = flushed = e;
                    continue;
                }
            }
            ++i;
            continue;
        }
        // Six-digit colours are sought in every run of hex digits, with or without a "#" before
        // it.
        if (!isHexDigit(ch)) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && j - i < 6 && isHexDigit(t[j])) ++j;
        // A run shorter than six digits is skipped whole, since no six-digit run can start inside
        // it.
        if (j - i < 6) {
            i = j;
            continue;
        } // t[j] is no hex digit
        bool lower = false, upper = false;
        Color v = 0;
        for (size_t k = i; k < i + 6; ++k) {
            const char c = t[k];
            if (c >= 'a' && c <= 'f') lower = true;
            else if (c >= 'A' && c <= 'F') upper = true;
            v = (v << 4) | hexValue(c);
        }
        // Mixed-case digits are left unchanged. The replacement is upper case when the old digits
        // held an upper-case letter, else lower case, so "FF8800" stays upper case.
        if (!(lower && upper)) {
            auto it = map.find(v);
            if (it != map.end()) {
                out.append(t, flushed, i - flushed);
                std::snprintf(buf, sizeof buf, upper ? "%06X" : "%06x", unsigned(it->second));
                out.append(buf, 6);
                i = flushed = i + 6;
                continue;
            }
        }
        // When nothing matches, the scan moves on by one digit, so every six-digit window of a
        // longer run is tried: "12345678" tests 123456, 234567 and 345678.
        ++i;
    }
    out.append(t, flushed, std::string::npos);
    return out;
}

std::vector<Color> ThemeManager::removeColorsWithDifferentOpacity(const std::vector<Color>& colors) {
    std::vector<Color> out;
    std::unordered_set<Color> seen;
    for (Color c : colors)
        if (seen.insert(c).second) out.push_back(c);
    return out;
}

} // namespace torvia
