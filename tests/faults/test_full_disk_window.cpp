// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk under the pages that copy themes: the package picker's Install
// and the Adaptive Theming settings page's "Apply Theme" each say "Error"
// with the reason, and leave no half theme in ~/.themes. Under Xvfb in a
// private desktop session, in a mount namespace of its own.
#include "FullHome.hpp"

#include "core/ImageResizer.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "stores/repository/ThemeIcoInst.hpp"
#include "support/Render.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/PageTest.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettings.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"

#include <gtkmm/label.h>

using namespace torvia;
using namespace torvia::test;

namespace {

class FullDiskWindow : public PageTest {
protected:
    void TearDown() override {
        // The messages go with the test that showed them.
        for (auto* w : Gtk::Window::list_toplevels())
            if (w != window) w->close();
        pump(50);
        ThemeDt::gtkThemePath = "default";
        ThemeManager::systemThemesDir = "/usr/share/themes";
        PageTest::TearDown();
    }
    // A message named name, whether it is a window of its own or a layer of
    // the page's window.
    Gtk::Widget* message(const std::string& name) {
        for (auto* w : Gtk::Window::list_toplevels()) {
            if (!w->get_visible()) continue;
            if (auto* found = findByName(w, name); found && found->get_visible()) return found;
        }
        return nullptr;
    }
    std::string textOf(Gtk::Widget* dialog) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(dialog, "messageText"));
        return label ? std::string(label->get_text()) : std::string();
    }
    // The "Error" message shown after a tap, and its text.
    std::string errorShown(const std::string& shot) {
        Gtk::Widget* found = nullptr;
        waitFor(
            [&] {
                for (auto* w : Gtk::Window::list_toplevels()) {
                    if (!w->get_visible()) continue;
                    auto* l = dynamic_cast<Gtk::Label*>(findByName(w, "messageTitle"));
                    if (l && l->get_text() == "Error") found = w;
                }
                return found != nullptr;
            },
            30000);
        if (!found) return "(no Error message)";
        pump(500);
        test::render(*found, "screenshots/" + shot + ".png");
        return textOf(found);
    }
};

} // namespace

TEST_F(FullDiskWindow, PackagePickerSaysErrorAndLeavesNoHalfTheme) {
    FullHome h;
    REQUIRE_MOUNT(h);
    const std::string download = h.downloadedTheme();
    FileIO::makeDirs(h.at(".themes"));
    h.fillLeaving(kRoomForLessThanATheme);
    auto* frame = Gtk::make_managed<AppFrame>();
    frame->setHome(std::make_unique<Gtk::Box>());
    showPage(frame, 1000, 700);
    frame->push(std::make_unique<ThemeIcoInst>(std::vector<std::string>{download}, true, h.path()),
                AppFrame::Transition::None);
    auto* picker = dynamic_cast<ThemeIcoInst*>(frame->top());
    ASSERT_NE(picker, nullptr);
    pump(50);
    dynamic_cast<GetButtons*>(findByName(picker, "pickerInstall"))->tapUp();
    ASSERT_TRUE(waitFor([&] { return message("installFailed") != nullptr; }, 30000));
    expectClearFullDiskError(textOf(message("installFailed")));
    EXPECT_EQ(message("installing"), nullptr) << "\"Installing...\" stayed";
    pump(500);
    test::render(*message("installFailed"), "screenshots/full-disk-install-error.png");
    EXPECT_EQ(names(h.at(".themes")), std::vector<std::string>{});
    while (frame->depth() > 1) frame->pop(AppFrame::Transition::None);
    pump(20);
}

TEST_F(FullDiskWindow, AdaptiveApplySaysErrorAndKeepsTheOldCopy) {
    FullHome h;
    REQUIRE_MOUNT(h);
    ThemeManager::systemThemesDir = h.outside("system");
    FileIO::makeDirs(h.outside("system"));
    FileIO::makeDirs(h.at(".RuoData/Torvia"));
    FileIO::writeTextSync(h.at(".RuoData/Torvia/data.json"), "{}");
    AdaptiveTheming::customP.clear();
    // The wallpaper and the downscaled copy the colours come from.
    ASSERT_EQ(std::system(("convert -size 2800x2160 xc:#1E90FF -size 1040x2160 xc:#FFA500 +append 'jpg:" +
                           h.at("wall.jpg") + "' && dconf write /org/gnome/desktop/background/picture-uri-dark " +
                           "\"'file://" + h.at("wall.jpg") + "'\"")
                              .c_str()),
              0);
    runUntilDone(ImageResizer::reduceImageSizeAndQuality(h.at("wall.jpg"), h.path()));
    ASSERT_TRUE(ImageResizer::copyIsOf(h.at("wall.jpg"), h.path()));
    h.themeWithOldAdaptiveCopy();
    h.fillLeaving(kRoomForLessThanATheme);

    auto* page = Gtk::make_managed<AdaptiveThemingSettings>([] {});
    showPage(page, 1100, 900);
    ASSERT_TRUE(waitFor([&] { return !page->state().loading; }, 15000));
    pump(50);
    dynamic_cast<GetButtons*>(findByName(page, "applyAdaptive"))->tapUp();
    expectClearFullDiskError(errorShown("full-disk-adaptive-error"));
    EXPECT_TRUE(waitFor([&] { return !page->state().applying; }, 30000));
    EXPECT_EQ(names(h.at(".themes")), (std::vector<std::string>{"Materia", "Materia-Adaptive"}));
    EXPECT_EQ(FileIO::readTextSync(h.at(".themes/Materia-Adaptive/gtk-3.0/gtk.css")), kOldAdaptiveCss);
}
