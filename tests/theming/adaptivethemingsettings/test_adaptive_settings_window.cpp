// SPDX-License-Identifier: GPL-3.0-or-later
// The Adaptive Theming settings page in a window, on a private desktop
// session (real gsettings, dconf and ImageMagick, a real theme copied into a
// temporary home): the preview against the colour search's answer, the
// sliders, the styles, the extra CSS files and "Apply Theme".
#include "theming/PageTest.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "platform/ImageCodec.hpp"
#include "support/Dialogs.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettings.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/scale.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace torvia;
using namespace torvia::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using Logic = AdaptiveThemingSettingsLogic;

class AdaptiveSettingsPage : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = home.at("system");
        FileIO::makeDirs(home.at("system"));
        home.write(".RuoData/Torvia/data.json", "{}");
        AdaptiveTheming::customP.clear();
        // The wallpaper, 70 % DodgerBlue and 30 % orange, and its
        // downscaled copy, made as the program makes it.
        useWallpaper("-size 2800x2160 xc:#1E90FF -size 1040x2160 xc:#FFA500 +append", "wall.jpg");
        copyTree("/usr/share/themes/Materia", home.at(".themes/Materia"));
        ThemeDt::gtkThemePath = home.at(".themes/Materia");
    }
    void TearDown() override {
        ThemeManager::systemThemesDir = "/usr/share/themes";
        ThemeDt::gtkThemePath = "default";
        PageTest::TearDown();
    }
    AdaptiveThemingSettings* show(int width) {
        page = Gtk::make_managed<AdaptiveThemingSettings>([this] { ++refreshed; });
        showPage(page, width, 900);
        EXPECT_TRUE(waitFor([&] { return !page->state().loading; }, 15000));
        auto* stack = dynamic_cast<Gtk::Stack*>(findByName(page, "adaptivePages"));
        EXPECT_TRUE(waitFor([&] { return stack && !stack->get_transition_running(); }));
        pump(50);
        return page;
    }
    // Makes a JPEG wallpaper with these ImageMagick arguments, sets it as
    // the dark wallpaper and waits for its downscaled copy.
    void useWallpaper(const std::string& args, const std::string& name) {
        std::vector<std::string> argv{"convert"};
        std::string word;
        for (char c : args + " ") {
            if (c != ' ') word += c;
            else if (!word.empty()) argv.push_back(std::exchange(word, {}));
        }
        argv.push_back("jpg:" + home.at(name));
        output(argv);
        output({"dconf", "write", "/org/gnome/desktop/background/picture-uri-dark",
                GnomeCmd::variantString(GnomeCmd::fileUri(home.at(name)))});
        runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at(name), home.path()));
        ASSERT_TRUE(ImageResizer::copyIsOf(home.at(name), home.path()));
    }
    Color sampleFill() {
        auto* box = dynamic_cast<ui::AnimatedBox*>(findByName(page, "sampleContent"));
        return box && box->targetStyle().fill ? *box->targetStyle().fill : 0;
    }
    GetButtons* style(const std::string& name) { return dynamic_cast<GetButtons*>(findByName(page, "style-" + name)); }
    Gtk::Scale* slider(const std::string& name) { return dynamic_cast<Gtk::Scale*>(findByName(page, "slider" + name)); }

    TempHome home;
    AdaptiveThemingSettings* page = nullptr;
    int refreshed = 0;
};

} // namespace

