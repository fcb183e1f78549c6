// SPDX-License-Identifier: GPL-3.0-or-later
// The Extensions tab as a user sees it, against one
// "gnome-extensions list --details" (which alone prints everything the tab
// shows), in the same run in a real headless GNOME Shell: from the tap on
// the tab (the main window builds the tab's page) to the end of the first
// frame that shows every installed extension's row filled in, in a window
// on the Shell's display. The two sides run in turn (A B A B ...); medians.
// Each run checks what it timed: the tab shows as many rows as
// gnome-extensions lists extensions, each with its extension's name; the
// first run that does not ends the runs and fails the benchmark.
// Runs inside tests/harness/in-shell-session.sh with TORVIA_SHELL_SETUP
// installing user extensions beside the packaged ones, up to COUNT.
//   bench-extensions [--quick] [COUNT [RESULTS]]
// COUNT is 30 when not given; RESULTS, when given, is a file to which the
// line "COUNT TAB-MS LIST-MS" is added (bench/run.sh compares the counts).
#include "InTurn.hpp"
#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/ThemeDt.hpp"
#include "stores/extensions/ExtensionUi.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppTheme.hpp"
#include "ui/PageLinks.hpp"

#include <glib.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace torvia;
using bench::median;

namespace {

double nowMs() { return g_get_monotonic_time() / 1000.0; }

// Runs gnome-extensions list --details; the names of the extensions it lists.
std::vector<std::string> listDetails() {
    const char* argv[] = {"gnome-extensions", "list", "--details", nullptr};
    gchar* out = nullptr;
    gint status = -1;
    std::vector<std::string> names;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                      &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
        g_free(out);
        return {};
    }
    std::istringstream in(out ? out : "");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  Name:", 0) == 0) names.push_back(line.substr(line.find_first_not_of(' ', 7)));
    g_free(out);
    return names;
}

void findAll(Gtk::Widget* root, const char* name, std::vector<Gtk::Widget*>& out) {
    if (root->get_name() == name) out.push_back(root);
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) findAll(c, name, out);
}

void pumpUntil(const std::function<bool()>& done, double timeoutMs = 60000) {
    const double end = nowMs() + timeoutMs;
    while (!done() && nowMs() < end) g_main_context_iteration(nullptr, TRUE);
}

struct Shown {
    double ms = 0;
    double listedMs = 0;            // the listing ended (its rows then fill)
    std::vector<std::string> names; // the rows' names, in order
};

// The tab from its page's creation to the end of the first frame painted
// once every row holds its extension.
Shown tabToLastRow(Gtk::Window& win) {
    ExtensionUi::releaseTab();
    Shown shown;
    const double t0 = nowMs();
    auto page = ExtensionUi::forTab([] {});
    ExtensionUi* tab = page.get();
    win.set_child(*Gtk::manage(page.release()));
    auto filled = [&] {
        if (tab->state().loading) return false;
        std::vector<Gtk::Widget*> rows;
        findAll(tab, "extensionRow", rows);
        if (rows.size() != tab->state().installed.size()) return false;
        std::vector<Gtk::Widget*> slots;
        findAll(tab, "extensionName", slots);
        return slots.size() == rows.size();
    };
    pumpUntil([&] { return !tab->state().loading; });
    shown.listedMs = nowMs() - t0;
    pumpUntil(filled);
    bool painted = false;
    auto clock = win.get_frame_clock();
    auto onPainted = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    const gulong id = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(onPainted), &painted);
    win.queue_draw();
    pumpUntil([&] { return painted; });
    g_signal_handler_disconnect(clock->gobj(), id);
    shown.ms = nowMs() - t0;
    std::vector<Gtk::Widget*> names;
    findAll(tab, "extensionName", names);
    for (auto* n : names)
        if (auto* label = dynamic_cast<Gtk::Label*>(n)) shown.names.push_back(label->get_text().raw());
    win.unset_child();
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool quick = !args.empty() && args.front() == "--quick";
    if (quick) args.erase(args.begin());
    int count = 30;
    if (!args.empty()) std::from_chars(args[0].data(), args[0].data() + args[0].size(), count);
    const std::string results = args.size() > 1 ? args[1] : "";
    const int runs = quick ? 2 : 9;

    gtk_init();
    Gtk::init_gtkmm_internals();
    ThemeDt::initiateFallbackTheme();
    AppTheme::apply();
    AppData::DataFile = nlohmann::ordered_json::object();
    pageLinks().setAppBusy = [](bool) {};
    Gtk::Window win;
    win.set_default_size(1100, 760);
    win.present();
    pumpUntil([&] { return win.get_mapped(); });
    // The tab's own echo of every command stays, as in the program, but
    // goes to the void here.
    std::cout.setstate(std::ios::failbit);

    std::vector<std::string> listed;
    Shown last;
    std::vector<double> bare, tab, listing;
    // Warm-up of both sides (and the tab's "maxExts" from a first listing,
    // as after any earlier visit of the tab).
    listDetails();
    tabToLastRow(win);
    for (int i = 0; i < runs; ++i) {
        double t0 = nowMs();
        listed = listDetails();
        bare.push_back(nowMs() - t0);
        last = tabToLastRow(win);
        tab.push_back(last.ms);
        listing.push_back(last.listedMs);
        if (last.names != listed) break;
    }
    std::cout.clear();

    const double b = median(bare), t = median(tab);
    std::printf("Extensions tab, tap to the last of %zu rows drawn: gnome-extensions list --details %.1f ms, "
                "the tab %.1f ms, ratio %.2f (goal <= 1.50)\n",
                listed.size(), b, t, t / b);
    std::printf("  where the time goes: the tab's listing ends at %.1f ms, its last row is drawn %.1f ms later\n",
                median(listing), t - median(listing));
    if (!results.empty()) std::ofstream(results, std::ios::app) << listed.size() << " " << t << " " << b << "\n";
    // Fewer user extensions than asked for are added when the packaged
    // ones are more already.
    if (int(listed.size()) < count || last.names != listed) {
        std::printf("sanity check failed: gnome-extensions lists %zu extensions (%d asked for), the tab shows %zu "
                    "rows\n",
                    listed.size(), count, last.names.size());
        for (size_t i = 0; i < std::min(listed.size(), last.names.size()); ++i)
            if (listed[i] != last.names[i]) {
                std::printf("  row %zu: \"%s\" listed, \"%s\" shown\n", i, listed[i].c_str(), last.names[i].c_str());
                break;
            }
        return 1;
    }
    if (!quick && t / b > 1.5) {
        std::printf("goal missed\n");
        return 1;
    }
    return 0;
}
