// SPDX-License-Identifier: GPL-3.0-or-later
// The app palette: read from the applied GTK 3 theme's stylesheet, derived
// into the full set of keys, or the fixed grey fallback; and the app theme
// built from it.
#include "core/ThemeDt.hpp"

#include "core/CacheFolder.hpp"
#include "core/PaletteReader.hpp"
#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "core/ThemeCommands.hpp"
#include "core/ThemeManager.hpp"
#include "core/ThemeStylesheet.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include "core/Easing.hpp"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace torvia {

ColorMap ThemeDt::startPalette() {
    ColorMap m;
    m.set("bg", 0xFF353535);
    m.set("altbg", 0xFF595757);
    m.set("fg", 0xFFFFFFFF);
    m.set("altfg", 0xFFDCDCDC);
    m.set("sltbg", 0xFF565656);
    m.set("rowSltBG", 0xFF727272);
    m.set("rowSltLabel", 0xFFE3EEFF);
    return m;
}

namespace {

// Largest resource bundle handed to gresource.
constexpr std::size_t kBundleCap = 64u << 20;

bool under(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

std::string realPath(const std::string& path) {
    std::error_code ec;
    std::string real = std::filesystem::canonical(path, ec).string();
    return ec ? std::string() : real;
}

// Where the CSS extracted from a stylesheet folder's bundle is kept: beside
// the stylesheet when the folder lies in the home folder (a theme in
// ~/.themes), else in the cache under the home folder, so that the program
// never writes into a system theme. Empty without a home folder.
std::string themeCssPath(const std::string& folder) {
    const std::string home = SystemInfo::homeDir;
    if (home.empty()) return {};
    const std::string realFolder = realPath(folder);
    const std::string realHome = realPath(home);
    if (!realFolder.empty() && under(realFolder, realHome)) return folder + "/theme.css";
    const std::string key = realFolder.empty() ? folder : realFolder;
    return CacheFolder::in(home) + "/themecss" + (key.empty() || key[0] != '/' ? "/" : "") + key + "/theme.css";
}

} // namespace

ColorMap ThemeDt::themeColors = startPalette();
AppThemeData ThemeDt::themeData;
unsigned ThemeDt::d = 300;
int ThemeDt::boldText = 400;

double ThemeDt::c(double t) { return easeOutCubic(t); }

HSLColor ThemeDt::changeLight(HSLColor color, double factor, bool light) {
    if (light) {
        color.lightness *= factor;
        if (color.lightness > 1.0) color.lightness = 0.8;
    } else {
        color.lightness /= factor;
    }
    return color;
}

Task<void> ThemeDt::setTheme(bool dark, bool respectSystem) {
    bool failed = false;
    bool found = false;
    try {
        if (respectSystem) gtkThemePath = co_await getGTKThemePath();
        found = co_await searchTheme(dark);
        if (found) generateTheme();
    } catch (...) {
        failed = true;
    }
    if (failed || !found) initiateFallbackTheme();
}

Task<bool> ThemeDt::searchTheme(bool dark) {
    const std::string dir = gtkThemePath + "/gtk-3.0/";
    const std::string base = dark ? "gtk-dark.css" : "gtk.css";
    std::string file;
    if (FileIO::exists(dir + base + "-new")) file = dir + base + "-new";
    else if (FileIO::exists(dir + base)) file = dir + base;
    if (file.empty()) co_return false;
    themeColors = co_await extractColors(file);
    co_return true;
}

namespace {
// Runs "gresource extract" quietly; a non-zero exit is no failure.
Task<CommandResult> runGresource(std::string bundle, std::string resourcePath) {
    CommandOptions opts;
    opts.raiseOnFailure = false;
    opts.echo = false;
    opts.timeoutMs = 20000;
    const CommandRunner runner(opts);
    co_return co_await runner.run(themecmd::gresourceExtract(bundle, resourcePath));
}
} // namespace

Task<std::string> ThemeDt::extractResToFile(std::string bundle, std::string resourcePath) {
    // Only a regular file of a sensible size is handed over: gresource
    // would block on a FIFO and read a device without end.
    FileIO::requireRegularFile(bundle, kBundleCap);
    CommandResult r = co_await runGresource(bundle, resourcePath);
    co_return r.out;
}

Task<ColorMap> ThemeDt::extractColors(std::string stylesheet) {
    ColorMap colors;
    std::string failure;
    try {
        const std::string folder = FileIO::parent(stylesheet);
        const std::string themeCss = themeCssPath(folder);
        std::vector<std::string> lines;
        std::string readError;
        ThemeStylesheet::Sheet sheet;
        try {
            sheet = co_await ThemeStylesheet::readFile(stylesheet);
        } catch (const std::exception& e) {
            readError = e.what();
        }
        for (const std::string& target : sheet.missing)
            if (readError.empty() && text::startsWith(target, "resource:"))
                readError = "Cannot extract " + target + " from the resource bundle of " + folder;
        if (!readError.empty()) {
            // A stub of a bundle that cannot be read now: the text extracted
            // from it last time, when there is one.
            const std::string first = FileIO::readTextSync(stylesheet);
            if (PaletteReader::resourceImports(PaletteReader::fileLines(first)).empty()) throw FileError(readError);
            std::cout << readError << "\n"
                      << "Please run the failed command and restart the app to apply the GTK Theme to the application."
                      << std::endl;
            const std::string beside = folder + "/theme.css";
            const std::string last = !themeCss.empty() && FileIO::exists(themeCss) ? themeCss : beside;
            lines = PaletteReader::fileLines(co_await FileIO::readText(last));
        } else {
            if (sheet.packed) {
                // The extracted text is kept for a later start whose bundle
                // cannot be read; it is read even when it cannot be kept.
                std::string keepError;
                try {
                    if (themeCss.empty()) throw FileError("no home folder to keep it in");
                    FileIO::makeDirs(FileIO::parent(themeCss));
                    co_await FileIO::writeText(themeCss, sheet.css);
                } catch (const std::exception& e) {
                    keepError = e.what();
                }
                if (!keepError.empty()) reportFailure("Cannot write " + themeCss, keepError);
            }
            lines = PaletteReader::splitLines(sheet.css);
        }
        PaletteReader::readColours(lines, colors);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) reportFailure("Cannot read the colours of " + stylesheet, failure);

    PaletteReader::completeRowColour(colors, stylesheet);
    co_return colors;
}

void ThemeDt::generateTheme() {
    for (const char* key : {"bg", "fg", "sltbg"})
        if (!themeColors.contains(key)) throw std::runtime_error(std::string("The palette has no \"") + key + "\"");
    const HSLColor bg = HSLColor::fromColor(themeColors.at("bg"));
    const HSLColor fg = HSLColor::fromColor(themeColors.at("fg"));
    const HSLColor sltbg = HSLColor::fromColor(themeColors.at("sltbg"));
    const HSLColor rowSltBG = HSLColor::fromColor(themeColors.find("rowSltBG").value_or(0xFF727272));
    const HSLColor rowSltLabel = HSLColor::fromColor(themeColors.find("rowSltLabel").value_or(0xFFE3EEFF));

    HSLColor altbg, sltfg;
    const HSLColor altfg = changeLight(rowSltLabel, 1.2);
    if (bg.lightness > 0.5) {
        altbg = changeLight(bg, 1.1);
        sltfg = changeLight(fg, 1.1);
    } else {
        altbg = changeLight(bg, 1.4);
        sltfg = changeLight(rowSltLabel, 1.3, false);
    }

    ColorMap m;
    m.set("bg", bg.toColor());
    m.set("fg", fg.toColor());
    m.set("altfg", altfg.toColor());
    m.set("altbg", altbg.toColor());
    m.set("sltbg", sltbg.toColor());
    m.set("sltfg", sltfg.toColor());
    m.set("rowSltBG", rowSltBG.toColor());
    m.set("rowSltLabel", rowSltLabel.toColor());
    themeColors = m;
    setAppTheme();
}

void ThemeDt::initiateFallbackTheme() {
    std::cout << "Fallback theme initiated - Adwaita colours" << std::endl;
    ColorMap m;
    m.set("bg", 0xFF353535);
    m.set("fg", 0xFFFFFFFF);
    m.set("sltbg", 0xFF565656);
    m.set("rowSltBG", 0xFF757474);
    m.set("rowSltLabel", 0xFFE3EEFF);
    themeColors = m;
    generateTheme();
}

void ThemeDt::setAppTheme() {
    AppThemeData next;
    next.colors = themeColors;
    if (auto bg = themeColors.find("bg")) next.dark = HSLColor::fromColor(*bg).lightness <= 0.5;
    next.textScale = 1.0;
    next.boldWeight = boldText;
    next.serial = themeData.serial + 1;
    themeData = next;
}

} // namespace torvia
