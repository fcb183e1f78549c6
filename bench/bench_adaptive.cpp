// SPDX-License-Identifier: GPL-3.0-or-later
// Adaptive Theming against ImageMagick and sed, measured in the same run,
// each pair in turn (A B A B ...), medians:
//   - the whole run on a 3840x2160 wallpaper, from the wallpaper to the
//     adaptive theme applied (colours, a real theme copied and recoloured,
//     the desktop commands), once with the downscaled copy made first (the
//     wallpaper set in the program) and once without one (the wallpaper set
//     outside the program), against one
//     "convert <picture> -resize 25% -colors 16 -unique-colors txt:-";
//     goal: faster in both;
//   - figures without a goal: the recolouring of five stylesheets of about
//     1 MB each, per style, against one sed pass over the same files, and
//     the downscaled copy of a 3840x2160 and a 7680x4320 JPEG against
//     "convert <picture> -resize 10% -quality 50".
// Each run checks its result: the copy exists, the stylesheets changed, the
// adaptive theme is applied.
// Runs inside a private desktop session (tests/harness/in-desktop-session.sh).
//   bench-adaptive [--quick]
#include "InTurn.hpp"
#include "core/AppData.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace torvia;
using bench::median;
namespace fs = std::filesystem;

namespace {

bool quiet(const std::vector<std::string>& argv, std::string* out = nullptr) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gchar* o = nullptr;
    gint status = -1;
    const bool ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &o, nullptr,
                                  &status, nullptr);
    if (out && o) *out = o;
    g_free(o);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

// A theme folder with a Shell stylesheet, Arc when it is there.
std::string someTheme() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/share/themes", ec))
        if (fs::exists(e.path() / "gnome-shell/gnome-shell.css", ec) || fs::exists(e.path() / "gtk-3.0/gtk.css", ec))
            found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    for (const auto& f : found)
        if (fs::path(f).filename() == "Arc") return f;
    return found.empty() ? std::string() : found.front();
}

// Five stylesheets of about 1 MB, from the largest real ones (a made-up one
// when the machine has none).
std::vector<std::string> bigStylesheets(const std::string& dir) {
    std::vector<fs::path> real;
    std::error_code ec;
    for (const char* root : {"/usr/share/themes", "/usr/share/gnome-shell"})
        for (auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
            if (e.is_regular_file(ec) && e.path().extension() == ".css" && e.file_size(ec) > 20000)
                real.push_back(e.path());
    std::sort(real.begin(), real.end());
    std::string seed;
    for (size_t i = 0; i < real.size() && seed.size() < (1u << 20); ++i) {
        try {
            seed += FileIO::readTextSync(real[i].string());
        } catch (const std::exception&) {}
    }
    if (seed.empty())
        for (int i = 0; seed.size() < (1u << 20); ++i)
            seed += ".w" + std::to_string(i) + " { color: #1e90ff; background: rgba(10, 20, 30, 0.5); }\n";
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(dir + "/sheet" + std::to_string(i) + ".css");
        FileIO::writeTextSync(files.back(), seed.substr(0, std::min<size_t>(seed.size(), 1u << 20)));
    }
    return files;
}

