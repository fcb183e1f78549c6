// SPDX-License-Identifier: GPL-3.0-or-later
// The theme and icon store, in a window under Xvfb, against a loopback
// code-hosting service:
//   - a search answer of 100 records downloaded, parsed, cached and drawn as
//     the page's result list, against the same search repeated from the
//     cache (the ratio of the two);
//   - the longest step of the main loop while a repository with archives is
//     cloned by git, unpacked and searched for themes, and while a 12 MB
//     file downloads through wget (goal: no step longer than 50 ms).
//   bench-store [--quick]
#include "GitHubFixture.hpp"
#include "InTurn.hpp"
#include "support/MainLoop.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "stores/Download.hpp"
#include "stores/repository/ThemeicoInfoState.hpp"
#include "stores/themestore/ThemeIconInstaller.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace torvia;
using bench::median;
using namespace torvia::test;

namespace {

// The longest gap between two runs of a 1-millisecond timer while fn's task runs.
struct StepWatch {
    // Both times are in microseconds from the monotonic clock; start() sets last to now, so the
    // first gap is measured from the moment watching begins, not from an earlier run.
    gint64 last = 0, longest = 0;
    guint source = 0;
    void start() {
        last = g_get_monotonic_time();
        longest = 0;
        // The 1 ms timer runs on the default main context, so a gap much longer than 1 ms means
        // one step of that loop kept it busy. For example, ticks at 1000 and 53000 µs give longest
        // 52000, which stopMs reports as 52.0 ms.
        source = g_timeout_add(
            1,
            [](gpointer self) -> gboolean {
                auto* w = static_cast<StepWatch*>(self);
                const gint64 now = g_get_monotonic_time();
                w->longest = std::max(w->longest, now - w->last);
                w->last = now;
                return G_SOURCE_CONTINUE;
            },
            this);
    }
    // Each start() adds a new timer source, so stopMs must follow it once before the next start().
    double stopMs() {
        g_source_remove(source);
        return longest / 1000.0;
    }
};

// Counts the result tiles the page shows.
int tiles(Gtk::Widget* w) {
    // rfind with position 0 tests for the "result-" prefix; the count adds up every matching
    // widget in the whole subtree.
    int n = std::string(w->get_name()).rfind("result-", 0) == 0 ? 1 : 0;
    for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) n += tiles(c);
    return n;
}

