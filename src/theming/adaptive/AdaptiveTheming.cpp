// SPDX-License-Identifier: GPL-3.0-or-later
// A run of Adaptive Theming: the wallpaper colours, the baked copy and its
// application to the desktop. The recolouring itself is in
// AdaptiveThemingRecolour.cpp.
#include "theming/adaptive/AdaptiveTheming.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/ImageResizer.hpp"
#include "core/Notifications.hpp"
#include "core/SettingsKeys.hpp"
#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "platform/Worker.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <utility>

namespace fs = std::filesystem;

namespace torvia {

std::vector<Color> AdaptiveTheming::cList;
std::vector<std::string> AdaptiveTheming::customP;

namespace {

bool runGoing = false;
// The newest request that waits for the run going now; older ones give way.
std::uint64_t newestWaiting = 0;

// The requests waiting for the run going now to end.
std::vector<CallbackAwaiter<bool>::Completion>& endWaiters() {
    static std::vector<CallbackAwaiter<bool>::Completion> waiters;
    return waiters;
}

// Completes at the next idle moment after the run going now has ended.
CallbackAwaiter<bool> runEnded() {
    return CallbackAwaiter<bool>([](CallbackAwaiter<bool>::Completion done) { endWaiters().push_back(done); });
}

// Marks a run as going for its lifetime.
struct RunMark {
    RunMark() {
        runGoing = true;
        AdaptiveTheming::runningChanged.emit();
    }
    ~RunMark() {
        runGoing = false;
        AdaptiveTheming::runningChanged.emit();
        auto waiting = std::exchange(endWaiters(), {});
        if (!waiting.empty())
            invokeOnMainLoop([waiting] {
                for (const auto& done : waiting) done(true);
            });
    }
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;
};

// The leading pixel count of a histogram line (0 when it has none).
double leadingCount(const std::string& line) {
    const auto b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return 0;
    double v = 0;
    auto [p, ec] = std::from_chars(line.data() + b, line.data() + line.size(), v);
    return ec == std::errc() ? v : 0;
}

std::vector<std::string> outputLines(const std::string& out) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!text::trim(line).empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The histogram of a picture reduced to two colours, from the named
// ImageMagick program. The wallpaper itself (no downscaled copy of it yet)
// is read at a reduced size: a JPEG decoded at a fraction of its size, any
// picture then sampled down to at most 384 pixels a side, as large as the
// copy of a 4K wallpaper.
struct Histogram {
    CommandResult result{-1, {}, {}};
    // False when the program is not there: it could not be started, or a
    // wrapper in its place said so (the shell's "command not found", 127).
    bool found = true;
};
Task<Histogram> histogram(std::string program, std::string picture, bool reduce) {
    CommandOptions options;
    options.raiseOnFailure = false;
    std::vector<std::string> argv{program};
    if (reduce) argv.insert(argv.end(), {"-define", "jpeg:size=384x384", picture, "-sample", "384x384>"});
    else argv.push_back(picture);
    argv.insert(argv.end(), {"-format", "%c", "-colorspace", "SRGB", "-colors", "2", "histogram:info:-"});
    Histogram h;
    try {
        h.result = co_await CommandRunner(options).run(argv);
        h.found = h.result.exitStatus != 127;
    } catch (const CommandError& e) {
        // Without a time limit, a run that raises although failures do not
        // is one that could not be started (ImageMagick 6 has no "magick").
        if (e.exitStatus == -1) h.found = false;
        else reportFailure("Reading the wallpaper's colours", e);
    } catch (const std::exception& e) {
        reportFailure("Reading the wallpaper's colours", e);
    }
    co_return h;
}

// The picture whose colours are read: the downscaled copy of the wallpaper
// when it was made from the wallpaper as it is now, else the wallpaper
// itself. Only an existing regular file by its absolute path is handed to
// ImageMagick, so a setting can never turn into an option or a coder prefix
// ("-", "msl:").
struct Picture {
    // cppcheck-suppress unusedStructMember ; read through the optional that pictureToRead returns
    std::string path;
    bool isCopy = false;
};
Task<std::optional<Picture>> pictureToRead(std::string wallpaper) {
    std::string picture = co_await ImageResizer::pictureFor(wallpaper, SystemInfo::homeDir);
    std::error_code ec;
    if (picture.empty() || picture[0] != '/' || !fs::is_regular_file(picture, ec)) {
        std::cout << "Adaptive Theming: no wallpaper file to read (" << picture << ")" << std::endl;
        co_return std::nullopt;
    }
    co_return Picture{picture, picture == ImageResizer::copyPath(SystemInfo::homeDir)};
}

// The commands of the GTK 3 and Shell appliers, without recording names or
// rebuilding the palette (the app keeps its own colours during a run).
Task<void> applyNameOnly(std::string name) {
    try {
        co_await GnomeCmd::runner().run(GnomeCmd::setGtkTheme(name));
    } catch (const std::exception& e) {
        reportFailure("setGTK3 failed", e);
    }
    try {
        co_await GnomeCmd::runner().run(GnomeCmd::writeShellTheme(name));
    } catch (const std::exception& e) {
        reportFailure("setShell failed", e);
    }
}

// The new copy is made in a hidden folder beside the old one, which stays
// whole until the new copy is complete. Only folders named after a copy
// ("<x>-Adaptive") directly inside the user's theme folder are ever removed.
void checkCopyFolder(const std::string& copy, const std::string& userThemes) {
    if (!text::endsWith(copy, AdaptiveTheming::suffix) || FileIO::parent(copy) != userThemes)
        throw std::runtime_error("Refusing to replace " + copy);
}

std::string hiddenBeside(const std::string& copy, const std::string& ending) {
    return FileIO::parent(copy) + "/." + FileIO::baseName(copy) + ending;
}

// Where a replaced copy waits for its removal: ".<copy>.old-<time>".
constexpr const char* asideEnding = ".old";

void removeIfThere(const std::string& path) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) FileIO::removeTree(path);
}

