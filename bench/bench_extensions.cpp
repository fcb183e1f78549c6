// SPDX-License-Identifier: GPL-3.0-or-later
// The Extensions tab's listing of 30 installed extensions (the packaged ones
// and small user extensions up to 30) against one
// "gnome-extensions list --details", which alone prints everything the tab
// shows, measured in the same run in a real headless GNOME Shell.
// Runs inside tests/harness/in-shell-session.sh with TORVIA_SHELL_SETUP
// installing the user extensions (bench/meson.build).
//   bench-extensions [--quick]
#include "core/AppData.hpp"
#include "stores/extensions/ExtensionUiState.hpp"
#include "support/RunUntilDone.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace torvia;

namespace {

double medianMs(int n, const std::function<void()>& fn) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const gint64 t0 = g_get_monotonic_time();
        fn();
        ms.push_back((g_get_monotonic_time() - t0) / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Runs gnome-extensions list --details; the number of extensions it names.
int listDetails() {
    const char* argv[] = {"gnome-extensions", "list", "--details", nullptr};
    gchar* out = nullptr;
    gint status = -1;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      nullptr, &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
        g_free(out);
        return -1;
    }
    int count = 0;
    std::istringstream in(out ? out : "");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  State:", 0) == 0) ++count;
    g_free(out);
    return count;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 3 : 15;
    AppData::DataFile = nlohmann::ordered_json::object();
    // The tab's own echo of every command would be measured too: it stays,
    // as in the program, but goes to the void here.
    std::cout.setstate(std::ios::failbit);

    int listed = -1, shown = -1;
    const double bare = medianMs(runs, [&] { listed = listDetails(); });
    const double tab = medianMs(runs, [&] {
        ExtensionUiState state({});
        runUntilDone(state.populate());
        shown = static_cast<int>(state.installed.size());
    });
    std::cout.clear();

    const double ratio = tab / bare;
    std::printf("listing %d installed extensions: gnome-extensions list --details %.1f ms, the Extensions tab %.1f ms, "
                "ratio %.2f (goal <= 1.50)\n",
                shown, bare, tab, ratio);
    if (listed != 30 || shown != 30) {
        std::printf("expected 30 extensions, gnome-extensions lists %d and the tab %d\n", listed, shown);
        return 1;
    }
    if (!quick && ratio > 1.5) {
        std::printf("goal missed\n");
        return 1;
    }
    return 0;
}
