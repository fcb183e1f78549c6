// SPDX-License-Identifier: GPL-3.0-or-later
// The new-theme page, the advanced theme maker and the Settings tab in
// windows, with real themes copied into a temporary home: what they show,
// what their controls do, read back from the files they write.
#include "PageTest.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "platform/FileIO.hpp"
#include "support/Dialogs.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "theming/maker/AdvancedThemeMaker.hpp"
#include "theming/newtheme/NewTheme.hpp"
#include "theming/settings/AppSettings.hpp"
#include "theming/settings/AppSettingsLogic.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidsManager.hpp"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace torvia;
using namespace torvia::test;
namespace fs = std::filesystem;

namespace {

// The texts of the open message dialogs.
std::vector<std::string> messages(Gtk::Window* main) {
    std::vector<std::string> out;
    for (auto* w : openDialogs(main)) {
        std::vector<Gtk::Widget*> labels;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x)) out.push_back(l->get_text());
            for (auto* c = x->get_first_child(); c; c = c->get_next_sibling()) walk(c);
        };
        walk(w);
    }
    return out;
}
bool showsMessage(Gtk::Window* main, const std::string& text) {
    for (const auto& m : messages(main))
        if (m == text) return true;
    return false;
}
void closeMessages(Gtk::Window* main) {
    for (auto* d : openDialogs(main)) d->dismiss();
    for (auto* w : Gtk::Window::list_toplevels())
        if (w != main && w->get_visible()) w->close();
    pump(30);
}
// The first styled button below root whose text or accessible name is text.
GetButtons* button(Gtk::Widget* root, const std::string& text) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<GetButtons*>(root); b && b->text() == text) return b;
    for (auto* c = root->get_first_child(); c; c = c->get_next_sibling())
        if (auto* f = button(c, text)) return f;
    return nullptr;
}
GetButtons* buttonAnywhere(Gtk::Window* main, const std::string& text) {
    for (auto* w : Gtk::Window::list_toplevels())
        if (w->get_visible())
            if (auto* b = button(w, text)) return b;
    (void)main;
    return nullptr;
}
void tap(GetButtons* b) {
    ASSERT_NE(b, nullptr);
    b->pressDown();
    b->tapUp();
}

class PagesWindow : public PageTest {
protected:
    TempHome home;
    AppFrame* frame = nullptr;
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = "/usr/share/themes";
        fs::create_directories(home.at(".themes"));
        fs::copy("/usr/share/themes/Materia", home.at(".themes/Materia"), fs::copy_options::recursive);
        runUntilDone(ThemeManager::populateThemeList());
    }
    void TearDown() override {
        closeMessages(window);
        PageTest::TearDown();
    }
    template <typename Page>
    Page* push(std::unique_ptr<Page> page, int w = 1200, int h = 800) {
        frame = Gtk::make_managed<AppFrame>();
        frame->setHome(std::make_unique<Gtk::Box>());
        showPage(frame, w, h);
        Page* p = page.get();
        frame->push(std::move(page), AppFrame::Transition::None);
        waitFor([&] { return p->get_mapped(); });
        pump(100);
        return p;
    }
};

TEST_F(PagesWindow, NewThemeBuildsRefusesAndOpensTheMaker) {
    auto* page = push(std::make_unique<NewTheme>(home.at(".themes/Materia")));
    auto* name = dynamic_cast<GetTextBox*>(findByName(page, "themeName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Materia-MOD");
    screenshot("new-theme");

    // Choices from the menus: the GTK 3 part from Arc.
    auto* gtk3 = dynamic_cast<GetPopMenuButton*>(findByName(page, "menu-GTK-3.0"));
    ASSERT_NE(gtk3, nullptr);
    tap(button(gtk3->popover(), "Arc"));
    ASSERT_TRUE(waitFor([&] { return page->state().choices.gtk3 == "/usr/share/themes/Arc"; }));
    // Typed but not submitted: not used.
    name = dynamic_cast<GetTextBox*>(findByName(page, "themeName"));
    name->tx()->set_text("Typed Only");
    tap(button(page, "Create Theme"));
    ASSERT_TRUE(waitFor([&] { return showsMessage(window, NewTheme::successText); }));
    EXPECT_FALSE(fs::exists(home.at(".themes/Typed Only")));
    EXPECT_EQ(FileIO::readTextSync(home.at(".themes/Materia-MOD/gtk-3.0/gtk.css")),
              FileIO::readTextSync("/usr/share/themes/Arc/gtk-3.0/gtk.css"));
    screenshot("new-theme-created");
    closeMessages(window);

    // The same name again, and a hostile one: refused with a message.
    tap(button(page, "Create Theme"));
    ASSERT_TRUE(waitFor([&] { return showsMessage(window, NewThemeLogic::existsMessage); }));
    closeMessages(window);
    name = dynamic_cast<GetTextBox*>(findByName(page, "themeName"));
    name->tx()->set_text("../outside");
    name->submit();
    tap(button(page, "Advanced Mode"));
    ASSERT_TRUE(waitFor([&] { return showsMessage(window, NewThemeLogic::badNameMessage); }));
    EXPECT_EQ(frame->top(), page) << "a failed build opens no maker";
    closeMessages(window);

    // Advanced Mode after a build that succeeded: the maker on the new theme.
    name = dynamic_cast<GetTextBox*>(findByName(page, "themeName"));
    name->tx()->set_text("Materia Advanced");
    name->submit();
    tap(button(page, "Advanced Mode"));
    AdvancedThemeMaker* maker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (maker = dynamic_cast<AdvancedThemeMaker*>(frame->top())) != nullptr; }));
    EXPECT_EQ(maker->state.newThemePath, home.at(".themes/Materia Advanced"));
    EXPECT_EQ(maker->state.oldThemePath, home.at(".themes/Materia"));
    ASSERT_TRUE(waitFor([&] { return !maker->state.loading; }, 10000));
    pump(100);
    screenshot("theme-maker");
    frame->pop(AppFrame::Transition::None);
    EXPECT_TRUE(waitFor([&] { return frame->top() == page; }));
}

