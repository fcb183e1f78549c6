// SPDX-License-Identifier: GPL-3.0-or-later
// Window tests of the Theme tab: a private desktop session (real gsettings
// and dconf), a temporary home with real themes copied into ~/.themes, and
// the page in a window of its own whose refresh makes a new page around
// the same state object, as the main window does.
#pragma once

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "support/Dialogs.hpp"
#include "support/MainLoop.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "theming/appearances/Appearances.hpp"
#include "theming/packs/PThemes.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Buttons.hpp"
#include "ui/ControlTest.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidsManager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvia::test {

// Every widget below root whose name is name.
inline void findAllByName(Gtk::Widget* root, const std::string& name, std::vector<Gtk::Widget*>& out) {
    if (!root) return;
    if (std::string(root->get_name()) == name) out.push_back(root);
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling()) findAllByName(c, name, out);
}

// The text of the first label below root.
inline std::string labelText(Gtk::Widget* root) {
    if (auto* l = findType<Gtk::Label>(root)) return l->get_text();
    return {};
}

class ThemeTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startGtkOnce(); }

    void SetUp() override {
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = home.at("system-themes");
        FileIO::makeDirs(home.at(".RuoData/Torvia"));
        home.write(".RuoData/Torvia/data.json", "{}");
        AppData::DataFile = nlohmann::ordered_json::object();
        ThemeDt::d = 0;
        ThemeDt::appliedGTK3.reset();
        ThemeDt::appliedGTK4.reset();
        ThemeDt::appliedSHELL.reset();
        ThemeDt::gtkThemePath = "default";
        ThemeDt::themeFolderFound = false;
        ThemeManager::GTKThemeList.clear();
        ThemeManager::themeSupport.clear();
        PThemes::themeMap.clear();
        ThemeDt::initiateFallbackTheme();
        AppTheme::apply();
        savedAppliers = AppearancesState::appliers;
        pageLinks().executeScripts = nullptr;
        pageLinks().genColours = nullptr;
        output({"dconf", "reset", "-f", "/"});
    }

    void TearDown() override {
        closeDialogs();
        if (window) {
            window->destroy();
            delete window;
            window = nullptr;
        }
        page = nullptr;
        pump(20);
        AppearancesState::appliers = savedAppliers;
        ThemeManager::systemThemesDir = "/usr/share/themes";
        PThemes::themeMap.clear();
    }

    // Closes the message dialogs (they free themselves once closed).
    void closeDialogs() {
        test::closeDialogs();
        pump(20);
    }

    // Copies a theme of the system into ~/.themes.
    void installTheme(const std::string& name) { copyTree("/usr/share/themes/" + name, home.at(".themes/" + name)); }
    void setGtkTheme(const std::string& name) {
        output({"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", name});
    }

    // Opens the tab in a window of its own and waits for its loading.
    void openTab(int width = 1100, int height = 760) {
        AppTheme::apply();
        window = new Gtk::Window();
        window->set_default_size(width, height);
        window->set_decorated(false);
        window->add_css_class("torvia-page");
        holder = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        holder->set_margin_start(12);
        holder->set_margin_end(12);
        window->set_child(*holder);
        page = Gtk::make_managed<Appearances>([this] { refresh(); });
        holder->append(*page);
        window->present();
        ASSERT_TRUE(waitFor([this] { return page->state().loaded && window->get_mapped(); }));
        pump(50);
    }

    // What the main window's refresh does: the app theme again and a new
    // page around the same state.
    void refresh() {
        ++refreshes;
        if (!window || !page) return;
        AppTheme::apply();
        auto st = page->statePtr();
        holder->remove(*page);
        page = Gtk::make_managed<Appearances>([this] { refresh(); }, st);
        holder->append(*page);
        // (Made outside the window, the new page lays itself out again for
        // the window at the next idle moment: tests that hold its controls
        // wait for that with settled().)
    }
    // Lets a new page finish laying itself out for the window.
    void settled() { test::drainMainLoop(); }

    Gtk::Widget* find(const std::string& name) { return findByName(window, name); }
    GetButtons* button(const std::string& name) {
        auto* w = find(name);
        return w ? dynamic_cast<GetButtons*>(w) : nullptr;
    }
    // Taps a styled button (as a release over it does).
    bool tap(const std::string& name) {
        auto* b = button(name);
        if (!b) return false;
        b->pressDown();
        b->tapUp();
        return true;
    }
    // The names listed by a row's selector.
    std::vector<std::string> choices(const std::string& rowTitle) {
        std::vector<std::string> out;
        auto* sel = dynamic_cast<GetPopMenuButton*>(find("selector-" + rowTitle));
        if (!sel) return out;
        Gtk::Widget* body = sel->popover();
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            std::string n = w->get_name();
            if (n.rfind("choice-", 0) == 0) out.push_back(n.substr(7));
            for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) walk(c);
        };
        walk(body);
        return out;
    }
    // Chooses a name in a row's selector, as a tap in its opened list does.
    bool choose(const std::string& rowTitle, const std::string& name) {
        auto* sel = dynamic_cast<GetPopMenuButton*>(find("selector-" + rowTitle));
        if (!sel) return false;
        auto* item = dynamic_cast<GetButtons*>(findByName(sel->popover(), "choice-" + name));
        if (!item) return false;
        item->pressDown();
        item->tapUp();
        return true;
    }
    std::string selectorText(const std::string& rowTitle) {
        return labelText(findByName(find("selector-" + rowTitle), "selectorText"));
    }

    // The window's pixel at (x, y) as drawn now, 0xAARRGGBB.
    Color pixel(int x, int y) { return test::render(*window).at(x, y); }

    // Saves what the window shows now as a PNG.
    void screenshot(const std::string& file) {
        FileIO::makeDirs("screenshots");
        test::render(*window, "screenshots/" + file);
    }

    TempHome home;
    Gtk::Window* window = nullptr;
    Gtk::Box* holder = nullptr;
    Appearances* page = nullptr;
    int refreshes = 0;
    AppearancesState::Appliers savedAppliers;
    // The production links, put back after each test.
    SavedPageLinks savedLinks;
};

} // namespace torvia::test
