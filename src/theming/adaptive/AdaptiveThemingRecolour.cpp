// SPDX-License-Identifier: GPL-3.0-or-later
// The recolouring of Adaptive Theming: one colour by a style, the colour
// literals of a stylesheet line by line, and whole files on a worker.
#include "theming/adaptive/AdaptiveTheming.hpp"

#include "core/ThemeStylesheet.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace torvia {

HSLColor AdaptiveTheming::modColor(HSLColor colour, const std::string& style, const std::vector<HSLColor>& colours,
                                   const AdaptiveAdjustments& adj) {
    if (colours.empty()) return colour;
    double L = colour.lightness, S = colour.saturation, H = colour.hue;
    const bool light = L > 0.5;
    // A one-colour wallpaper gives one reference for light and dark colours.
    const HSLColor& R = light && colours.size() > 1 ? colours[1] : colours[0];
    if (style == "tint") {
        H = R.hue;
    } else if (style == "subtle") {
        H = (H + R.hue) / 2;
    } else if (style == "medium") {
        double n;
        if (light) n = L > R.lightness ? L / 2 + R.lightness : L + (L - R.lightness) / 2;
        else n = L >= R.lightness ? (L + R.lightness) / 2 : L / 2 + R.lightness / 4;
        if (n <= 1) L = n;
    } else if (style == "strong") {
        L = (L + R.lightness) / 2;
    }
    if (adj.hueOverride) H = *adj.hueOverride;
    if (adj.lightnessFactor) {
        L *= *adj.lightnessFactor;
        if (L > 1) L = 0.9;
    }
    if (adj.saturationFactor) {
        S *= *adj.saturationFactor;
        if (S > 1) S = 0.87;
    }
    return HSLColor{colour.alpha, H, S, L};
}

namespace {

struct Recolourer {
    const std::string& style;
    const std::vector<HSLColor>& colours;
    const AdaptiveAdjustments& adj;

    Color apply(Color c) const {
        return AdaptiveTheming::modColor(HSLColor::fromColor(c), style, colours, adj).toColor();
    }
};

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

std::vector<std::string> splitAt(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + sep.size())
        out.push_back(s.substr(start, p - start));
    out.push_back(s.substr(start));
    return out;
}

std::string joinWith(const std::vector<std::string>& pieces, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) out += (i ? sep : "") + pieces[i];
    return out;
}

void replaceEvery(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
}

// One channel of an "rgb(" or "rgba(" literal: a whole number taken to its
// lowest 8 bits, or a number with a fraction (Yaru's Shell theme writes
// "rgba(0.8, 0.8, 0.8, 1)") rounded and kept within 0 to 255.
unsigned channelByte(const std::string& part, const std::string& literal) {
    const std::string t = trim(part);
    long long whole = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), whole);
    if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) return static_cast<unsigned>(whole) & 0xFF;
    double v = 0;
    auto [dend, dec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || dec != std::errc() || dend != t.data() + t.size() || !std::isfinite(v))
        throw std::runtime_error("Unreadable colour \"" + literal + ")\"");
    return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 255L));
}

// "rgb(" or "rgba(" literals of a line.
std::string functional(const std::string& line, const std::string& opener, bool withAlpha, const Recolourer& rc) {
    if (line.find(opener) == std::string::npos) return line;
    std::vector<std::string> pieces = splitAt(line, opener);
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string& piece = pieces[i];
        const std::string t = trim(piece);
        const auto close = t.find(')');
        if (close == std::string::npos) throw std::runtime_error("Unreadable colour \"" + opener + t + "\"");
        const std::string inside = t.substr(0, close);
        const std::vector<std::string> parts = splitAt(inside, ",");
        if (parts.size() < (withAlpha ? 4u : 3u))
            throw std::runtime_error("Unreadable colour \"" + opener + inside + ")\"");
        const Color c = 0xFF000000u | (channelByte(parts[0], opener + inside) << 16) |
                        (channelByte(parts[1], opener + inside) << 8) | channelByte(parts[2], opener + inside);
        const Color n = rc.apply(c);
        std::string now =
            std::to_string((n >> 16) & 0xFF) + ", " + std::to_string((n >> 8) & 0xFF) + ", " + std::to_string(n & 0xFF);
        if (withAlpha) now += " ," + parts[3];
        replaceEvery(piece, inside, now);
    }
    return joinWith(pieces, opener);
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Six-digit "#" codes of a line; any unreadable "#" piece keeps them all.
std::string hexCodes(const std::string& line, const Recolourer& rc) {
    if (line.find('#') == std::string::npos) return line;
    std::vector<std::string> pieces = splitAt(line, "#");
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string& piece = pieces[i];
        const std::string t = trim(piece);
        if (t.empty()) continue;
        if (t.size() < 6) return line;
        const std::string digits = t.substr(0, 6);
        for (char ch : digits)
            if (!isHex(ch)) return line;
        unsigned v = 0;
        std::from_chars(digits.data(), digits.data() + 6, v, 16);
        const Color n = rc.apply(0xFF000000u | v);
        char now[7];
        std::snprintf(now, sizeof now, "%06X", n & 0xFFFFFFu);
        replaceEvery(piece, digits, now);
    }
    return joinWith(pieces, "#");
}

} // namespace

