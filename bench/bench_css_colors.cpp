// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning and rewriting the colours of real stylesheets, against sed doing
// the same replacements on the same files.
//   bench-css-colours [--quick] [benchmark flags]
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace torvia;
namespace fs = std::filesystem;

namespace {

struct Input {
    std::string label;
    std::string path;
    size_t bytes = 0;
    size_t lines = 0;
};

size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

std::vector<std::pair<Color, Color>> gEdits;
std::string gSedScript;
std::vector<Input> gInputs;
std::string gWorkDir;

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

char hexDigit(unsigned v, bool upper) { return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[v & 15]; }

std::string hex6(Color c, bool upper) {
    std::string s(6, '0');
    for (int i = 5; i >= 0; --i) {
        s[size_t(i)] = hexDigit(c, upper);
        c >>= 4;
    }
    return s;
}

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
    gInputs.push_back({"largest real (" + sheets.front().parent_path().parent_path().filename().string() + "/" +
                           sheets.front().filename().string() + ")",
                       gWorkDir + "/s.css", largest.size(), lineCount(largest)});
    writeFile(gInputs.back().path, largest);

    // Concatenations of real stylesheets, about 512 KB and 1 MB.
    for (auto [label, target] : {std::pair<const char*, size_t>{"concatenated ~512 KB", 512 * 1024},
                                 std::pair<const char*, size_t>{"concatenated ~1 MB", 1024 * 1024}}) {
        std::string text;
        for (size_t i = 0; text.size() < target; i = (i + 1) % sheets.size()) text += readFile(sheets[i]) + "\n";
        const std::string p = gWorkDir + "/c" + std::to_string(target) + ".css";
        writeFile(p, text);
        gInputs.push_back({label, p, text.size(), lineCount(text)});
    }

    // Every distinct colour of the largest sheet goes to the next one.
    std::vector<Color> rgbs;
    for (Color c : ThemeManager::removeColorsWithDifferentOpacity(ThemeManager::parseColors(largest))) {
        Color rgb = c | 0xFF000000u;
        if (std::find(rgbs.begin(), rgbs.end(), rgb) == rgbs.end()) rgbs.push_back(rgb);
    }
    for (size_t i = 0; i < rgbs.size(); ++i) gEdits.emplace_back(rgbs[i], rgbs[(i + 1) % rgbs.size()]);
    gSedScript = gWorkDir + "/replace.sed";
    writeFile(gSedScript, sedScript(gEdits));
}

// Both tools must do the same work. Edits chain (each colour becomes the
// next one, which a later edit rewrites again), and where they chain the two
// may fairly differ; one edit at a time cannot chain, so for a few colours
// spread over the list the two outputs must be the same, byte for byte.
void checkAgainstSed() {
    const Input& in = gInputs.front();
    const std::string text = readFile(in.path);
    const CommandRunner runner(CommandOptions{.echo = false});
    const size_t step = std::max<size_t>(1, gEdits.size() / 8);
    for (size_t i = 0; i < gEdits.size(); i += step) {
        const std::vector<std::pair<Color, Color>> one{gEdits[i]};
        const std::string script = gWorkDir + "/one.sed";
        writeFile(script, sedScript(one));
        const std::string bySed = runUntilDone(runner.text({"sed", "-f", script, in.path}));
        if (bySed != ThemeManager::replaceColors(text, one))
            throw std::runtime_error("sanity check: sed and Torvia rewrite colour " + hex6(gEdits[i].first, false) +
                                     " of " + in.label + " differently");
    }
}

// Read, list the colours, rewrite, write: what a colour edit does.
void BM_Torvia(benchmark::State& state, const Input* in) {
    const std::string out = in->path + ".out";
    size_t colours = 0;
    for (auto _ : state) {
        std::string text = readFile(in->path);
        colours = ThemeManager::parseColors(text).size();
        std::string result = ThemeManager::replaceColors(text, gEdits);
        writeFile(out, result);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["colours"] = double(colours);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->bytes));
}

void BM_Sed(benchmark::State& state, const Input* in) {
    CommandOptions opts;
    opts.echo = false;
    CommandRunner runner(opts);
    for (auto _ : state) {
        std::vector<std::string> argv{"sed", "-f", gSedScript, in->path};
        // A failing sed raises; an edit never adds or removes a line.
        CommandResult r = runUntilDone(runner.run(argv));
        if (lineCount(r.out) != in->lines) state.SkipWithError("sed changed the number of lines");
        writeFile(in->path + ".sed", r.out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->bytes));
}

// Keeps the real time of every run by name.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> ms;
    std::vector<std::string> errors;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) {
            if (r.error_occurred) errors.push_back(r.benchmark_name() + ": " + r.error_message);
            else if (r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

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
    checkAgainstSed();
    std::cout << "Colour map: " << gEdits.size() << " colours rotated; sed script: " << gEdits.size() * 4
              << " replacements\n";
    // All of ours first, then sed's, so the two never share a warm-up.
    std::vector<std::pair<std::string, std::string>> names;
    for (const Input& in : gInputs) {
        const std::string size = std::to_string(in.bytes / 1024) + "KB";
        names.emplace_back("torvia/" + size, "sed/" + size);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < gInputs.size(); ++i) {
            const std::string& name = pass == 0 ? names[i].first : names[i].second;
            auto* b = benchmark::RegisterBenchmark(name.c_str(), pass == 0 ? BM_Torvia : BM_Sed, &gInputs[i])
                          ->Unit(benchmark::kMillisecond)
                          ->UseRealTime();
            if (quick) b->Iterations(pass == 0 ? 2 : 1);
        }
    Collector rep;
    benchmark::RunSpecifiedBenchmarks(&rep);

    std::printf("\n%-40s %10s %12s %10s %9s %12s\n", "input", "bytes", "torvia ms", "sed ms", "ratio", "torvia ns/B");
    bool ok = true;
    for (size_t i = 0; i < gInputs.size(); ++i) {
        // run names carry suffixes such as "/iterations:2/real_time"
        auto lookup = [&](const std::string& name) {
            auto it = rep.ms.lower_bound(name);
            return it != rep.ms.end() && it->first.rfind(name, 0) == 0 ? it : rep.ms.end();
        };
        auto t = lookup(names[i].first), s = lookup(names[i].second);
        if (t == rep.ms.end() || s == rep.ms.end()) {
            ok = false;
            continue;
        }
        std::printf("%-40s %10zu %12.3f %10.3f %8.1fx %12.2f\n", gInputs[i].label.c_str(), gInputs[i].bytes, t->second,
                    s->second, s->second / t->second, t->second * 1e6 / double(gInputs[i].bytes));
    }
    for (const auto& e : rep.errors) {
        std::printf("failed: %s\n", e.c_str());
        ok = false;
    }
    std::error_code ec;
    fs::remove_all(gWorkDir, ec);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
