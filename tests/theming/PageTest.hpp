// SPDX-License-Identifier: GPL-3.0-or-later
// Window-test helpers for the theming pages: a page shown alone in a window
// of a given size, waits with a deadline, gsettings read back, and
// screenshots of what the window shows.
#pragma once

#include "ui/AppTheme.hpp"
#include "ui/ControlTest.hpp"

#include <glib.h>

#include <functional>
#include <string>

namespace torvia::test {

// "gsettings get SCHEMA KEY" in the test's session.
inline std::string gsettingsGet(const std::string& schema, const std::string& key) {
    const char* argv[] = {"gsettings", "get", schema.c_str(), key.c_str(), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                      &status, nullptr))
        return {};
    std::string s = out ? out : "";
    g_free(out);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class PageTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The window drawn in the palette, as the app's window is.
        ThemeDt::generateTheme();
        AppTheme::apply();
    }
    // Shows page filling a window of width by height.
    void showPage(Gtk::Widget* page, int width, int height) {
        window->set_default_size(width, height);
        window->set_child(*page);
        window->present();
        waitFor([&] { return page->get_mapped() && window->get_width() > 0; }, 3000);
        pump(50);
    }
    // Saves what the window shows as a PNG below the build folder's
    // "screenshots" (kept as an artefact of the run).
    void screenshot(const std::string& name) {
        g_mkdir_with_parents("screenshots", 0755);
        test::render(*window, "screenshots/" + name + ".png");
    }
    // The rectangle of w inside the window.
    static graphene_rect_t bounds(Gtk::Widget& w, Gtk::Widget& root) {
        graphene_rect_t r;
        if (!gtk_widget_compute_bounds(w.gobj(), root.gobj(), &r)) r = GRAPHENE_RECT_INIT(0, 0, 0, 0);
        return r;
    }
};

// Every widget below root whose name is name, in tree order.
inline void findAllByName(Gtk::Widget* root, const std::string& name, std::vector<Gtk::Widget*>& out) {
    if (!root) return;
    if (std::string(root->get_name()) == name) out.push_back(root);
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) findAllByName(c, name, out);
}

template <typename T>
void findAllOfType(Gtk::Widget* root, std::vector<T*>& out) {
    if (!root) return;
    if (auto* t = dynamic_cast<T*>(root)) out.push_back(t);
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) findAllOfType<T>(c, out);
}

} // namespace torvia::test
