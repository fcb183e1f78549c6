// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/packs/PThemes.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "ui/PageLinks.hpp"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace torvia {

namespace {

bool isLink(const std::string& path) {
    std::error_code ec;
    // Using the error_code form, a path that cannot be examined counts as not a link instead of
    // raising.
    return std::filesystem::is_symlink(std::filesystem::path(path), ec);
}

Task<void> runDetached(std::vector<std::string> argv, CommandOptions options) {
    // The command's result is discarded; the task only waits for the run to end.
    CommandRunner runner(std::move(options));
    (void)co_await runner.run(std::move(argv));
}

} // namespace

PackMap PThemes::themeMap;
unsigned PThemes::specialPackPauseMs = 3000;

void PThemes::startDetached(std::vector<std::string> argv, CommandOptions options, std::string label) {
    spawn(runDetached(std::move(argv), std::move(options)), std::move(label));
}

// For example, number 7 gives "<home>/KX/UID7".
std::string PThemes::packFolder(int number) { return SystemInfo::homeDir + "/KX/UID" + std::to_string(number); }

Task<std::optional<nlohmann::json>> PThemes::readDescriptor(std::string folder) {
    std::string plain = folder + "/tv.json";
    std::string ciphered = folder + "/tv.ruo";
    // When both files exist, "tv.json" wins and "tv.ruo" is not read.
    if (FileIO::exists(plain)) {
        std::string text = co_await FileIO::readText(plain);
        co_return parseDescriptor(text, "tv.json");
    }
    if (FileIO::exists(ciphered)) {
        std::string text = co_await FileIO::readText(ciphered);
        co_return decodeDescriptor(text);
    }
    co_return std::nullopt;
}

Task<void> PThemes::populatePThemes() {
    std::string kx = SystemInfo::homeDir + "/KX";
    std::vector<DirEntry> entries;
    try {
        entries = FileIO::list(kx); // a missing "KX" fails the scan
    } catch (...) {
        // The registry is emptied before rethrowing, so no packs from an unlistable folder remain
        // shown.
        themeMap.clear();
        throw;
    }
    PackMap found;
    for (const DirEntry& entry : entries) {
        // Plain files and symlinked folders are skipped without a message.
        if (!entry.isDir || isLink(entry.path)) continue;
        std::optional<int> number = packNumber(entry.name);
        if (!number) {
            std::cout << "Skipping " << entry.path << ": not a theme-pack folder (UID followed by a number)"
                      << std::endl;
            continue;
        }
        // Only numbers above 5 become packs; lower ones are skipped without a message.
        if (*number <= 5) continue;
        std::optional<nlohmann::json> descriptor;
        std::string failure;
        try {
            descriptor = co_await readDescriptor(entry.path);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // A read, decipher or parse failure skips only this folder. A folder holding neither file
        // gives nullopt and is skipped silently.
        if (!failure.empty()) {
            reportFailure("Skipping theme pack " + entry.path, failure);
            continue;
        }
        // The insertion order of the ordered map keeps the packs in the order the listing returned
        // them.
        if (descriptor) found[*number] = std::move(*descriptor);
    }
    // The registry is replaced only here, after the whole scan has ended.
    themeMap = std::move(found);
}

Task<void> PThemes::quietWeatherScript(std::string packFolder) {
    std::string script = packFolder + "/conky/weather.sh";
    // The script under "conky" is preferred, then the one at the top of the pack folder.
    if (!FileIO::exists(script)) script = packFolder + "/weather.sh";
    if (!FileIO::exists(script)) co_return;
    std::string text = co_await FileIO::readText(script);
    std::optional<std::string> quiet = quietWget(text);
    // When nothing needs to change, the file is not rewritten.
    if (!quiet) co_return;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The permissions are read before the write. If they cannot be read, ec stays set and no
    // restore is attempted.
    fs::perms perms = fs::status(fs::path(script), ec).permissions();
    co_await FileIO::writeText(script, *quiet);
    // The write replaces the file; keep it runnable as it was.
    if (!ec) {
        fs::permissions(fs::path(script), perms, ec);
        if (ec) throw FileError("Cannot restore the permissions of " + script + ": " + ec.message());
    }
}

int PThemes::numberAt(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= themeMap.size())
        throw std::out_of_range("No theme pack at position " + std::to_string(position));
    // A position counts in the map's order, not by pack number. With packs 6, 8 and 9 stored,
    // numberAt(1) is 8.
    return (themeMap.begin() + position)->first;
}

const nlohmann::json& PThemes::descriptorAt(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= themeMap.size())
        throw std::out_of_range("No theme pack at position " + std::to_string(position));
    return (themeMap.begin() + position)->second;
}

namespace {

Task<void> mergeGtk4(std::string from, std::string to, TreeCopyOptions options) {
    // The entries the tree copy left out are printed under "Theme pack".
    TreeCopy::printLeftOut("Theme pack", co_await TreeCopy::copy(std::move(from), std::move(to), std::move(options)));
}

} // namespace

std::optional<PThemes::SpecialPack> PThemes::specialPack(int number, const std::string& home) {
    auto pack = [&home](const std::string& picture, const std::string& theme) {
        // The paths are built from home: the picture lies inside the pack folder, and the copy
        // goes from the theme's "gtk-4.0" folder into "<home>/.config/gtk-4.0".
        return SpecialPack{home + picture, home + "/.themes/" + theme + "/gtk-4.0", home + "/.config/gtk-4.0"};
    };
    switch (number) {
    case 6: return pack("/KX/UID6/w1.jpg", "Larchmoss-GTK-KX");
    case 7: return pack("/KX/UID7/wallpaper/w1.png", "Tidewell-Dark");
    case 8: return pack("/KX/UID8/wallpaper/w1.png", "Larchmoss-Mac");
    default: return std::nullopt;
    }
}

Task<void> PThemes::applyPack(int number, nlohmann::json descriptor) {
    std::string folder = packFolder(number);

    // The weather script comes first, so a failure reading or writing it stops the apply before
    // any command starts.
    co_await quietWeatherScript(folder);

    auto apply = descriptor.find("apply");
    // Only a non-empty string "apply" runs; any other value just prints a message.
    if (apply != descriptor.end() && apply->is_string() && !apply->get<std::string>().empty()) {
        CommandOptions options;
        options.raiseOnFailure = false;
        options.workingDir = folder;
        // The command is started through bash in the pack folder and not awaited, and with
        // raiseOnFailure off its failure does not raise here.
        pageLinks().startCommand({"bash", "-c", apply->get<std::string>()}, std::move(options),
                                 "Theme-pack " + std::to_string(number) + " command");
    } else {
        std::cout << "Theme pack " << number << " has no apply command" << std::endl;
    }

    std::optional<SpecialPack> special = specialPack(number, SystemInfo::homeDir);
    if (!special) co_return;
    // The wallpaper is started, not awaited. The pause counts from its start, and applyPack
    // returns once the merge has been started, without waiting for it to finish.
    spawn(pageLinks().setWallpaper(special->picture), "Setting the wallpaper of theme pack " + std::to_string(number));
    co_await sleepMs(specialPackPauseMs);
    TreeCopyOptions merge;
    merge.merge = true;
    spawn(mergeGtk4(special->copyFrom, special->copyTo, merge),
          "Copying the GTK 4 theme of theme pack " + std::to_string(number));
}

} // namespace torvia