TEST_F(PagesWindow, MakerReplacesThroughItsMenusAndSaves) {
    fs::copy("/usr/share/themes/Arc", home.at(".themes/Arc-MOD"), fs::copy_options::recursive);
    auto* maker = push(std::make_unique<AdvancedThemeMaker>("/usr/share/themes/Arc-Dark", home.at(".themes/Arc-MOD")));
    ASSERT_TRUE(waitFor([&] { return !maker->state.loading; }, 10000));
    pump(50);
    // A chip of a part's block (under the part's heading), by its name or
    // the first one: its menu replaces the section. (The GTK stylesheets,
    // read from Arc's bundle, have sections named as the Shell's do.)
    using Part = AdvancedThemeMakerState::Part;
    const auto chipIn = [&](Part part, const std::string& name) -> GetPopMenuButton* {
        const auto inBlock = [&](Gtk::Widget* w) {
            for (; w; w = w->get_parent()) {
                auto* first = dynamic_cast<Gtk::Label*>(w->get_first_child());
                if (first && first->get_text() == AdvancedThemeMakerState::heading(part)) return true;
            }
            return false;
        };
        std::vector<Gtk::Widget*> chips;
        findAllByName(maker, "section", chips);
        for (auto* c : chips) {
            auto* m = dynamic_cast<GetPopMenuButton*>(c);
            auto* l = m ? findType<Gtk::Label>(m->menuButton()) : nullptr;
            if (l && (name.empty() || l->get_text().raw() == name) && inBlock(m)) return m;
        }
        return nullptr;
    };
    GetPopMenuButton* calendar = chipIn(Part::Shell, "Calendar");
    ASSERT_NE(calendar, nullptr);
    tap(button(calendar->popover(), "Replace variable..."));
    auto& shell = maker->state.pair(Part::Shell);
    ASSERT_TRUE(waitFor([&] { return !shell.modded.editedIndices.empty(); }));
    pump(50);
    // The GTK 4 stylesheet's "Calendar" too (light and dark differ there):
    // the last file the save writes.
    GetPopMenuButton* gtk4Chip = chipIn(Part::GTK4, "Calendar");
    ASSERT_NE(gtk4Chip, nullptr);
    tap(button(gtk4Chip->popover(), "Replace variable..."));
    auto& gtk4Pair = maker->state.pair(Part::GTK4);
    ASSERT_TRUE(waitFor([&] { return !gtk4Pair.modded.editedIndices.empty(); }));
    pump(50);
    screenshot("theme-maker-replaced");
    const std::string dark = shell.source.fetchNamedPortion(shell.source.getNamedIndex("Calendar"));
    auto* save = findByName(maker, "saveTheme");
    ASSERT_NE(save, nullptr);
    // The page is left while it saves: the save goes on to the last file.
    const std::string gtk3 = home.at(".themes/Arc-MOD/gtk-3.0/gtk.css");
    const std::string gtk4 = home.at(".themes/Arc-MOD/gtk-4.0/gtk.css");
    const auto inode = [](const std::string& f) {
        struct stat st {};
        return ::stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t gtk3Before = inode(gtk3), gtk4Before = inode(gtk4);
    const std::string gtk3Text = FileIO::readTextSync(gtk3);
    ASSERT_NE(gtk4Before, ino_t(0));
    // What the save icon starts, with the page popped at once after it.
    bool gone = false;
    maker->signal_destroy().connect([&gone] { gone = true; });
    spawn(maker->save(), "Saving the theme");
    frame->pop(AppFrame::Transition::None);
    ASSERT_TRUE(waitFor([&] { return gone; }));
    EXPECT_TRUE(waitFor([&] {
        return FileIO::readTextSync(home.at(".themes/Arc-MOD/gnome-shell/gnome-shell.css")).find(dark) !=
               std::string::npos;
    }));
    EXPECT_TRUE(waitFor([&] { return inode(gtk4) != gtk4Before; }));
    // The packed GTK 3 stylesheet, unchanged, still only imports its bundle.
    EXPECT_EQ(inode(gtk3), gtk3Before);
    EXPECT_EQ(FileIO::readTextSync(gtk3), gtk3Text);
    pump(100);
}

TEST_F(PagesWindow, SettingsTabSwitchesCacheShellCopyAndReset) {
    home.write(".RuoData/Torvia/data.json", "{}");
    AppData::DataFile = nlohmann::ordered_json::object();
    fs::create_directories(home.at(".RuoData/cache/walls"));
    {
        std::ofstream big(home.at(".RuoData/cache/walls/w.jpg"), std::ios::binary);
        big << std::string(5100 * 1024, 'x');
    }
    int refreshed = 0;
    AppSettings* page = nullptr;
    auto make = [&] {
        auto p = std::make_unique<AppSettings>([&] { ++refreshed; });
        page = p.get();
        return p;
    };
    push(make());
    ASSERT_TRUE(waitFor([&] { return page->state().cacheSize > 0; }));
    const double size = page->state().cacheSize;
    EXPECT_GT(size, 5.0);
    pump(50);
    screenshot("settings-tab");

    // A switch: stored, written, the style value set, the window refreshed.
    auto* animate = dynamic_cast<GetToggleButton*>(findByName(page, "switch-ANIMATE"));
    ASSERT_NE(animate, nullptr);
    EXPECT_TRUE(animate->value());
    ThemeDt::d = 300;
    animate->click();
    ASSERT_TRUE(waitFor([&] { return refreshed == 1; }));
    EXPECT_EQ(ThemeDt::d, 0u);
    runUntilDone(AppData::settled());
    EXPECT_EQ(nlohmann::json::parse(home.read(".RuoData/Torvia/data.json")).value("ANIMATE", true), false);

    // The cache row clears the folder.
    auto* clear = dynamic_cast<GetButtons*>(findByName(page, "clearCache"));
    ASSERT_NE(clear, nullptr);
    tap(clear);
    ASSERT_TRUE(waitFor([&] { return !fs::exists(home.at(".RuoData/cache")); }));
    EXPECT_EQ(page->state().cacheSize, 0.0);

    // The custom scripts entry opens the scripts page on the page stack.
    const size_t depth = frame->depth();
    tap(dynamic_cast<GetButtons*>(findByName(page, "customScripts")));
    ASSERT_TRUE(waitFor([&] { return frame->depth() == depth + 1; }));
    pump(100);
    screenshot("settings-custom-scripts");
    frame->pop(AppFrame::Transition::None);
    ASSERT_TRUE(waitFor([&] { return frame->top() == page; }));

    // The editable Shell copy through its two dialogs.
    tap(dynamic_cast<GetButtons*>(findByName(page, "shellEditable")));
    ASSERT_TRUE(waitFor([&] { return buttonAnywhere(window, "Continue") != nullptr; }));
    tap(buttonAnywhere(window, "Continue"));
    GetTextBox* typed = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (auto* w : Gtk::Window::list_toplevels())
            if (w->get_visible())
                if ((typed = dynamic_cast<GetTextBox*>(findByName(w, "shellCopyName")))) return true;
        return false;
    }));
    pump(50);
    screenshot("settings-shell-copy-name");
    typed->tx()->set_text("Adwaita-Copy");
    typed->submit();
    ASSERT_TRUE(
        waitFor([&] { return FileIO::exists(home.at(".themes/Adwaita-Copy/gnome-shell/gnome-shell.css")); }, 10000));
    closeMessages(window);

    // Reset: the settings file goes, the message has no button, the program closes.
    bool closed = false;
    appWindow::setCloser([&] { closed = true; });
    tap(dynamic_cast<GetButtons*>(findByName(page, "resetSettings")));
    ASSERT_TRUE(waitFor([&] { return showsMessage(window, AppSettings::resetText); }));
    EXPECT_TRUE(waitFor([&] { return !FileIO::exists(home.at(".RuoData/Torvia/data.json")); }));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(waitFor([&] { return closed; }, 6000));
    EXPECT_FALSE(FileIO::exists(home.at(".RuoData/Torvia/data.json"))) << "nothing is written back";
    appWindow::setCloser({});
}

} // namespace