TEST_F(AdaptiveSettingsPage, PreviewFollowsTheColourSearchSlidersAndStyles) {
    show(1100);
    auto& st = page->state();
    ASSERT_EQ(AdaptiveTheming::cList.size(), 2u);
    ASSERT_EQ(st.preview.previewColours.size(), 2u);
    EXPECT_EQ(st.preview.previewColours[0].toColor(), AdaptiveTheming::cList[0]);
    EXPECT_NEAR(st.preview.previewColours[0].hue, 210, 2); // DodgerBlue first
    // "tint": the palette's "bg" (a grey) keeps its colour.
    EXPECT_EQ(sampleFill(), ThemeDt::themeColors.at("bg"));
    screenshot("adaptive-settings-tint");

    // Four style buttons in a row, "tint" lit.
    for (const char* name : {"tint", "subtle", "medium", "strong"}) ASSERT_NE(style(name), nullptr) << name;
    EXPECT_TRUE(style("tint")->options().lighten);
    EXPECT_LT(bounds(*style("tint"), *window).origin.x, bounds(*style("subtle"), *window).origin.x);
    style("medium")->tapUp();
    pump(20);
    EXPECT_EQ(st.preview.styleIndex, 2);
    EXPECT_TRUE(style("medium")->options().lighten);
    EXPECT_EQ(sampleFill(), (AdaptiveTheming::cList[0] & 0xFFFFFF) | 0xAA000000u);

    // "Hue." moves every preview colour; "Sat." at 1 changes nothing and
    // goes back to where it was.
    slider("Hue")->set_value(120);
    pump(20);
    EXPECT_EQ(st.preview.adjustments.hueOverride, 120);
    EXPECT_NEAR(HSLColor::fromColor(AdaptiveTheming::cList[1]).hue, 120, 1);
    EXPECT_EQ(sampleFill(), (AdaptiveTheming::cList[0] & 0xFFFFFF) | 0xAA000000u);
    slider("Sat")->set_value(1);
    pump(20);
    EXPECT_FALSE(st.preview.adjustments.saturationFactor);
    EXPECT_EQ(slider("Sat")->get_value(), 0);
    screenshot("adaptive-settings-medium");

    // The settings menu and its "Edit HSV" panel.
    auto* menu = dynamic_cast<GetPopMenuButton*>(findByName(page, "adaptiveSettingsMenu"));
    auto* hsv = dynamic_cast<GetPopMenuButton*>(findByName(page, "editHsv"));
    ASSERT_TRUE(menu && hsv);
    menu->open();
    ASSERT_TRUE(waitFor([&] { return menu->popover()->get_mapped(); }));
    hsv->open();
    ASSERT_TRUE(waitFor([&] { return hsv->popover()->get_mapped(); }));
    pump(400);
    g_mkdir_with_parents("screenshots", 0755);
    g_setenv("TORVIA_DUMP_RENDER", "screenshots/adaptive-settings-hsv.png", TRUE);
    render(*hsv->popover());
    g_unsetenv("TORVIA_DUMP_RENDER");
    hsv->close();
    menu->close();
    pump(50);
}

TEST_F(AdaptiveSettingsPage, ANarrowWindowStacksTheStyles) {
    show(799);
    ASSERT_NE(style("tint"), nullptr);
    EXPECT_GT(bounds(*style("subtle"), *window).origin.y, bounds(*style("tint"), *window).origin.y);
    screenshot("adaptive-settings-narrow");
}

// In a window narrower than the column, the column and the wallpaper box
// take the page's width inside its margins, the box keeping its shape and
// the picture its share of it, and the window keeps its width; the sample
// window keeps its size, clipped by the box.
TEST_F(AdaptiveSettingsPage, ANarrowWindowShrinksTheColumnAndTheWallpaper) {
    show(560);
    auto* column = findByName(page, "adaptiveColumn");
    auto* box = findByName(page, "adaptiveWallpaper");
    auto* picture = findByName(page, "adaptiveWallpaperPicture");
    auto* sample = findByName(page, "sampleWindow");
    ASSERT_TRUE(column && box && picture && sample);
    const auto fit = Logic::columnFor(560);
    ASSERT_TRUE(waitFor([&] { return box->get_width() == fit.width; }));
    EXPECT_EQ(window->get_width(), 560);
    EXPECT_EQ(column->get_width(), 560 - 2 * Logic::columnMargin);
    EXPECT_EQ(box->get_height(), fit.boxHeight);
    EXPECT_EQ(picture->get_width(), fit.pictureWidth);
    EXPECT_EQ(picture->get_height(), fit.boxHeight);
    EXPECT_NEAR(bounds(*box, *window).origin.x, Logic::columnMargin, 1);
    EXPECT_EQ(box->get_overflow(), Gtk::Overflow::HIDDEN);
    EXPECT_EQ(sample->get_width(), 400);
    EXPECT_EQ(sample->get_height(), 200);
    screenshot("adaptive-settings-560");
}

