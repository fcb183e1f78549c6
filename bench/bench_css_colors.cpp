// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning and rewriting the colours of real stylesheets, against sed doing
// the same replacements on the same files; the two in turn (A B A B ...),
// several runs each, medians. A figure without a goal. Each timed rewrite's
// whole output is checked against bench/recolour_reference.py, a reference
// written apart from the program's scanner.
//   bench-css-colours [--quick]
#include "InTurn.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

using namespace torvia;
using bench::median;
namespace fs = std::filesystem;

namespace {

// One file to rewrite: the label shown in the table, its copy in the work folder, and its size and
// line count taken once at set-up; `lines` is what the sed check compares against.
struct Input {
    std::string label;
    std::string path;
    size_t bytes = 0;
    size_t lines = 0;
};

// Counts newline characters, so a last line without one is not counted; every text checked against
// `lines` is counted the same way.
size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Filled once by setUp() and only read afterwards, so setUp() must run before any rewrite or
// reference check.
std::vector<std::pair<Color, Color>> gEdits;
std::string gSedScript;
std::vector<Input> gInputs;
std::string gWorkDir;

// Binary mode keeps the bytes exactly as they are, so the size and line counts match what sed and
// the reference read.
std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Takes stylesheets over 1000 bytes under both roots and sorts them largest first, so front() is
// the largest and the concatenations start from the biggest files.
std::vector<fs::path> realStylesheets() {
    std::vector<fs::path> all;
    for (const char* root : {"/usr/share/themes", "/usr/share/gnome-shell"}) {
        std::error_code ec;
        if (!fs::exists(root, ec)) continue;
        for (auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
            if (e.is_regular_file() && e.path().extension() == ".css" && e.file_size() > 1000) all.push_back(e.path());
    }
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return fs::file_size(a) > fs::file_size(b); });
    return all;
}

// Uses only the low four bits of v: for v = 0x1E, 14 gives 'e' or 'E'.
char hexDigit(unsigned v, bool upper) { return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[v & 15]; }

// Writes the lowest 24 bits from the last digit back and drops alpha: 0xFF1E90FF gives "1e90ff".
std::string hex6(Color c, bool upper) {
    std::string s(6, '0');
    for (int i = 5; i >= 0; --i) {
        s[size_t(i)] = hexDigit(c, upper);
        c >>= 4;
    }
    return s;
}