// Removes what an earlier run left where the new copy is made: a part
// copy, and old copies put aside whose removal never ended (the program
// closed meanwhile). No removal of this process is going on now.
void freshCopyFolder(std::string copy, std::string userThemes) {
    checkCopyFolder(copy, userThemes);
    removeIfThere(hiddenBeside(copy, ".part"));
    const std::string aside = "." + FileIO::baseName(copy) + asideEnding;
    if (FileIO::isDir(userThemes))
        for (const DirEntry& e : FileIO::list(userThemes))
            if (e.name.compare(0, aside.size(), aside) == 0) removeIfThere(e.path);
    FileIO::makeDirs(userThemes);
}

// A failed copy leaves nothing behind.
void dropPartCopy(std::string copy, std::string userThemes) {
    checkCopyFolder(copy, userThemes);
    removeIfThere(hiddenBeside(copy, ".part"));
}

// The complete new copy takes the old one's place; the old one is put
// aside under a name of its own, returned for its removal ("" when there
// was none).
std::string putCopyInPlace(std::string copy, std::string userThemes) {
    checkCopyFolder(copy, userThemes);
    const std::string aside = hiddenBeside(copy, asideEnding + ("-" + std::to_string(g_get_real_time())));
    removeIfThere(aside);
    std::error_code ec;
    const bool had = fs::exists(fs::symlink_status(copy, ec));
    if (had) FileIO::rename(copy, aside);
    FileIO::rename(hiddenBeside(copy, ".part"), copy);
    return had ? aside : std::string();
}

// UI thread only: the old copies being removed, and who waits for them.
unsigned removalsGoing = 0;
std::vector<CallbackAwaiter<bool>::Completion>& removalWaiters() {
    static std::vector<CallbackAwaiter<bool>::Completion> waiters;
    return waiters;
}

// Removes an old copy put aside; the caller counted it in removalsGoing.
// Its files are many small ones, and the run does not wait for them.
Task<void> removeAside(std::string aside) {
    try {
        co_await Worker::run([](std::string a) { removeIfThere(a); }, aside);
    } catch (const std::exception& e) {
        std::cout << "Adaptive Theming: " << e.what() << std::endl;
    }
    if (--removalsGoing > 0) co_return;
    auto waiting = std::exchange(removalWaiters(), {});
    for (const auto& done : waiting) invokeOnMainLoop([done] { done(true); });
}

} // namespace

bool AdaptiveTheming::running() { return runGoing; }

Task<void> AdaptiveTheming::oldCopiesRemoved() {
    if (removalsGoing == 0) co_return;
    (void)co_await CallbackAwaiter<bool>(
        [](CallbackAwaiter<bool>::Completion done) { removalWaiters().push_back(done); });
}

bool AdaptiveTheming::recolourable(const std::string& path, const std::string& homeDir) {
    if (!text::endsWith(path, ".css")) return false;
    // Where the file really is, links and ".." resolved.
    const std::string real = FileIO::canonical(path);
    if (!text::endsWith(real, ".css")) return false;
    for (const std::string& root : {homeDir + "/.themes/", homeDir + "/.local/share/themes/"}) {
        const std::string base = FileIO::canonical(root.substr(0, root.size() - 1)) + "/";
        if (real.size() > base.size() && real.compare(0, base.size(), base) == 0) return true;
    }
    return false;
}
sigc::signal<void()> AdaptiveTheming::runningChanged;

