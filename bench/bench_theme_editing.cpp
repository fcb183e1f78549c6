// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's write with every colour marked on a 1 MB stylesheet,
// against sed doing the same edits; and dividing a 1 MB stylesheet with
// about 2000 comments into sections plus 100 section replacements, against
// grep counting the same comments.
//   bench-theme-editing [--quick] [benchmark flags]
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/editor/ChangeColorsState.hpp"
#include "theming/maker/CSS.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace torvia;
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
std::map<std::string, double> gMs; // mean milliseconds per run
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
    for (auto& e : fs::recursive_directory_iterator("/usr/share/themes", fs::directory_options::skip_permission_denied, ec))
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
    for (size_t i = 0; !sheets.empty() && text.size() < 900 * 1024; i = (i + 1) % sheets.size()) text += sheets[i] + "\n";
    std::set<Color> distinct;
    for (Color c : ThemeManager::parseColors(text)) distinct.insert(c);
    for (unsigned k = 1; distinct.size() < 500; ++k) {
        const Color c = 0xFF000000u | (k * 2654435761u & 0xFFFFFF);
        if (!distinct.insert(c).second) continue;
        text += ".extra-" + std::to_string(k) + " { color: #" + hex6(c) + "; border-color: rgba(" + rgb3(c) + ", 0.5); }\n";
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
        while (used.count(next)) ++next;
        used.insert(next);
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
                if (!((*s)[k] == '/' && k + 1 < s->size() && (*s)[k + 1] == '*') && !((*s)[k] == '*' && k + 1 < s->size() && (*s)[k + 1] == '/'))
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

void record(const std::string& name, Clock::duration total, benchmark::State& state) {
    gMs[name] = std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
}

// The editor's write step: every tile marked and changed, written into the
// working copy (the copy is put back between runs, untimed).
void BM_EditorWrite(benchmark::State& state) {
    const std::string original = readFile(gSheet);
    Clock::duration total{};
    for (auto _ : state) {
        writeFile(gSheet + "-new", original);
        ChangeColorsState s(gSheet, false);
        s.load();
        Color next = 0x010101;
        for (size_t i = 0; i < s.colours.size(); ++i) {
            s.editedIndex.push_back(int(i));
            s.colours[i] = (s.colours[i] & 0xFF000000u) | next++;
        }
        const auto t0 = Clock::now();
        (void)runUntilDone(s.writeColours());
        total += Clock::now() - t0;
    }
    record("editor", total, state);
}

void BM_Sed(benchmark::State& state) {
    CommandOptions opts;
    opts.echo = false;
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CommandResult r = runUntilDone(CommandRunner(opts).run({"sed", "-f", gSedScript, gSedInput}));
        writeFile(gSheet + ".sed", r.out);
        total += Clock::now() - t0;
    }
    record("sed", std::chrono::duration_cast<Clock::duration>(total * gSedScale), state);
}

// Reading and dividing the file, then 100 replacements by name.
void BM_Sections(benchmark::State& state) {
    CSS source(gSource);
    runUntilDone(source.fetchCSS());
    Clock::duration total{};
    size_t sections = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CSS target(gSections);
        runUntilDone(target.fetchCSS());
        for (int k = 0; k < 100; ++k) target.replaceNamedPortion(k * 19, source);
        total += Clock::now() - t0;
        sections = target.namedParts.size();
        benchmark::DoNotOptimize(target.cssContents.data());
    }
    state.counters["sections"] = double(sections);
    record("sections", total, state);
}

void BM_Grep(benchmark::State& state) {
    CommandOptions opts;
    opts.echo = false;
    opts.raiseOnFailure = false;
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(runUntilDone(CommandRunner(opts).run({"grep", "-c", "/\\*", gSections})).out);
        total += Clock::now() - t0;
    }
    record("grep", total, state);
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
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
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {{"editor-write-all-marked", BM_EditorWrite},
                                               {"sed-same-edits", BM_Sed},
                                               {"sections-divide-and-100-replacements", BM_Sections},
                                               {"grep-count-comments", BM_Grep}};
    for (auto [name, fn] : runs) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (quick || fn == BM_Sed) b->Iterations(quick ? 2 : 1);
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-40s %12s %12s %9s\n", "measure", "torvia ms", "baseline ms", "ratio");
    std::printf("%-40s %12.2f %12.2f %8.2fx  (sed / editor)\n", "write, every colour marked", gMs["editor"], gMs["sed"],
                gMs["sed"] / gMs["editor"]);
    std::printf("%-40s %12.2f %12.2f %8.2fx  (sections / grep)\n", "divide + 100 replacements", gMs["sections"],
                gMs["grep"], gMs["sections"] / gMs["grep"]);
    const bool ok = gMs["editor"] < 1000.0 && gColours >= 400;
    std::printf("editor write under 1 s with about 500 colours: %s\n", ok ? "yes" : "NO");
    std::error_code ec;
    fs::remove_all(gDir, ec);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