// The three channels as decimals: 0xFF1E90FF gives "30, 144, 255".
std::string rgb3(Color c) {
    return std::to_string((c >> 16) & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " + std::to_string(c & 0xFF);
}

// The same four replacements per colour, as sed commands (basic regular
// expressions: "(" is literal there).
std::string sedScript(const std::vector<std::pair<Color, Color>>& edits) {
    std::string s;
    for (auto& [from, to] : edits) {
        s += "s/rgba(" + rgb3(from) + "/rgba(" + rgb3(to) + "/g\n";
        s += "s/rgb(" + rgb3(from) + "/rgb(" + rgb3(to) + "/g\n";
        s += "s/" + hex6(from, false) + "/" + hex6(to, false) + "/g\n";
        s += "s/" + hex6(from, true) + "/" + hex6(to, true) + "/g\n";
    }
    return s;
}

void setUp() {
    gchar* dir = g_dir_make_tmp("torvia-bench-XXXXXX", nullptr);
    gWorkDir = dir;
    g_free(dir);

    auto sheets = realStylesheets();
    if (sheets.empty()) throw std::runtime_error("no stylesheet found under /usr/share/themes");
    const std::string largest = readFile(sheets.front());
    // The label joins the grandparent folder with the file name, so
    // /usr/share/themes/Arc/gtk-3.0/gtk.css becomes "Arc/gtk.css".
    gInputs.push_back({"largest real (" + sheets.front().parent_path().parent_path().filename().string() + "/" +
                           sheets.front().filename().string() + ")",
                       gWorkDir + "/s.css", largest.size(), lineCount(largest)});
    writeFile(gInputs.back().path, largest);

    // Concatenations of real stylesheets, about 512 KB and 1 MB.
    for (auto [label, target] : {std::pair<const char*, size_t>{"concatenated ~512 KB", 512 * 1024},
                                 std::pair<const char*, size_t>{"concatenated ~1 MB", 1024 * 1024}}) {
        std::string text;
        // Cycles through the sheets, wrapping to the first, until the target is reached, so a text
        // can overshoot it by up to one sheet.
        for (size_t i = 0; text.size() < target; i = (i + 1) % sheets.size()) text += readFile(sheets[i]) + "\n";
        const std::string p = gWorkDir + "/c" + std::to_string(target) + ".css";
        writeFile(p, text);
        gInputs.push_back({label, p, text.size(), lineCount(text)});
    }

    // Every distinct colour of the largest sheet goes to the next one.
    std::vector<Color> rgbs;
    // Alpha is forced opaque and duplicates are dropped in first-seen order, so colours that
    // differ only in opacity become one entry.
    for (Color c : ThemeManager::removeColorsWithDifferentOpacity(ThemeManager::parseColors(largest))) {
        Color rgb = c | 0xFF000000u;
        if (std::find(rgbs.begin(), rgbs.end(), rgb) == rgbs.end()) rgbs.push_back(rgb);
    }
    // Each colour maps to the next and the last wraps to the first: for A, B, C the edits are A→B,
    // B→C, C→A; a single colour maps to itself.
    for (size_t i = 0; i < rgbs.size(); ++i) gEdits.emplace_back(rgbs[i], rgbs[(i + 1) % rgbs.size()]);
    gSedScript = gWorkDir + "/replace.sed";
    writeFile(gSedScript, sedScript(gEdits));
}

// Read, list the colours, rewrite, write: what a colour edit does.
std::string torviaRewrite(const Input& in, size_t& colours) {
    std::string text = readFile(in.path);
    // The colour listing is done inside the timed step, since a real colour edit lists them too.
    colours = ThemeManager::parseColors(text).size();
    std::string result = ThemeManager::replaceColors(text, gEdits);
    // The result goes to a side file, so the input stays the same for every round.
    writeFile(in.path + ".out", result);
    return result;
}

std::string sedRewrite(const Input& in) {
    // echo = false keeps the command from being printed among the table's lines.
    const CommandRunner runner(CommandOptions{.echo = false});
    // A failing sed raises.
    CommandResult r = runUntilDone(runner.run({"sed", "-f", gSedScript, in.path}));
    // sed prints to standard output and leaves the input untouched, so each round starts from the
    // same text.
    writeFile(in.path + ".sed", r.out);
    return r.out;
}

// The whole output of a rewrite against the reference's.
bool sameAsReference(const Input& in, const std::string& ours) {
    const std::string map = gWorkDir + "/map.txt", out = in.path + ".ref";
    std::string lines;
    // The reference gets the same rotation as lowercase hex pairs, one per line.
    for (auto& [from, to] : gEdits) lines += hex6(from, false) + " " + hex6(to, false) + "\n";
    writeFile(map, lines);
    const CommandRunner runner(CommandOptions{.echo = false});
    runUntilDone(runner.run({"/usr/bin/python3", BENCH_SOURCE_DIR "/recolour_reference.py", map, in.path, out}));
    // The whole text must match byte for byte.
    return readFile(out) == ours;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // An odd count in the full run makes the median a single middle run.
    const int runs = quick ? 2 : 9;
    setUp();
    std::cout << "Colour map: " << gEdits.size() << " colours rotated; sed script: " << gEdits.size() * 4
              << " replacements\n";
    std::printf("\n%-40s %10s %12s %10s %9s %12s\n", "input", "bytes", "torvia ms", "sed ms", "sed/torvia",
                "torvia ns/B");
    bool ok = true;
    for (const Input& in : gInputs) {
        std::string result, bySed;
        size_t colours = 0;
        const auto [ours, theirs] = bench::inTurn(
            runs, [&] { result = torviaRewrite(in, colours); }, [&] { bySed = sedRewrite(in); },
            [&] {
                // An edit never adds or removes a line.
                if (lineCount(bySed) != in.lines) {
                    std::printf("sanity check failed: sed changed the number of lines of %s\n", in.label.c_str());
                    ok = false;
                }
            });
        // Only the last round's rewrite is compared, since every round writes the same output from
        // the same input.
        if (!sameAsReference(in, result)) {
            std::printf("sanity check failed: the rewrite of %s differs from the reference's\n", in.label.c_str());
            ok = false;
        }
        const double t = median(ours), b = median(theirs);
        // A sed/torvia ratio above 1 means the program was faster; ns/B is the median ms times 1e6
        // over the input's bytes.
        std::printf("%-40s %10zu %12.3f %10.3f %8.1fx %12.2f\n", in.label.c_str(), in.bytes, t, b, b / t,
                    t * 1e6 / double(in.bytes));
    }
    std::error_code ec;
    // Removal errors land in ec and do not change the exit code.
    fs::remove_all(gWorkDir, ec);
    return ok ? 0 : 1;
}