std::string AdaptiveTheming::baseFolder(const std::string& folder) {
    if (!text::endsWith(folder, suffix)) return folder;
    std::string base = folder.substr(0, folder.size() - std::string(suffix).size());
    // A copy lives in the user's folder; its base is the folder GTK finds
    // under the base's name when it is not beside the copy.
    if (!FileIO::isDir(base)) {
        std::string found = ThemeDt::themeFolderFor(text::lastSegment(base));
        if (!found.empty()) return found;
    }
    return base;
}

std::string AdaptiveTheming::copyFolderFor(const std::string& base, const std::string& homeDir) {
    return homeDir + "/.themes/" + text::lastSegment(base) + suffix;
}

std::vector<std::string> AdaptiveTheming::stylesheets(const std::string& folder) {
    return {folder + "/gtk-3.0/gtk.css", folder + "/gtk-3.0/gtk-dark.css", folder + "/gnome-shell/gnome-shell.css",
            folder + "/gtk-4.0/gtk.css", folder + "/gtk-4.0/gtk-dark.css"};
}

std::vector<std::string> AdaptiveTheming::orderHistogram(std::vector<std::string> lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        const double ca = leadingCount(a), cb = leadingCount(b);
        if (ca != cb) return ca > cb;
        return a > b;
    });
    return lines;
}

Color AdaptiveTheming::histogramColour(const std::string& line) {
    const auto hash = line.find('#');
    const auto blank = hash == std::string::npos ? std::string::npos : line.find(' ', hash);
    if (blank == std::string::npos) throw std::runtime_error("No colour code in the histogram line \"" + line + "\"");
    const std::string code = line.substr(hash + 1, blank - hash - 1);
    if (code.empty() || !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isxdigit(c); }))
        throw std::runtime_error("Unreadable colour code in the histogram line \"" + line + "\"");
    auto channel = [&](size_t i, size_t digits) {
        unsigned v = 0;
        std::from_chars(code.data() + i * digits, code.data() + (i + 1) * digits, v, 16);
        // 16-bit channels (ImageMagick 6 on 16-bit pictures) are scaled to 8.
        return digits == 4 ? (v * 255 + 32767) / 65535 : v;
    };
    size_t digits;
    switch (code.size()) {
    case 6:
    case 8: digits = 2; break; // RGB, RGBA (alpha dropped)
    case 12:
    case 16: digits = 4; break; // the same with 16 bits a channel
    default: throw std::runtime_error("Unreadable colour code in the histogram line \"" + line + "\"");
    }
    return 0xFF000000u | (channel(0, digits) << 16) | (channel(1, digits) << 8) | channel(2, digits);
}

std::string AdaptiveTheming::undecodableText(const std::string& picture) {
    return "Adaptive Colours cannot read the wallpaper " + picture + ": ImageMagick could not decode it.";
}

Task<std::vector<HSLColor>> AdaptiveTheming::colorGenerator() {
    cList.clear();
    const std::string wallpaper = co_await ImageResizer::wallpaperFile();
    const std::optional<Picture> picture = co_await pictureToRead(wallpaper);
    if (!picture) {
        const std::string message = "Adaptive Colours found no wallpaper file to read (" + wallpaper + ").";
        co_await Notifications::send("Info", message);
        co_return std::vector<HSLColor>{};
    }
    const std::string path = picture->path;
    const bool reduce = !picture->isCopy;
    Histogram h = co_await histogram("magick", path, reduce);
    bool found = h.found;
    if (h.result.exitStatus != 0 || text::trim(h.result.out).empty()) {
        h = co_await histogram("convert", path, reduce);
        found = found || h.found;
    }
    const std::vector<std::string> lines = orderHistogram(outputLines(h.result.out));
    if (lines.empty()) {
        // ImageMagick is not there at all, or it ran and could not read the
        // picture (a broken file, or one beyond its limits).
        // (A local: GCC 12 destroys a temporary of a co_await expression twice.)
        const std::string message = found ? undecodableText(path) : std::string(magickMissing);
        co_await Notifications::send("Info", message);
        co_return std::vector<HSLColor>{};
    }
    std::vector<HSLColor> colours;
    for (const auto& line : lines) {
        const Color c = histogramColour(line);
        cList.push_back(c);
        colours.push_back(HSLColor::fromColor(c));
    }
    co_return colours;
}