struct Row {
    std::string what;
    double torvia, baseline;
    std::string baselineName;
    bool goalMet;
    std::string goal;
};

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int reps = quick ? 1 : 5;
    gchar* tmp = g_dir_make_tmp("torvia-bench-adaptive-XXXXXX", nullptr);
    if (!tmp) return 2;
    const std::string home = tmp;
    g_free(tmp);
    SystemInfo::homeDir = home;
    std::vector<Row> rows;
    bool sane = true;
    std::error_code ec;

    const std::string pic4k = home + "/wall-4k.jpg", pic8k = home + "/wall-8k.jpg";
    for (const auto& [size, path] : {std::pair{"3840x2160", pic4k}, std::pair{"7680x4320", pic8k}})
        if (!quiet({"convert", "-size", size, "gradient:navy-orange", "-attenuate", "0.4", "+noise", "Gaussian",
                    "-quality", "90", path})) {
            std::printf("ImageMagick cannot make the test pictures\n");
            return 2;
        }

    // ---- Downscaled copy ----
    for (const auto& [label, path] :
         {std::pair{"downscale 3840x2160", pic4k}, std::pair{"downscale 7680x4320", pic8k}}) {
        const std::string out = home + "/copy.jpg", im = home + "/im.jpg";
        const auto [t, b] = bench::inTurn(
            reps, [&] { ImageResizer::makeCopy(path, out); },
            [&] {
                quiet({"convert", path, "-resize", "10%", "-quality", "50", im});
            });
        sane = sane && FileIO::exists(out) && FileIO::exists(im);
        rows.push_back({label, median(t), median(b), "convert -resize 10%", true, "none"});
    }

    // ---- Recolouring five stylesheets ----
    const std::string sheets = home + "/sheets";
    FileIO::makeDirs(sheets);
    const std::vector<HSLColor> colours{HSLColor::fromColor(0xFF1E90FF), HSLColor::fromColor(0xFFFFA500)};
    for (const std::string style : {"tint", "subtle", "medium", "strong"}) {
        // Each pass recolours fresh inputs; only the recolouring and the sed
        // pass are timed.
        std::vector<std::string> files;
        std::vector<double> gen, sed;
        for (int i = 0; i < reps; ++i) {
            files = bigStylesheets(sheets);
            const std::string before = FileIO::readTextSync(files[0]);
            gint64 t0 = g_get_monotonic_time();
            runUntilDone(AdaptiveTheming::generate(files, style, colours, {}));
            gen.push_back((g_get_monotonic_time() - t0) / 1000.0);
            if (FileIO::readTextSync(files[0]) == before) {
                std::printf("generate (%s) changed nothing\n", style.c_str());
                sane = false;
            }
            files = bigStylesheets(sheets);
            std::vector<std::string> argv{"sed", "-i", "-e", "s/#\\([0-9A-Fa-f]\\{6\\}\\)/#\\1/g"};
            argv.insert(argv.end(), files.begin(), files.end());
            t0 = g_get_monotonic_time();
            quiet(argv);
            sed.push_back((g_get_monotonic_time() - t0) / 1000.0);
        }
        rows.push_back({"generate 5 x 1 MB, " + style, median(gen), median(sed), "one sed pass", true, "none"});
    }

    // ---- The whole run ----
    const std::string theme = someTheme();
    if (theme.empty()) {
        std::printf("No theme in /usr/share/themes: the whole run is not measured\n");
    } else {
        const std::string name = fs::path(theme).filename().string();
        const std::string base = home + "/.themes/" + name;
        FileIO::makeDirs(home + "/.themes");
        quiet({"cp", "-r", "-L", "--", theme, base});
        AppData::DataFile = nlohmann::ordered_json::object();
        quiet({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", "file://" + pic4k});
        auto applied = [&] {
            std::string theme;
            quiet({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}, &theme);
            if (theme.find(name + "-Adaptive") != std::string::npos) return true;
            std::printf("The whole run did not apply %s-Adaptive (gtk-theme is %s)\n", name.c_str(), theme.c_str());
            return false;
        };
        auto reset = [&] { quiet({"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", name}); };
        auto convert = [&] { quiet({"convert", pic4k, "-resize", "25%", "-colors", "16", "-unique-colors", "txt:-"}); };
        for (const bool copy : {true, false}) {
            std::vector<double> ours, theirs;
            for (int i = 0; i < reps; ++i) {
                reset();
                // Without a copy the colours come from the wallpaper itself.
                fs::remove(ImageResizer::copyPath(home), ec);
                fs::remove(ImageResizer::sourcePath(home), ec);
                ours.push_back(bench::timedMs([&] {
                    ThemeDt::gtkThemePath = base;
                    if (copy) runUntilDone(ImageResizer::reduceImageSizeAndQuality(pic4k, home));
                    runUntilDone(AdaptiveTheming::genColours("tint"));
                }));
                // The old copy's removal goes on after the run: untimed, and
                // over before the other side runs.
                runUntilDone(AdaptiveTheming::oldCopiesRemoved());
                sane = applied() && sane;
                theirs.push_back(bench::timedMs(convert));
            }
            const double t = median(ours), b = median(theirs);
            rows.push_back({std::string("whole run on 3840x2160, ") + (copy ? "copy made" : "no copy"), t, b,
                            "convert -resize 25% -colors 16", t < b, "faster"});
        }
    }

    std::printf("\n%-34s %11s %11s  %-32s %7s  %s\n", "measure", "torvia ms", "other ms", "other", "ratio", "goal");
    bool goals = true;
    for (const auto& r : rows) {
        std::printf("%-34s %11.1f %11.1f  %-32s %6.2fx  %s %s\n", r.what.c_str(), r.torvia, r.baseline,
                    r.baselineName.c_str(), r.torvia / std::max(r.baseline, 0.001), r.goal.c_str(),
                    r.goal == "none" ? ""
                    : r.goalMet      ? "(met)"
                                     : "(missed)");
        goals = goals && r.goalMet;
    }
    fs::remove_all(home, ec);
    if (!sane) {
        std::printf("sanity check failed\n");
        return 1;
    }
    // The quick run in the test suite reports; only a full run fails on a
    // missed goal (a loaded test machine says little about speed).
    std::printf(goals ? "all goals met\n" : "goals missed\n");
    return goals || quick ? 0 : 1;
}
