// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees while moving the colour editor's filter slider and its
// colour wheel: the time from one step to the frame that shows it, with 500
// colour tiles on the page. The baseline, in the same run, is the same step
// with the tiles built again each time.
//   bench-tile-redraw [--quick]       (needs a display: run under in-xvfb.sh)
#include "InTurn.hpp"
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "theming/editor/ChangeColors.hpp"
#include "theming/editor/ColourTileGrid.hpp"
#include "ui/AppTheme.hpp"
#include "ui/ColourPicker.hpp"
#include "ui/ColourWheel.hpp"

#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace torvia;
using bench::median;
using Clock = std::chrono::steady_clock;

namespace {

void pumpUntil(const std::function<bool()>& cond, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!cond() && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
}

// Milliseconds from a step to the end of the frame painted after it.
double stepToFrame(Gtk::Window& win, const std::function<void()>& step) {
    bool painted = false;
    auto clock = win.get_frame_clock();
    const auto t0 = Clock::now();
    step();
    auto onPainted = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    const gulong id = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(onPainted), &painted);
    win.queue_draw();
    pumpUntil([&] { return painted; });
    g_signal_handler_disconnect(clock->gobj(), id);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string hex6(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%06x", v & 0xFFFFFF);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int steps = quick ? 12 : 60;
    gtk_init();
    Gtk::init_gtkmm_internals();
    ThemeDt::d = 0;
    ThemeDt::initiateFallbackTheme();
    AppTheme::apply();

    // A stylesheet with 500 distinct colours.
    gchar* tmp = g_dir_make_tmp("torvia-bench-tiles-XXXXXX", nullptr);
    const std::string dir = tmp;
    g_free(tmp);
    SystemInfo::homeDir = dir;
    std::filesystem::create_directories(dir + "/T/gtk-3.0");
    const std::string css = dir + "/T/gtk-3.0/gtk.css";
    {
        std::ofstream out(css);
        for (unsigned k = 0; k < 500; ++k)
            out << ".c" << k << " { color: #" << hex6((k * 2654435761u) ^ 0x5a5a5a) << "; }\n";
    }

    Gtk::Window win;
    win.set_default_size(1200, 800);
    auto* page = Gtk::make_managed<ChangeColors>(css, false, true);
    win.set_child(*page);
    win.present();
    pumpUntil([&] { return page->tiles() && page->tiles()->get_mapped(); });
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    std::printf("tiles: %zu, columns %d\n", page->tiles() ? page->tiles()->size() : 0, page->tiles()->columns());
    page->state.toggleUseFilter();
    page->refreshPage();
    pumpUntil([&] { return page->tiles() && page->tiles()->get_mapped(); });

    // A filter step as the slider makes it: regroup, then the marks.
    std::vector<double> marks, rebuilt, wheel;
    for (int i = 0; i < steps; ++i) {
        const double v = double(i % 20) / 19.0;
        marks.push_back(stepToFrame(win, [&] {
            page->state.setThreshold(ChangeColorsState::Threshold::Saturation, v);
            page->refreshMarks();
        }));
        // The baseline in turn with it, so both meet the same load.
        rebuilt.push_back(stepToFrame(win, [&] {
            page->state.setThreshold(ChangeColorsState::Threshold::Saturation, v);
            page->refreshPage();
        }));
    }
    // The wheel in the very wide panel, dragged round its ring.
    page->state.toggleUseFilter();
    page->refreshPage();
    pumpUntil([&] { return page->tiles() && page->tiles()->get_mapped(); });
    ColourPicker* picker = nullptr;
    for (auto* w = page->get_first_child(); w && !picker;) {
        // depth-first search
        std::function<ColourPicker*(Gtk::Widget*)> find = [&](Gtk::Widget* x) -> ColourPicker* {
            if (auto* p = dynamic_cast<ColourPicker*>(x)) return p;
            for (auto* c = x->get_first_child(); c; c = c->get_next_sibling())
                if (auto* f = find(c)) return f;
            return nullptr;
        };
        picker = find(w);
        break;
    }
    if (picker) {
        auto& wh = picker->wheel();
        const double cx = wh.get_width() / 2.0, cy = wh.get_height() / 2.0,
                     r = (wh.outerRadius() + wh.innerRadius()) / 2;
        wh.pointerPress(cx, cy - r);
        for (int i = 0; i < steps; ++i) {
            const double a = i * 0.1;
            wheel.push_back(stepToFrame(win, [&] { wh.pointerMove(cx + r * std::sin(a), cy - r * std::cos(a)); }));
        }
        wh.pointerRelease();
    }

    const double m = median(marks), b = median(rebuilt), w = median(wheel);
    std::printf("\n%-46s %10s %12s %8s\n", "step (500 tiles on the page)", "median ms", "baseline ms", "ratio");
    std::printf("%-46s %10.2f %12.2f %7.2fx  (tiles built again / marks in place)\n", "filter slider step", m, b,
                b / std::max(m, 0.001));
    std::printf("%-46s %10.2f %12s\n", "colour wheel drag step", w, "-");
    const bool ok = m < 50.0 && (picker == nullptr || w < 50.0);
    std::printf("each step shown within 50 ms: %s\n", ok ? "yes" : "NO");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
