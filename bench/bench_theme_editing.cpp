// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's write with every colour marked on a 1 MB stylesheet,
// against sed doing the same edits; and dividing a 1 MB stylesheet with
// about 2000 comments into sections plus 100 section replacements, against
// grep counting the same comments. Figures without a goal. Each pair runs
// in turn (A B A B ...), several times, medians; the editor's written file
// is checked against sed's output of the same edits, the sections against
// grep's count.
//   bench-theme-editing [--quick]
#include "InTurn.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/editor/ChangeColorsState.hpp"
#include "theming/maker/CSS.hpp"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace torvia;
using bench::median;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string gDir;
std::string gSheet;    // ~1 MB, ~500 colours
std::string gSections; // ~1 MB, ~2000 comments
std::string gSource;   // the same sections with other bodies
std::string gSedScript;
size_t gColours = 0;
size_t gComments = 0;
// The colour each of the editor's colours becomes (one the file lacks), by
// the colour's RGB, so both sides make the same edits.
std::map<Color, Color> gTarget;
// sed takes tens of seconds on the whole file; the quick mode times it on
// a slice and scales by size (its time is linear in the text).
std::string gSedInput;
double gSedScale = 1.0;

std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string hex6(Color c) {
    char b[8];
    std::snprintf(b, sizeof b, "%06x", unsigned(c & 0xFFFFFF));
    return b;
}

std::string rgb3(Color c) {
    return std::to_string((c >> 16) & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " + std::to_string(c & 0xFF);
}

// Real stylesheets of the installed themes, largest first.
std::vector<std::string> realSheets() {
    std::vector<fs::path> all;
    std::error_code ec;
    for (auto& e :
         fs::recursive_directory_iterator("/usr/share/themes", fs::directory_options::skip_permission_denied, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".css" && e.file_size(ec) > 2000) all.push_back(e.path());
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return fs::file_size(a) > fs::file_size(b); });
    std::vector<std::string> out;
    for (auto& p : all) out.push_back(readFile(p));
    return out;
}