TEST_F(AdaptiveSettingsPage, ExtraCssFilesAreKept) {
    show(1100);
    auto* box = dynamic_cast<GetTextBox*>(findByName(page, "customPathBox"));
    ASSERT_NE(box, nullptr);
    box->tx()->set_text(home.at("app.css"));
    box->submit();
    pump(20);
    EXPECT_EQ(AdaptiveTheming::customP, std::vector<std::string>{home.at("app.css")});
    EXPECT_EQ(AppData::DataFile["customPaths"], nlohmann::ordered_json::array({home.at("app.css")}));
    EXPECT_TRUE(waitFor([&] { return home.read(".RuoData/Torvia/data.json").find("app.css") != std::string::npos; }));
    auto* remove = dynamic_cast<Gtk::Button*>(findByName(page, "removePath0"));
    ASSERT_NE(remove, nullptr);
    g_signal_emit_by_name(remove->gobj(), "clicked");
    EXPECT_TRUE(waitFor([&] { return AdaptiveTheming::customP.empty(); }));
    EXPECT_EQ(findByName(page, "removePath0"), nullptr);
}

TEST_F(AdaptiveSettingsPage, ApplyThemeRunsTheEngineWithThePagesValues) {
    show(1100);
    auto& st = page->state();
    const std::vector<HSLColor> colours = st.preview.previewColours;
    style("strong")->tapUp();
    slider("Hue")->set_value(300);
    pump(20);
    auto* apply = dynamic_cast<GetButtons*>(findByName(page, "applyAdaptive"));
    ASSERT_NE(apply, nullptr);
    apply->tapUp();
    pump(5);
    EXPECT_TRUE(st.loading);
    EXPECT_FALSE(apply->get_sensitive());
    ASSERT_TRUE(waitFor([&] { return !st.applying; }, 60000));
    EXPECT_FALSE(st.loading);
    EXPECT_TRUE(apply->get_sensitive());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(gsettingsGet("org.gnome.desktop.interface", "gtk-theme"), "'Materia-Adaptive'");
    // The copy's stylesheet is the base's recoloured with "strong" and hue 300.
    const std::string base = FileIO::readTextSync(home.at(".themes/Materia/gtk-3.0/gtk.css"));
    EXPECT_EQ(FileIO::readTextSync(home.at(".themes/Materia-Adaptive/gtk-3.0/gtk.css")),
              AdaptiveTheming::recolourText(base, "strong", colours, {.hueOverride = 300}));
}

TEST_F(AdaptiveSettingsPage, ARunThatCannotStartSaysWhy) {
    ThemeDt::gtkThemePath = "default";
    show(1100);
    dynamic_cast<GetButtons*>(findByName(page, "applyAdaptive"))->tapUp();
    ASSERT_TRUE(waitFor([&] { return !page->state().applying; }, 30000));
    EXPECT_EQ(refreshed, 0);
    EXPECT_FALSE(page->state().loading);
    std::vector<MessageDialog*> dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0]->dismiss();
    pump(20);
}

