// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window's tests share: a window holding the app frame, the
// window's quiet hooks, clicks as assistive technologies make them,
// screenshots and a recorder of frames.
#pragma once

#include "app/WidgetGTK.hpp"
#include "core/AppData.hpp"
#include "support/MainLoop.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/ControlTest.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

namespace torvia::test {

template <class T>
inline void findAll(Gtk::Widget* root, std::vector<T*>& out) {
    if (!root) return;
    if (auto* t = dynamic_cast<T*>(root)) out.push_back(t);
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) findAll(c, out);
}

// Clicks a control as assistive technologies do: the styled controls run
// their class action, toolkit buttons their "clicked".
inline void click(Gtk::Widget* w) {
    ASSERT_NE(w, nullptr);
    if (dynamic_cast<GetButtons*>(w)) {
        ASSERT_TRUE(gtk_widget_activate_action(w->gobj(), "button.click", nullptr)) << std::string(w->get_name());
        return;
    }
    if (dynamic_cast<TabButton*>(w)) {
        ASSERT_TRUE(gtk_widget_activate_action(w->gobj(), "tab.click", nullptr)) << std::string(w->get_name());
        return;
    }
    if (auto* b = dynamic_cast<Gtk::Button*>(w)) {
        g_signal_emit_by_name(b->gobj(), "clicked");
        return;
    }
    FAIL() << "not a button: " << std::string(w->get_name());
}

// The screen (window and dialogs) as
// $TORVIA_SCREENSHOT_DIR/<suite>.<test>-<what>.png.
inline void screenshot(const std::string& what) {
    const char* dir = g_getenv("TORVIA_SCREENSHOT_DIR");
    std::string folder = dir && *dir ? dir : g_get_current_dir();
    g_mkdir_with_parents(folder.c_str(), 0755);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = folder + "/" + info->test_suite_name() + "." + info->name() + "-" + what + ".png";
    // (some tests narrow PATH down to stand-in tools)
    const char* argv[] = {"/usr/bin/import", "-window", "root", file.c_str(), nullptr};
    gint status = -1;
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             nullptr, nullptr, &status, nullptr) &&
                status == 0)
        << file;
}

// A window holding the frame, sized as asked.
struct Host {
    Gtk::Window win;
    AppFrame* frame;
    Host(int w, int h) {
        win.set_default_size(w, h);
        win.set_decorated(false);
        // The frame inside a box, as the root screen holds it.
        frame = Gtk::make_managed<AppFrame>();
        auto* root = Gtk::make_managed<Gtk::Box>();
        frame->set_hexpand(true);
        frame->set_vexpand(true);
        root->append(*frame);
        win.set_child(*root);
    }
    ~Host() {
        win.destroy();
        pump(20);
    }
    void show() {
        win.present();
        waitFor([this] { return win.get_width() > 0; });
        pump(80);
    }
};

inline WidgetGTKState::Hooks quietHooks() {
    auto h = WidgetGTKState::Hooks::defaults();
    h.suggestionsFetch = []() -> Task<void> { return []() -> Task<void> { co_return; }(); };
    h.notify = [](std::string, std::string) {};
    h.backupRun = nullptr;
    return h;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppData::DataFile = {{"DONE", "TRUE"}};
        AppData::isUpToDate = true;
        WidgetGTKState::selectedTab = 0;
        WidgetGTKState::appBusy = false;
        WidgetGTKState::sideBarOpen = false;
    }
};

// Runs fn after each frame the clock of w's window paints, while it lives.
class EachFrame {
public:
    EachFrame(Gtk::Widget& w, std::function<void()> fn) : fn_(std::move(fn)) {
        clock_ = gtk_widget_get_frame_clock(w.gobj());
        if (clock_) id_ = g_signal_connect(clock_, "after-paint", G_CALLBACK(&EachFrame::thunk), this);
    }
    ~EachFrame() {
        if (clock_) g_signal_handler_disconnect(clock_, id_);
    }

private:
    static void thunk(GdkFrameClock*, gpointer self) { static_cast<EachFrame*>(self)->fn_(); }
    std::function<void()> fn_;
    GdkFrameClock* clock_ = nullptr;
    gulong id_ = 0;
};

} // namespace torvia::test