// Waits for the next frame the window paints.
void waitForPaint(Gtk::Window& window) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    // The swapped connect passes the flag as the handler's only argument; queue_draw asks for a
    // frame even when nothing else changed.
    gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
    window.queue_draw();
    // waitFor gives up after 5000 ms, and the handler is disconnected in either case so it never
    // writes to the flag after this function returns.
    waitFor([&] { return painted; }, 5000);
    g_signal_handler_disconnect(clock, id);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int reps = quick ? 2 : 7;
    gtk_init();
    Gtk::init_gtkmm_internals();
    ThemeDt::generateTheme();
    AppTheme::apply();

    GitHubFixture gh;
    // Three separate temporary folders; the home one also becomes the program's home, and all
    // three go to every StoreContext below.
    TempHome home, work, tmp;
    SystemInfo::homeDir = home.path();
    std::vector<nlohmann::json> records;
    for (int i = 0; i < 100; ++i)
        records.push_back(gh.record("maker" + std::to_string(i), "Theme" + std::to_string(i),
                                    "A theme with a description of some length, number " + std::to_string(i)));
    // Every search the pages send gets the same answer of 100 records, whatever the query.
    gh.server.on("/api/search/repositories", LoopbackReply::json(GitHubFixture::searchAnswer(records)));

    auto* window = new Gtk::Window();
    window->set_default_size(1200, 800);
    auto* frame = Gtk::make_managed<AppFrame>();
    window->set_child(*frame);
    // An empty home page lies under the frame, so each installer pushed below sits on top of it
    // and pop returns to it.
    frame->setHome(std::make_unique<Gtk::Box>());
    window->present();
    waitFor([&] { return window->get_width() > 0; });

    // ---- 100 records: downloaded, parsed, cached and drawn; then from the cache ----
    std::vector<double> first, cached;
    bool sane = true;
    // Each rep uses a new query: the first pass downloads it, and the second, on a fresh page,
    // repeats the same query and should be served from the cache.
    for (int i = 0; i < reps; ++i) {
        const std::string query = "bench" + std::to_string(i);
        for (bool repeat : {false, true}) {
            frame->push(std::make_unique<ThemeIconInstaller>(
                            "Themes", StoreContext{gh.hosts(), home.path(), work.path(), tmp.path()}),
                        AppFrame::Transition::None);
            auto* page = dynamic_cast<ThemeIconInstaller*>(frame->top());
            waitFor([&] { return page->get_mapped(); });
            // What the delayed search does once its 500 ms are over.
            const gint64 t0 = g_get_monotonic_time();
            page->state().query = query;
            spawn(page->state().searchreq(query), "bench search");
            waitFor([&] { return tiles(page) == 100; });
            // The time stops only once 100 tiles exist and a frame showing them has been painted.
            waitForPaint(*window);
            const double ms = (g_get_monotonic_time() - t0) / 1000.0;
            // waitFor can time out, so the tile count is checked again; a short list fails the run
            // rather than being timed.
            sane = sane && tiles(page) == 100;
            (repeat ? cached : first).push_back(ms);
            frame->pop(AppFrame::Transition::None);
            pump(20);
        }
    }
    // Only the first pass of each query should reach the server, so the server sees exactly reps
    // queries; a cached pass that searched again would make it 2 × reps.
    sane = sane && gh.searchQueries().size() == size_t(reps);

    // ---- The main loop while a clone, its unpacking and a download run ----
    auto rec = gh.addRepo("packs", "icon-pack", [](const std::string& t) {
        GitHubFixture::papirusIcons(t + "/src/Papirus");
        GitHubFixture::arcTheme(t + "/src/Arc");
        packFolder(t + "/src", t + "/Papirus.tar.xz", {"Papirus"});
        packFolder(t + "/src", t + "/Arc.zip", {"Arc"});
        FileIO::removeTree(t + "/src");
    });
    std::vector<std::string> picked;
    ThemeicoInfoState::View view;
    view.rebuild = [] {};
    // The picker callback stores the found themes; the check below expects two, one from each
    // archive.
    view.confirmScript = [](std::string) -> Task<bool> { co_return false; };
    view.message = [](std::string text, std::string title) { std::printf("%s: %s\n", title.c_str(), text.c_str()); };
    view.openPicker = [&](std::vector<std::string> p, bool) { picked = p; };
    StepWatch watch;
    std::vector<double> cloneSteps;
    for (int i = 0; i < reps; ++i) {
        picked.clear();
        ThemeicoInfoState repo(rec, false, StoreContext{gh.hosts(), home.path(), work.path(), tmp.path()}, view);
        watch.start();
        bool done = false;
        // The state and the flag are passed as parameters, which the coroutine frame keeps,
        // instead of captures, which stay in the lambda object.
        auto run = [](ThemeicoInfoState* s, bool* d) -> Task<void> {
            co_await s->installPressed();
            *d = true;
        };
        spawn(run(&repo, &done), "bench install");
        waitFor([&] { return done; }, 60000);
        cloneSteps.push_back(watch.stopMs());
        sane = sane && picked.size() == 2;
    }
    // The download comes from a web server of its own process, so that only
    // the program's own work runs on this main loop.
    gh.root.write("files/big.bin", std::string(12u << 20, 'x'));
    const std::string filesUrl = LoopbackServer::closedPortUrl();
    // The port is whatever follows the URL's last colon, and the Python server is told to listen
    // on it.
    const std::string port = filesUrl.substr(filesUrl.rfind(':') + 1);
    std::vector<std::string> serverArgv{"/usr/bin/python3", "-m",        "http.server", port,
                                        "--bind",           "127.0.0.1", "--directory", gh.root.at("files")};
    std::vector<char*> cargv;
    for (auto& a : serverArgv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    GPid server = 0;
    // The child is not reaped by GLib so that waitpid below can collect it after SIGTERM; if the
    // spawn fails the benchmark exits with 2.
    if (!g_spawn_async(nullptr, cargv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &server, nullptr)) {
        std::printf("cannot start the file server\n");
        return 2;
    }
    bool up = false;
    // Up to 100 connection attempts, pumping the loop between them; up stays false if none
    // succeeds, and that fails the sanity check.
    for (int i = 0; i < 100 && !up; ++i) {
        GSocketClient* client = g_socket_client_new();
        GSocketConnection* conn =
            g_socket_client_connect_to_host(client, ("127.0.0.1:" + port).c_str(), 0, nullptr, nullptr);
        up = conn != nullptr;
        if (conn) g_object_unref(conn);
        g_object_unref(client);
        if (!up) pump(50);
    }
    std::vector<double> downloadSteps;
    for (int i = 0; i < reps; ++i) {
        watch.start();
        bool done = false;
        // url and file are taken by value so they live in the coroutine frame; the download's
        // result is discarded, and success is judged by the file existing afterwards.
        auto get = [](std::string url, std::string file, bool* d) -> Task<void> {
            (void)co_await Download::toFile(url, file);
            *d = true;
        };
        spawn(get(filesUrl + "/big.bin", home.at("big.bin"), &done), "bench download");
        waitFor([&] { return done; }, 60000);
        downloadSteps.push_back(watch.stopMs());
        sane = sane && FileIO::exists(home.at("big.bin"));
        FileIO::removeFile(home.at("big.bin"));
    }

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    g_spawn_close_pid(server);
    sane = sane && up;

    const double f = median(first), c = median(cached);
    // The longest step over all reps is reported, not the median, since one slow step is enough to
    // miss the goal.
    const double cloneMax = *std::max_element(cloneSteps.begin(), cloneSteps.end());
    const double downMax = *std::max_element(downloadSteps.begin(), downloadSteps.end());
    std::printf("\n%-52s %10s %10s %7s  %s\n", "measure", "ms", "baseline", "ratio", "goal");
    // The ratio is cached over first, so anything below 1.00x means the cached search was faster.
    std::printf("%-52s %10.1f %10.1f %6.2fx  %s\n", "100 records from the cache, parsed and drawn", c, f, c / f,
                c < f ? "faster than the first search (met)" : "faster than the first search (missed)");
    std::printf("%-52s %10.1f %10s %7s  %s\n", "100 records downloaded, parsed, cached and drawn", f, "-", "-", "-");
    std::printf("%-52s %10.1f %10.1f %6.2fx  %s\n", "longest main-loop step: clone, unpack, search", cloneMax, 50.0,
                cloneMax / 50, cloneMax <= 50 ? "at most 50 ms (met)" : "at most 50 ms (missed)");
    std::printf("%-52s %10.1f %10.1f %6.2fx  %s\n", "longest main-loop step: 12 MB download", downMax, 50.0,
                downMax / 50, downMax <= 50 ? "at most 50 ms (met)" : "at most 50 ms (missed)");
    window->destroy();
    delete window;
    if (!sane) {
        std::printf("sanity check failed\n");
        return 1;
    }
    const bool goals = c < f && cloneMax <= 50 && downMax <= 50;
    std::printf(goals ? "all goals met\n" : "goals missed\n");
    // With --quick a missed goal still returns 0; only a failed sanity check returns 1 there.
    return goals || quick ? 0 : 1;
}