void setUp() {
    gchar* d = g_dir_make_tmp("torvia-bench-edit-XXXXXX", nullptr);
    gDir = d;
    g_free(d);
    // The stylesheet lies in this home, so its working copy sits beside it.
    SystemInfo::homeDir = gDir;
    auto sheets = realSheets();

    // 1 MB of real CSS, plus rules of our own so it holds about 500 colours
    // whichever themes are installed.
    std::string text;
    for (size_t i = 0; !sheets.empty() && text.size() < 900 * 1024; i = (i + 1) % sheets.size())
        text += sheets[i] + "\n";
    std::set<Color> distinct;
    for (Color c : ThemeManager::parseColors(text)) distinct.insert(c);
    for (unsigned k = 1; distinct.size() < 500; ++k) {
        const Color c = 0xFF000000u | (k * 2654435761u & 0xFFFFFF);
        if (!distinct.insert(c).second) continue;
        text +=
            ".extra-" + std::to_string(k) + " { color: #" + hex6(c) + "; border-color: rgba(" + rgb3(c) + ", 0.5); }\n";
    }
    while (text.size() < 1024 * 1024) text += "/* padding */\n.pad { margin: 0; }\n";
    gSheet = gDir + "/gtk-3.0/gtk.css";
    fs::create_directories(gDir + "/gtk-3.0");
    writeFile(gSheet, text);
    ChangeColorsState probe(gSheet, false);
    probe.load();
    gColours = probe.colours.size();

    // sed with the same edits: each colour to one that the file lacks.
    std::string script;
    std::set<Color> used;
    for (Color c : probe.colours) used.insert(c & 0xFFFFFF);
    Color next = 0x010101;
    for (Color c : probe.colours) {
        if (gTarget.count(c & 0xFFFFFF)) continue;
        while (used.count(next)) ++next;
        used.insert(next);
        gTarget[c & 0xFFFFFF] = next;
        script += "s/rgba(" + rgb3(c) + "/rgba(" + rgb3(next) + "/g\n";
        script += "s/rgb(" + rgb3(c) + "/rgb(" + rgb3(next) + "/g\n";
        script += "s/" + hex6(c) + "/" + hex6(next) + "/g\n";
        std::string upper = hex6(c), upperNext = hex6(next);
        for (auto* s : {&upper, &upperNext})
            for (char& ch : *s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        script += "s/" + upper + "/" + upperNext + "/g\n";
    }
    gSedScript = gDir + "/edits.sed";
    writeFile(gSedScript, script);
    gSedInput = gSheet;

    // 2000 sections of real CSS slices.
    const std::string& pool = text;
    std::string a, b;
    for (int i = 0; i < 2000; ++i) {
        const size_t at = (size_t(i) * 7919u) % (pool.size() - 1200);
        std::string body = pool.substr(at, 500), other = pool.substr(at + 600, 480);
        for (auto* s : {&body, &other}) {
            std::string clean;
            for (size_t k = 0; k < s->size(); ++k)
                if (!((*s)[k] == '/' && k + 1 < s->size() && (*s)[k + 1] == '*') &&
                    !((*s)[k] == '*' && k + 1 < s->size() && (*s)[k + 1] == '/'))
                    clean += (*s)[k];
            *s = clean;
        }
        a += "/* Section " + std::to_string(i) + " */\n" + body + "\n";
        b += "/* Section " + std::to_string(i) + " */\n" + other + "\n";
    }
    gSections = gDir + "/sections.css";
    gSource = gDir + "/source.css";
    writeFile(gSections, " " + a);
    writeFile(gSource, " " + b);
    gComments = 2000;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The editor's write step: every tile marked and changed, written into the
// working copy (the copy is put back before, untimed). Its text.
std::string editorWrite(const std::string& original, double& ms) {
    writeFile(gSheet + "-new", original);
    ChangeColorsState s(gSheet, false);
    s.load();
    for (size_t i = 0; i < s.colours.size(); ++i) {
        s.editedIndex.push_back(int(i));
        s.colours[i] = (s.colours[i] & 0xFF000000u) | gTarget.at(s.colours[i] & 0xFFFFFF);
    }
    const auto t0 = Clock::now();
    (void)runUntilDone(s.writeColours());
    ms = msSince(t0);
    return readFile(gSheet + "-new");
}

std::string sedEdits(double& ms) {
    CommandOptions opts;
    opts.echo = false;
    const auto t0 = Clock::now();
    CommandResult r = runUntilDone(CommandRunner(opts).run({"sed", "-f", gSedScript, gSedInput}));
    writeFile(gSheet + ".sed", r.out);
    ms = msSince(t0) * gSedScale;
    return r.out;
}

// Reading and dividing the file, then 100 replacements by name; the number
// of sections.
size_t sections(const CSS& source, double& ms) {
    const auto t0 = Clock::now();
    CSS target(gSections);
    runUntilDone(target.fetchCSS());
    for (int k = 0; k < 100; ++k) target.replaceNamedPortion(k * 19, source);
    ms = msSince(t0);
    return target.namedParts.size();
}

size_t grepComments(double& ms) {
    CommandOptions opts;
    opts.echo = false;
    opts.raiseOnFailure = false;
    const auto t0 = Clock::now();
    const std::string out = runUntilDone(CommandRunner(opts).run({"grep", "-c", "/\\*", gSections})).out;
    ms = msSince(t0);
    size_t n = 0;
    std::from_chars(out.data(), out.data() + out.size(), n);
    return n;
}

// The first lines of a text (sed's input may be a slice of the file).
std::string firstLines(const std::string& text, size_t lines) {
    size_t at = 0;
    for (size_t i = 0; i < lines && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 2 : 5;
    setUp();
    if (quick) {
        const std::string text = readFile(gSheet);
        const size_t cut = text.find('\n', 64 * 1024) + 1;
        gSedInput = gDir + "/slice.css";
        writeFile(gSedInput, text.substr(0, cut));
        gSedScale = double(text.size()) / double(cut);
        std::printf("quick mode: sed timed on the first %zu bytes and scaled by %.1f\n", cut, gSedScale);
    }
    std::printf("stylesheet: %zu bytes, %zu colours; sections file: %zu bytes, %zu comments\n",
                size_t(fs::file_size(gSheet)), gColours, size_t(fs::file_size(gSections)), gComments);
    const std::string original = readFile(gSheet);
    CSS source(gSource);
    runUntilDone(source.fetchCSS());
    std::vector<double> editor, sed, divide, grep;
    bool ok = gColours >= 400;
    if (!ok) std::printf("sanity check failed: %zu colours, not about 500\n", gColours);
    for (int i = 0; i < runs; ++i) {
        double a = 0, b = 0;
        const std::string written = editorWrite(original, a);
        const std::string bySed = sedEdits(b);
        editor.push_back(a);
        sed.push_back(b);
        const size_t lines = size_t(std::count(bySed.begin(), bySed.end(), '\n'));
        if (firstLines(written, lines) != bySed) {
            std::printf("sanity check failed: the editor's write differs from sed's output of the same edits\n");
            ok = false;
        }
        const size_t parts = sections(source, a);
        const size_t comments = grepComments(b);
        divide.push_back(a);
        grep.push_back(b);
        if (comments != gComments || parts < gComments) {
            std::printf("sanity check failed: %zu sections, grep counts %zu comments, %zu made\n", parts, comments,
                        gComments);
            ok = false;
        }
    }

    std::printf("\n%-40s %12s %12s %9s\n", "measure (medians of runs in turn)", "torvia ms", "baseline ms", "ratio");
    std::printf("%-40s %12.2f %12.2f %8.2fx  (sed / editor)\n", "write, every colour marked", median(editor),
                median(sed), median(sed) / median(editor));
    std::printf("%-40s %12.2f %12.2f %8.2fx  (sections / grep)\n", "divide + 100 replacements", median(divide),
                median(grep), median(divide) / median(grep));
    std::error_code ec;
    fs::remove_all(gDir, ec);
    return ok ? 0 : 1;
}