// The page shows the picture its colours come from: the dark wallpaper
// (GNOME's "picture-uri-dark"), also when the light one differs, when there
// is no downscaled copy, and when the copy is of a wallpaper GNOME Settings
// has since replaced.
TEST_F(AdaptiveSettingsPage, ThePreviewShowsThePictureTheColoursComeFrom) {
    auto pixel = [](const Image& image) -> Color {
        GdkPixbuf* p = image.pixbuf();
        const guchar* at =
            gdk_pixbuf_read_pixels(p) + 4 * gdk_pixbuf_get_rowstride(p) + 4 * gdk_pixbuf_get_n_channels(p);
        return 0xFF000000u | (Color(at[0]) << 16) | (Color(at[1]) << 8) | Color(at[2]);
    };
    auto near = [](Color a, Color b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
        return true;
    };
    output({"convert", "-size", "400x300", "xc:#DC143C", "jpg:" + home.at("light.jpg")});
    output({"dconf", "write", "/org/gnome/desktop/background/picture-uri",
            GnomeCmd::variantString(GnomeCmd::fileUri(home.at("light.jpg")))});
    const struct {
        const char* what;
        std::function<void()> arrange;
        Color first; // the picture's corner, and the most frequent colour
    } cases[] = {
        {"no downscaled copy",
         [&] {
             runUntilDone(ImageResizer::settled());
             FileIO::removeFile(ImageResizer::copyPath(home.path()));
         },
         0xFF1E90FF},
        {"a copy of the wallpaper before",
         [&] {
             runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at("wall.jpg"), home.path()));
             output({"convert", "-size", "600x400", "xc:#2E7D32", "jpg:" + home.at("green.jpg")});
             output({"dconf", "write", "/org/gnome/desktop/background/picture-uri-dark",
                     GnomeCmd::variantString(GnomeCmd::fileUri(home.at("green.jpg")))});
         },
         0xFF2E7D32},
    };
    for (const auto& c : cases) {
        c.arrange();
        show(1100);
        ASSERT_TRUE(waitFor([&] { return !page->state().picture.empty(); }, 15000)) << c.what;
        ASSERT_FALSE(AdaptiveTheming::cList.empty()) << c.what;
        EXPECT_TRUE(near(AdaptiveTheming::cList[0], c.first))
            << c.what << ": " << std::hex << AdaptiveTheming::cList[0];
        EXPECT_TRUE(near(pixel(page->state().picture), c.first))
            << c.what << ": the page shows " << std::hex << pixel(page->state().picture);
    }
}

TEST_F(AdaptiveSettingsPage, TheWallpaperWaitsWhileTheMainWindowHoldsThePreview) {
    // Opened while the main window holds the preview back: no picture until
    // the hold ends, then the downscaled wallpaper.
    AppData::holdAdaptivePreview(true);
    show(1100);
    auto* picture = dynamic_cast<Gtk::Picture*>(findByName(page, "adaptiveWallpaperPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(page->state().picture.empty());
    EXPECT_FALSE(picture->get_paintable());
    // Meanwhile a wide wallpaper's copy has been made: shown afresh, it
    // covers its 550 x 360 and does not widen the page.
    useWallpaper("-size 10000x2000 xc:#2E7D32", "wide.jpg");
    AppData::holdAdaptivePreview(false);
    ASSERT_TRUE(waitFor([&] { return bool(picture->get_paintable()); }, 15000));
    EXPECT_EQ(page->state().picture.width(), 1000);
    ASSERT_TRUE(waitFor([&] { return picture->get_width() == 550; }));
    EXPECT_EQ(picture->get_height(), 360);
    EXPECT_EQ(findByName(page, "adaptiveWallpaper")->get_width(), 640);
}

TEST_F(AdaptiveSettingsPage, ApplyThemeWaitsForARunStartedElsewhere) {
    show(1100);
    auto* apply = dynamic_cast<GetButtons*>(findByName(page, "applyAdaptive"));
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->get_sensitive());
    bool done = false;
    auto elsewhere = [&]() -> Task<void> {
        const AdaptiveAdjustments none;
        co_await AdaptiveTheming::genColours("tint", none);
        done = true;
    };
    spawn(elsewhere());
    EXPECT_FALSE(apply->get_sensitive());
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    EXPECT_TRUE(apply->get_sensitive());
    EXPECT_FALSE(page->state().loading);
}
