// SPDX-License-Identifier: GPL-3.0-or-later
// The theme appliers and readers: the only code that changes or reads the
// desktop's look.
#include "core/Text.hpp"
#include "core/ThemeDt.hpp"

#include "core/GnomeCmd.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeCommands.hpp"
#include "core/ThemeManager.hpp"
#include "core/ThemeStylesheet.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/ExternalJson.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "platform/Worker.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace torvia {

std::string ThemeDt::gtkThemePath = "default";
std::optional<std::string> ThemeDt::appliedGTK3;
std::optional<std::string> ThemeDt::appliedGTK4;
std::optional<std::string> ThemeDt::appliedSHELL;
std::string ThemeDt::appliedIcon;
std::optional<std::string> ThemeDt::currentWallpaper;
bool ThemeDt::themeFolderFound = false;
bool ThemeDt::iconFolderFound = false;

namespace {

// "default" stands for Adwaita.
std::string desktopName(const std::string& name) { return name == "default" ? "Adwaita" : name; }

std::string withoutFinalBreak(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void printFailure(const char* what, const std::exception& e) { reportFailure(std::string(what) + " failed", e); }

// Whether an import the reader could not follow leaves a copy that cannot
// load on its own: GTK's own resources are there in every GTK program.
bool breaksTheCopy(const std::string& target) { return target.rfind("resource:///org/gtk/", 0) != 0; }

// A stylesheet whose text lives in the theme's bundle, written into the new
// copy as plain CSS with the pictures it names.
struct PackedCopy {
    ThemeStylesheet::Sheet light;
    std::optional<ThemeStylesheet::Sheet> dark;
};

void writePackedCopy(PackedCopy sheets, std::string staging) {
    ThemeStylesheet::writePlain(sheets.light, staging, "gtk.css");
    if (sheets.dark) ThemeStylesheet::writePlain(*sheets.dark, staging, "gtk-dark.css");
}

// Replaces "<home>/.config/gtk-4.0" with a copy of the theme's "gtk-4.0"
// folder plus "theme-info.json". A theme whose stylesheet imports its
// bundle is copied as the plain CSS GTK reads from it, with the pictures it
// names, so the copy loads without the theme. The copy is made beside the
// user's folder and swapped in only when complete. When no copy can be made
// (no "gtk-4.0" folder, an unreadable stylesheet) the previous copy is
// removed as well, so the folder never shows another theme than the one
// recorded. Returns the applied name, or no value for "default".
Task<std::optional<std::string>> replaceGtk4Folder(std::string themeFolder, std::string homeDir) {
    const std::string config = homeDir + "/.config";
    const std::string target = config + "/gtk-4.0";
    if (themeFolder == "default") {
        FileIO::removeTree(target);
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    const std::string staging = config + "/.gtk-4.0.torvia-new";
    const std::string previous = config + "/.gtk-4.0.torvia-old";
    try {
        const std::string source = themeFolder + "/gtk-4.0";
        if (!FileIO::isDir(source)) throw std::runtime_error("The theme " + themeFolder + " has no gtk-4.0 folder");
        // Copy what a link points to, never the link itself: the record
        // below is written into the copy and must not land in the theme.
        std::error_code ec;
        std::string realSource = std::filesystem::canonical(source, ec).string();
        if (ec) throw std::runtime_error("Cannot read " + source + ": " + ec.message());

        std::optional<PackedCopy> packed;
        if (FileIO::exists(source + "/gtk.css")) {
            ThemeStylesheet::Sheet light = co_await ThemeStylesheet::read(themeFolder, 4, false);
            for (const std::string& missing : light.missing)
                if (breaksTheCopy(missing))
                    throw std::runtime_error("Cannot read " + missing + " that " + light.path + " imports");
            if (light.packed) {
                PackedCopy sheets{std::move(light), std::nullopt};
                if (FileIO::exists(source + "/gtk-dark.css"))
                    sheets.dark = co_await ThemeStylesheet::read(themeFolder, 4, true);
                for (const ThemeStylesheet::Sheet* sheet : {&sheets.light, sheets.dark ? &*sheets.dark : nullptr})
                    for (const std::string& missing : sheet ? sheet->missing : std::vector<std::string>{})
                        if (breaksTheCopy(missing))
                            throw std::runtime_error("Cannot read " + missing + " that " + sheet->path + " imports");
                packed = std::move(sheets);
            }
        }

        FileIO::makeDirs(config);
        FileIO::removeTree(staging);
        if (packed) co_await Worker::run(&writePackedCopy, std::move(*packed), staging);
        else TreeCopy::printLeftOut("GTK 4 copy", co_await TreeCopy::copy(realSource, staging));
        const std::string name = text::lastSegment(themeFolder);
        nlohmann::json record = nlohmann::json::object();
        record["THEME_NAME"] = name;
        co_await FileIO::writeText(staging + "/theme-info.json", record.dump());

        FileIO::removeTree(previous);
        const bool hadFolder = FileIO::exists(target) || std::filesystem::is_symlink(target, ec);
        if (hadFolder) FileIO::rename(target, previous);
        FileIO::rename(staging, target);
        FileIO::removeTree(previous);
        co_return name;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        FileIO::removeTree(staging);
        FileIO::removeTree(target);
    } catch (const std::exception& e) {
        printFailure("Removing the previous GTK 4 copy", e);
    }
    std::rethrow_exception(failure);
}

Task<void> applyIcon(std::string name) {
    try {
        co_await GnomeCmd::runner().run(GnomeCmd::setIconTheme(name));
    } catch (const std::exception& e) {
        printFailure("setIcon", e);
    }
}

// Scrubs a secret's bytes before the memory is given back.
void scrub(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

} // namespace

// ---- Appliers ----

Task<void> ThemeDt::setGTK3(std::string name) {
    try {
        const std::string applied = desktopName(name);
        co_await GnomeCmd::runner().run(GnomeCmd::setGtkTheme(applied));
        appliedGTK3 = applied;
        co_await setTheme(true, false);
    } catch (const std::exception& e) {
        printFailure("setGTK3", e);
    }
}

Task<void> ThemeDt::setShell(std::string name) {
    try {
        const std::string applied = desktopName(name);
        co_await GnomeCmd::runner().run(GnomeCmd::writeShellTheme(applied));
        appliedSHELL = applied;
    } catch (const std::exception& e) {
        printFailure("setShell", e);
    }
}

Task<void> ThemeDt::setGTK4(std::string themeFolder) {
    try {
        std::optional<std::string> name = co_await replaceGtk4Folder(themeFolder, SystemInfo::homeDir);
        if (name) appliedGTK4 = *name;
    } catch (const std::exception& e) {
        printFailure("setGTK4", e);
        // No copy is in place: the GTK 4 row must not name a theme.
        appliedGTK4.reset();
    }
}

// Runs for the adaptive engine with its own inputs; like a background worker
// it leaves the process-wide names alone, only the files take effect.
Task<void> ThemeDt::setGTK4Isolate(std::string themeFolder, std::string homeDir) {
    try {
        (void)co_await replaceGtk4Folder(themeFolder, homeDir);
    } catch (const std::exception& e) {
        printFailure("setGTK4Isolate", e);
    }
}

void ThemeDt::setIcon(std::string name) { spawn(applyIcon(std::move(name)), "setIcon"); }

Task<void> ThemeDt::setWallpaper(std::string imagePath) {
    if (!FileIO::exists(imagePath)) co_return;
    currentWallpaper = imagePath;
    const std::string home = SystemInfo::homeDir;
    const std::string small = ImageResizer::copyPath(home);
    if (FileIO::exists(small)) co_await FileIO::remove(small);
    // The downscaled copy is made on its own worker; nobody waits for it.
    spawn(ImageResizer::reduceImageSizeAndQuality(imagePath, home), "downscaled wallpaper");

    co_await GnomeCmd::runner().run(GnomeCmd::setPictureUri(imagePath));
    try {
        co_await GnomeCmd::runner().run(GnomeCmd::setPictureUriDark(imagePath));
    } catch (const std::exception& e) {
        printFailure("Setting the dark wallpaper", e);
    }
}

Task<void> ThemeDt::applyFlatpakTheme(std::string themeFolder, std::string password) {
    CommandOptions options;
    options.input = password + "\n";
    options.masked = {password};
    scrub(password);
    std::exception_ptr failure;
    try {
        const CommandRunner sudo(options);
        // Adwaita ("default") is built into GTK and a bare name names no
        // folder: the sandboxes are given a folder only when there is one.
        if (!themeFolder.empty() && themeFolder[0] == '/') co_await sudo.run(themecmd::flatpakFilesystem(themeFolder));
        co_await sudo.run(themecmd::flatpakGtkTheme(desktopName(text::lastSegment(themeFolder))));
    } catch (...) {
        failure = std::current_exception();
    }
    scrub(*options.input);
    for (auto& m : options.masked) scrub(m);
    if (failure) std::rethrow_exception(failure);
}

// ---- Readers ----

std::vector<std::string> ThemeDt::themeRoots() {
    const std::string home = SystemInfo::homeDir;
    return {home + "/.local/share/themes", home + "/.themes", ThemeManager::systemThemesDir};
}

std::string ThemeDt::themeFolderFor(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    for (const std::string& root : themeRoots()) {
        std::string folder = root + "/" + name;
        if (FileIO::isDir(folder)) return folder;
    }
    return {};
}

Task<std::string> ThemeDt::getGTKThemePath() {
    const std::string answer = co_await GnomeCmd::runner().text(GnomeCmd::getGtkTheme());
    const std::string name = GnomeCmd::readName(answer);
    // A name is one folder name; anything else is returned as it is.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) co_return name;
    const std::string folder = themeFolderFor(name);
    if (!folder.empty()) co_return folder;
    co_return name;
}

Task<void> ThemeDt::getGTK4ThemeName() {
    try {
        const std::string dir = SystemInfo::homeDir + "/.config/gtk-4.0";
        if (!FileIO::isDir(dir)) FileIO::makeDirs(dir);
        const std::string file = dir + "/theme-info.json";
        if (!FileIO::exists(file)) co_return;
        const std::string text = co_await FileIO::readText(file);
        const nlohmann::json record = ExternalJson::parseObject(text, "theme-info.json");
        auto it = record.find("THEME_NAME");
        if (it == record.end()) {
            appliedGTK4.reset();
        } else {
            if (!it->is_string()) throw std::runtime_error("THEME_NAME is not a text");
            appliedGTK4 = it->get<std::string>();
        }
    } catch (const std::exception& e) {
        printFailure("Reading the GTK 4 theme", e);
        appliedGTK4 = "Not Set";
    }
}

Task<std::string> ThemeDt::getShellThemeName() {
    const std::string answer = co_await GnomeCmd::runner().text(GnomeCmd::readShellTheme());
    co_return GnomeCmd::readName(answer);
}

Task<std::string> ThemeDt::getIconThemeName() {
    const std::string answer = co_await GnomeCmd::runner().text(GnomeCmd::getIconTheme());
    co_return GnomeCmd::readName(answer);
}

Task<std::vector<std::string>> ThemeDt::listResFile(std::string bundle) {
    const CommandResult result = co_await CommandRunner().run(themecmd::gresourceList(bundle));
    // gresource exits with 0 also when it cannot read the file; it then
    // prints nothing but its complaint.
    if (result.out.empty() && !result.err.empty())
        throw CommandError(withoutFinalBreak(result.err), result.exitStatus, result.out, result.err);
    const std::string out = withoutFinalBreak(result.out);
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= out.size() && !out.empty()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        paths.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    co_return paths;
}

// ---- Wallpaper addresses ----

std::string ThemeDt::wallpaperUri(const std::string& imagePath) { return GnomeCmd::fileUri(imagePath); }

std::string ThemeDt::wallpaperPathFromUri(const std::string& answer) { return GnomeCmd::readPath(answer); }

} // namespace torvia