std::string AdaptiveTheming::recolourText(const std::string& text, const std::string& style,
                                          const std::vector<HSLColor>& colours, const AdaptiveAdjustments& adj) {
    const Recolourer rc{style, colours, adj};
    std::vector<std::string> lines = splitAt(text, "\n");
    // A final line break ends the last line; it starts no empty one.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool keepNext = false;
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The window buttons keep their colours: the line after a selector
        // naming them is left as it is.
        const bool keep = keepNext;
        keepNext = line.find("titlebutton") != std::string::npos || line.find("windowcontrols") != std::string::npos;
        if (!keep) {
            line = functional(line, "rgb(", false, rc);
            line = functional(line, "rgba(", true, rc);
            line = hexCodes(line, rc);
        }
        out += line;
        out += '\n';
    }
    return out;
}

namespace {

struct GenerateJob {
    std::vector<std::string> paths;
    std::string style;
    std::vector<HSLColor> colours;
    AdaptiveAdjustments adjustments;
};

std::vector<std::string> generateFiles(GenerateJob job) {
    std::vector<std::string> changed;
    // Two names of one file (a stylesheet linked to another) recolour it
    // once.
    std::set<std::string> done;
    for (const auto& path : job.paths) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) continue;
        // A file reached through a link is rewritten where it really lives,
        // so the link stays a link.
        std::string real = fs::canonical(path, ec).string();
        if (ec || real.empty()) real = path;
        if (!done.insert(real).second) continue;
        const std::string text = FileIO::readTextSync(real);
        std::string recoloured;
        try {
            recoloured = AdaptiveTheming::recolourText(text, job.style, job.colours, job.adjustments);
        } catch (const std::runtime_error& e) {
            // One literal it cannot read leaves this file as it is; the
            // other files are recoloured all the same.
            std::cout << "Adaptive Theming: " << real << " left as it is: " << e.what() << std::endl;
            continue;
        }
        FileIO::writeTextSync(real, recoloured);
        if (recoloured != text) changed.push_back(path);
    }
    return changed;
}

void unpackFolder(std::string themeFolder) {
    for (const char* part : {"/gtk-3.0/", "/gtk-4.0/"})
        for (const char* name : {"gtk.css", "gtk-dark.css"}) {
            const std::string path = themeFolder + part + name;
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) continue;
            const ThemeStylesheet::Sheet sheet = ThemeStylesheet::readFileSync(path);
            if (!sheet.packed) continue;
            // A link is replaced by a file of the copy's own.
            if (fs::is_symlink(path, ec)) fs::remove(path, ec);
            ThemeStylesheet::writePlain(sheet, themeFolder + part, name);
        }
}

} // namespace

Task<std::vector<std::string>> AdaptiveTheming::generate(std::vector<std::string> paths, std::string style,
                                                         std::vector<HSLColor> colours,
                                                         AdaptiveAdjustments adjustments) {
    GenerateJob job{std::move(paths), std::move(style), std::move(colours), adjustments};
    co_return co_await Worker::run(&generateFiles, std::move(job));
}

Task<void> AdaptiveTheming::unpackStylesheets(std::string themeFolder) {
    co_await Worker::run(&unpackFolder, std::move(themeFolder));
}

std::string AdaptiveTheming::nothingRecolouredText(const std::string& themeName) {
    return "Adaptive Theming found no colours to change in the GTK stylesheets of " + themeName +
           ": GTK apps keep the theme's own colours.";
}

} // namespace torvia