Task<std::string> AdaptiveTheming::bakeTheme() {
    const std::string home = SystemInfo::homeDir;
    if (text::endsWith(ThemeDt::gtkThemePath, suffix)) {
        // The desktop shows a copy already: back to the base theme while the
        // copy is rebuilt from it.
        ThemeDt::gtkThemePath = baseFolder(ThemeDt::gtkThemePath);
        co_await applyNameOnly(text::lastSegment(ThemeDt::gtkThemePath));
        if (!FileIO::isDir(ThemeDt::gtkThemePath)) {
            std::cout << "FILE NOT FOUND" << std::endl << ThemeDt::gtkThemePath << std::endl;
            throw AdaptiveRefusal("i dunno wat to do bro... sorie");
        }
    }
    const std::string base = ThemeDt::gtkThemePath;
    if (base == "default" || base.empty() || base[0] != '/' || !FileIO::isDir(base))
        throw AdaptiveRefusal("Adaptive Theming recolours an installed theme folder; \"" + base +
                              "\" is none. Choose a theme from your themes first.");
    const std::string copy = copyFolderFor(base, home);
    const std::string userThemes = home + "/.themes";
    co_await oldCopiesRemoved();
    co_await Worker::run(&freshCopyFolder, copy, userThemes);
    std::exception_ptr failure;
    try {
        // Every entry whose name does not begin with ".". Links between
        // the theme's own files stay links inside the copy (a rewrite
        // replaces the link, never its target); links out of it bring the
        // content of system theme folders only, so the copy never holds
        // another theme's files to recolour nor the rest of the disk.
        TreeCopyOptions options;
        options.skipHiddenTop = true;
        TreeCopy::printLeftOut("Adaptive Theming", co_await TreeCopy::copy(base, hiddenBeside(copy, ".part"), options));
        const std::string aside = co_await Worker::run(&putCopyInPlace, copy, userThemes);
        if (!aside.empty()) {
            ++removalsGoing;
            spawn(removeAside(aside), "removing the old adaptive copy");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await Worker::run(&dropPartCopy, copy, userThemes);
        } catch (const std::exception& e) {
            std::cout << "Adaptive Theming: " << e.what() << std::endl;
        }
        std::rethrow_exception(failure);
    }
    ThemeDt::gtkThemePath = copy;
    co_return copy;
}

Task<std::vector<std::string>> AdaptiveTheming::makePaths(std::string themeFolder) {
    std::vector<std::string> paths = stylesheets(themeFolder);
    for (const auto& p : paths)
        if (FileIO::exists(p + "-new")) co_await FileIO::remove(p + "-new");
    co_return paths;
}

Task<void> AdaptiveTheming::genColours(std::string style, AdaptiveAdjustments adjustments) {
    if (runGoing) {
        // Runs once the current run has ended, unless a newer request came
        // meanwhile: that one runs instead (it has the latest wallpaper and
        // choices).
        const std::uint64_t mine = ++newestWaiting;
        std::cout << "Adaptive Theming is running already; this request runs once it ends." << std::endl;
        while (runGoing && mine == newestWaiting) co_await runEnded();
        if (mine != newestWaiting) {
            std::cout << "Adaptive Theming: a newer request replaces this one." << std::endl;
            co_return;
        }
    }
    RunMark mark;
    std::vector<HSLColor> colours = co_await colorGenerator();
    if (colours.empty()) co_return;
    const std::string copy = co_await bakeTheme();
    std::vector<std::string> files = co_await makePaths(copy);
    auto& data = AppData::DataFile;
    if (data.contains(keys::customPaths) && data[keys::customPaths].is_array()) {
        customP.clear();
        for (const auto& p : data[keys::customPaths])
            if (p.is_string()) customP.push_back(p.get<std::string>());
        // Only stylesheets of the user's own themes are rewritten in place.
        for (const auto& p : customP) {
            if (recolourable(p, SystemInfo::homeDir)) files.push_back(p);
            else
                std::cout << "Adaptive Theming: " << p << " is no .css file of your theme folders; left alone."
                          << std::endl;
        }
    }
    // A theme packed in a bundle is recoloured in its unpacked text.
    co_await unpackStylesheets(copy);
    const std::vector<std::string> changed = co_await generate(files, style, colours, adjustments);
    const bool gtkChanged = std::any_of(changed.begin(), changed.end(), [](const std::string& p) {
        return p.find("/gtk-3.0/") != std::string::npos || p.find("/gtk-4.0/") != std::string::npos;
    });
    const std::string name = text::lastSegment(copy);
    if (!gtkChanged) co_await Notifications::send("Info", nothingRecolouredText(name));

    co_await applyNameOnly(name);
    co_await ThemeDt::setGTK4Isolate(copy, SystemInfo::homeDir);

    AppData::DataFile[keys::AUTOTHEMECOLOR] = true;
    co_await AppData::writeDataFile();
}

} // namespace torvia
