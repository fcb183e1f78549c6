// Start-up benchmark: time from process start to the first frame of the main
// window, against a bare gtkmm window in the same run, and the resident
// memory of both at that frame. Runs each probe several times and compares
// medians. Goals: at most 1.5 times the bare start-up, at most 40 MB more.
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Sample { double ms; long rssKb; };

bool probe(const std::string& exe, const char* mode, Sample& out) {
    const char* argv[] = {exe.c_str(), mode, nullptr};
    int outFd = -1;
    GPid pid;
    GError* err = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &pid, nullptr, &outFd, nullptr, &err)) {
        std::fprintf(stderr, "cannot start %s: %s\n", exe.c_str(), err->message);
        g_error_free(err);
        return false;
    }
    std::string text;
    char buf[256];
    bool got = false;
    while (!got) {
        ssize_t n = read(outFd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, n);
        auto pos = text.find("first-frame rss_kb=");
        if (pos != std::string::npos && text.find('\n', pos) != std::string::npos) {
            out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            out.rssKb = std::stol(text.substr(pos + 19));
            got = true;
        }
    }
    close(outFd);
    int status = 0;
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    return got;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROBE [RUNS]\n", argv[0]);
        return 2;
    }
    std::string exe = argv[1];
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<double> bareMs, mainMs, bareRss, mainRss;
    Sample s{};
    // One warm-up of each, so both find the libraries in the page cache.
    if (!probe(exe, "bare", s) || !probe(exe, "main", s)) return 1;
    for (int i = 0; i < runs; ++i) {
        if (!probe(exe, "bare", s)) return 1;
        bareMs.push_back(s.ms);
        bareRss.push_back(s.rssKb);
        if (!probe(exe, "main", s)) return 1;
        mainMs.push_back(s.ms);
        mainRss.push_back(s.rssKb);
    }
    double b = median(bareMs), m = median(mainMs);
    double rb = median(bareRss) / 1024.0, rm = median(mainRss) / 1024.0;
    double ratio = m / b;
    std::printf("start-up to first frame: bare %.1f ms, main window %.1f ms, ratio %.2f (goal <= 1.50)\n", b, m, ratio);
    std::printf("resident memory at first frame: bare %.1f MB, main window %.1f MB, difference %.1f MB (goal <= 40)\n", rb, rm,
                rm - rb);
    bool ok = ratio <= 1.5 && rm - rb <= 40;
    std::printf("%s\n", ok ? "goals met" : "goals missed");
    // The quick run in every test run only reports: on a loaded machine
    // (CI, builds beside it) times say nothing about the program.
    const bool goals = argc > 3 && std::string(argv[3]) == "--goals";
    return ok || !goals ? 0 : 1;
}
