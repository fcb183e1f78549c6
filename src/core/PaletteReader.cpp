// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "core/PaletteReader.hpp"

#include "core/Text.hpp"
#include "core/ThemeManager.hpp"

#include <stdexcept>

namespace torvia {

namespace {

using text::startsWith;
using text::trim;

// The line from character n up to but not including its last one, trimmed.
std::string valueAt(const std::string& line, size_t n) {
    // n must fall before the last character, and the empty check comes first because line.size() -
    // 1 would wrap on an empty line. For example, "@define-color theme_fg_color #fff;" with n 28
    // drops the final ';', and trimming the rest gives "#fff".
    if (line.empty() || n > line.size() - 1) throw std::out_of_range("line too short for a value: " + line);
    return trim(line.substr(n, line.size() - 1 - n));
}

Color readValue(const std::string& line, size_t n) {
    const std::string v = valueAt(line, n);
    // Only the word white is answered here; every other value goes to parseColor, which may raise.
    if (v == "white") return 0xFFFFFFFF;
    return ThemeManager::parseColor(v);
}

} // namespace

// Empty pieces are kept: "a\n\nb" gives "a", "", "b", "a\n" gives "a", "", and an empty text gives
// one empty line.
std::vector<std::string> PaletteReader::splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (true) {
        size_t f = text.find('\n', pos);
        if (f == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, f - pos));
        pos = f + 1;
    }
    return lines;
}

std::vector<std::string> PaletteReader::fileLines(const std::string& text) {
    auto lines = splitLines(text);
    // Only the one empty line that a final break leaves is dropped: "a\n\n" still gives "a", "".
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    // A single "\r" is stripped, so CRLF files read like LF ones.
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return lines;
}

std::vector<std::string> PaletteReader::resourceImports(const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    // A stylesheet longer than ten lines is taken as real CSS rather than as a pointer into a
    // bundle.
    if (lines.size() > 10) return paths;
    for (const auto& raw : lines) {
        // The prefix is tested on the untrimmed line, so an indented import is not matched.
        if (!startsWith(raw, "@import url(")) continue;
        const std::string t = trim(raw);
        const size_t open = t.find('(');
        const size_t close = t.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::string target;
        for (char ch : t.substr(open + 1, close - open - 1))
            if (ch != '"') target += ch;
        if (!startsWith(target, "resource:")) continue;
        paths.push_back(target.size() > 11 ? target.substr(11) : std::string());
    }
    return paths;
}

void PaletteReader::readColours(const std::vector<std::string>& lines, ColorMap& colors) {
    // Each flag marks that the previous line opened a selected-row or selected-label block, so the
    // next line is read as that block's colour.
    bool rowFlag = false, labelFlag = false;
    for (const auto& raw : lines) {
        const std::string line = trim(raw);
        // The offsets 28 and 37 are the lengths of the matched prefixes. A bad value on these
        // lines raises out of readColours.
        if (startsWith(line, "@define-color theme_fg_color")) colors.set("fg", readValue(line, 28));
        if (startsWith(line, "@define-color theme_bg_color")) colors.set("bg", readValue(line, 28));
        if (startsWith(line, "@define-color theme_selected_bg_color")) colors.set("sltbg", readValue(line, 37));
        // The first row header sets the flag only when it is not already set, while the hover form
        // always sets it. Either way the header line itself is skipped.
        if (!rowFlag && startsWith(line, "list.navigation-sidebar > row:selected {")) {
            rowFlag = true;
            continue;
        }
        if (startsWith(line, ".navigation-sidebar > row:selected:hover {")) {
            rowFlag = true;
            continue;
        }
        if (!labelFlag && startsWith(line, "list.navigation-sidebar > row:selected label {")) {
            labelFlag = true;
            continue;
        }
        if (startsWith(line, ".navigation-sidebar > row:selected label")) {
            labelFlag = true;
            continue;
        }
        // The value is read from character 17, so "background-color: #3584e4;" gives "#3584e4". A
        // line that fails to parse leaves rowFlag on, so the following line is tried as well.
        if (rowFlag) {
            try {
                colors.set("rowSltBG", readValue(line, 17));
            } catch (const std::exception&) {
                continue;
            }
        }
        if (labelFlag) {
            try {
                // The value is read from character 6, so "color: #ffffff;" gives "#ffffff".
                colors.set("rowSltLabel", readValue(line, 6));
            } catch (const std::exception&) {
                // A failed label line clears rowFlag but keeps labelFlag, so the next line is
                // tried as the label colour again.
                rowFlag = false;
                continue;
            }
        }
        // After a successful read, or on any line with no flag set, both flags drop, so only the
        // line right after a header counts.
        rowFlag = false;
        labelFlag = false;
    }
}

void PaletteReader::completeRowColour(ColorMap& colors, const std::string& stylesheet) {
    // A row colour named in the stylesheet wins, and the derivation only fills the gap.
    if (colors.contains("rowSltBG")) return;
    auto bg = colors.find("bg");
    if (!bg) throw std::runtime_error("No theme_bg_color in " + stylesheet);
    HSLColor h = HSLColor::fromColor(*bg);
    // For example, lightness 0.9 becomes 0.45 and 0.3 becomes 0.6.
    if (h.lightness > 0.4) {
        h.lightness /= 2;
    } else {
        h.lightness *= 2;
        if (h.lightness > 1.0) h.lightness = 0.86;
    }
    colors.set("rowSltBG", h.toColor());
}

} // namespace torvia
