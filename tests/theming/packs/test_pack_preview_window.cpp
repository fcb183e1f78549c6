// SPDX-License-Identifier: GPL-3.0-or-later
// The pack preview page in a window, on fixture packs in a temporary home.
#include "support/SavedPageLinks.hpp"
#include "theming/PageTest.hpp"
#include "ui/PageLinks.hpp"

#include "core/SystemInfo.hpp"
#include "support/Finalized.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "theming/packs/KxPlusPreview.hpp"
#include "theming/packs/PThemes.hpp"
#include "theming/packs/PackLook.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/LocalPicture.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include <sys/stat.h>

using namespace torvia;
using namespace torvia::test;

// Tells LeakSanitizer to ignore leaks reported inside libfontconfig, so they do not fail this
// window test binary.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

// One recorded command start: its argument vector and the working directory from its options, or
// "" when none was set.
struct Started {
    std::vector<std::string> argv;
    std::string workingDir;
};

class PackPreviewTest : public PageTest {
protected:
    // The home is pointed at the temporary folder and the registry is emptied. The command and
    // wallpaper hooks become recorders, so an apply never reaches the desktop. The static pause is
    // saved here and restored in TearDown because it outlives each test.
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        PThemes::themeMap.clear();
        savedPause = PThemes::specialPackPauseMs;
        pageLinks().startCommand = [this](std::vector<std::string> argv, CommandOptions o, std::string) {
            started.push_back({argv, o.workingDir.value_or("")});
        };
        pageLinks().setWallpaper = [this](std::string picture) -> Task<void> {
            wallpapers.push_back(picture);
            co_return;
        };
        // A 600 ms pause for pack 6; the waiting-text test raises it to 3000.
        PThemes::specialPackPauseMs = 600;
    }
    // Restores the static state before the base tear-down.
    void TearDown() override {
        PThemes::specialPackPauseMs = savedPause;
        PThemes::themeMap.clear();
        PageTest::TearDown();
    }
    // Writes "KX/UID<n>/tv.json" and rescans the registry.
    void pack(int n, const nlohmann::json& descriptor) {
        // Each call rescans the whole KX folder, so the positions of packs already written can
        // move when a new one sorts before them by name.
        home.write("KX/UID" + std::to_string(n) + "/tv.json", descriptor.dump());
        runUntilDone(PThemes::populatePThemes());
    }
    // Writes a solid, opaque w×h PNG into the temporary home, creating its folders first. A failed
    // save ends only this helper, through ASSERT_TRUE.
    void picture(const std::string& rel, int w, int h) {
        fs::create_directories(fs::path(home.at(rel)).parent_path());
        GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
        gdk_pixbuf_fill(pb, 0x3366ccff);
        ASSERT_TRUE(gdk_pixbuf_save(pb, home.at(rel).c_str(), "png", nullptr, nullptr));
        g_object_unref(pb);
    }
    // The page of the pack at a position of the registry, as its card opens it.
    KxPlusPreview* show(int position) {
        // The page is made managed, so the window that shows it owns it. Calling show again
        // replaces page, and the tests unset the old child first.
        page = Gtk::make_managed<KxPlusPreview>(PThemes::descriptorAt(position), PThemes::numberAt(position));
        showPage(page, 1100, 800);
        return page;
    }
    std::string labelText(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(findByName(page, name));
        return l ? std::string(l->get_text()) : "<none>";
    }
    std::vector<Gtk::Widget*> all(const std::string& name) {
        std::vector<Gtk::Widget*> out;
        findAllByName(page, name, out);
        return out;
    }

    TempHome home;
    KxPlusPreview* page = nullptr;
    std::vector<Started> started;
    std::vector<std::string> wallpapers;
    SavedPageLinks savedLinks;
    unsigned savedPause = 0;
};

// Emitting "clicked" runs the button's handlers directly, without pointer input or focus.
void click(Gtk::Widget* button) {
    ASSERT_TRUE(button);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

// Builds a full descriptor, and each key in extra replaces the default one, so a test changes only
// what it checks.
nlohmann::json descriptor(nlohmann::json extra) {
    nlohmann::json d = {{"theme_name", "Driftwood"},
                        {"version", "1.2"},
                        {"description", "A calm desktop of sand and sea."},
                        {"tags", {"Dark", "Blur", "Conky"}},
                        {"preview", "N/A"},
                        {"color", {"ffffff", "202020", "3366cc"}},
                        {"apply", "true"}};
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
}

// With "N/A" as preview, the page shows the big name and one bar per colour instead of a picture.
TEST_F(PackPreviewTest, NameInLargeLettersOverEqualColourBars) {
    pack(9, descriptor({}));
    show(0);
    EXPECT_EQ(labelText("packName"), "Driftwood");
    EXPECT_EQ(labelText("packVersion"), "1.2");
    EXPECT_EQ(labelText("packDescription"), "A calm desktop of sand and sea.");
    EXPECT_EQ(labelText("packBigName"), "Driftwood");
    EXPECT_EQ(all("packTag").size(), 3u);
    EXPECT_EQ(accessibleLabelMismatch(*all("packTag")[1], "Blur"), "");
    EXPECT_FALSE(findByName(page, "packPreview"));
    ASSERT_TRUE(findByName(page, "appBar"));
    auto* back = findByName(page, "appBarBack");
    ASSERT_TRUE(back);
    EXPECT_EQ(accessibleLabelMismatch(*back, "Back"), "");
    auto* apply = findByName(page, "applyPackButton");
    ASSERT_TRUE(apply);
    EXPECT_EQ(accessibleLabelMismatch(*apply, "Apply Theme-Pack"), "");

    // Each bar must be an AnimatedBox 30 high with a 5-wide frame, and all must be within a pixel
    // of the first bar's width.
    auto bars = all("packColourBar");
    ASSERT_EQ(bars.size(), 3u);
    std::vector<Color> fills, frames;
    for (auto* b : bars) {
        auto* box = dynamic_cast<ui::AnimatedBox*>(b);
        ASSERT_TRUE(box);
        fills.push_back(*box->targetStyle().fill);
        frames.push_back(*box->targetStyle().border);
        EXPECT_EQ(box->targetStyle().borderWidth, 5);
        EXPECT_NEAR(b->get_width(), bars[0]->get_width(), 1);
        EXPECT_EQ(b->get_height(), 30);
    }
    EXPECT_EQ(fills, (std::vector<Color>{0xFFFFFFFF, 0xFF202020, 0xFF3366CC}));
    // Light colours framed in translucent black, dark ones in translucent white.
    // 3366cc has a lightness of exactly 0.5.
    EXPECT_EQ(frames, (std::vector<Color>{0x33000000, 0x99FFFFFF, 0x33000000}));
    // The box is at most 900 wide, centred in the window.
    auto* body = findByName(page, "packBody");
    ASSERT_TRUE(body);
    auto r = bounds(*body, *window);
    // The width is bounded by 900 less 40, with half a pixel for rounding, and the box's centre
    // must lie within 2 pixels of the window's.
    EXPECT_LE(r.size.width, 900 - 40 + 0.5);
    EXPECT_NEAR(r.origin.x + r.size.width / 2, window->get_width() / 2.0, 2);
    // The white bar is drawn white inside its dark frame.
    auto px = render(*bars[0]);
    // y 15 is the middle of the 30-pixel bar, well clear of its 5-pixel frame.
    EXPECT_TRUE(near(px.at(px.width / 2, 15), 0xFFFFFFFF)) << hex(px.at(px.width / 2, 15));
    screenshot("pack-preview-colours");
}

// Uses a "~/" preview that exists: the picture takes the place of the big name and the colour
// bars, and the numeric version 3 prints as "3".
TEST_F(PackPreviewTest, PictureFromTheHomeFolder) {
    picture("KX/UID9/shot.png", 800, 450);
    pack(9, descriptor({{"preview", "~/KX/UID9/shot.png"}, {"version", 3}}));
    show(0);
    // The picture is decoded on a worker; until it arrives its frame waits.
    ASSERT_TRUE(waitFor([&] { return findByName(page, "previewPicture") != nullptr; }));
    auto* pic = dynamic_cast<Gtk::Picture*>(findByName(page, "previewPicture"));
    ASSERT_TRUE(pic);
    // The tooltip carries the expanded absolute path, not the "~/" form in the descriptor.
    EXPECT_EQ(std::string(pic->get_tooltip_text()), home.at("KX/UID9/shot.png"));
    ASSERT_TRUE(pic->get_paintable());
    // An intrinsic width of 800 shows that the whole file was decoded.
    EXPECT_EQ(pic->get_paintable()->get_intrinsic_width(), 800);
    EXPECT_FALSE(findByName(page, "packBigName"));
    EXPECT_TRUE(all("packColourBar").empty());
    EXPECT_EQ(labelText("packVersion"), "3");
    auto* frame = dynamic_cast<ui::AnimatedBox*>(findByName(page, "packPreview"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->targetStyle().radius, 10);
    EXPECT_GT(pic->get_width(), 400);
    screenshot("pack-preview-picture");
}

// Pack 12's preview file does not exist, so its page must reach "previewMissing" and never show a
// picture.
TEST_F(PackPreviewTest, MissingPictureAndSparseDescriptors) {
    // Listed in name order: UID12, UID13, UID14.
    pack(12, descriptor({{"preview", "~/KX/UID12/none.png"}}));
    nlohmann::json sparse = {{"theme_name", "Bare"}, {"preview", "N/A"}, {"color", nlohmann::json::array()}};
    pack(13, sparse);
    pack(14, descriptor({{"color", {"ff0000", "not-a-colour"}}}));

    show(0);
    EXPECT_TRUE(waitFor([&] { return findByName(page, "previewMissing") != nullptr; }));
    EXPECT_FALSE(findByName(page, "previewPicture"));

    // Drops the previous page before show puts the next one in the window.
    window->unset_child();
    show(1);
    // No version: "null"; no tags, no description; no colours: the two fallbacks.
    EXPECT_EQ(labelText("packVersion"), "null");
    EXPECT_EQ(labelText("packDescription"), "");
    EXPECT_TRUE(all("packTag").empty());
    auto bars = all("packColourBar");
    ASSERT_EQ(bars.size(), 2u);
    // The expected fallbacks come from the application palette ThemeDt::themeColors, the one the
    // page uses, so no colour value is fixed in the test.
    auto expected = PackLook::previewColors(sparse, ThemeDt::themeColors);
    EXPECT_EQ(*dynamic_cast<ui::AnimatedBox*>(bars[0])->targetStyle().fill, expected[0]);
    EXPECT_EQ(*dynamic_cast<ui::AnimatedBox*>(bars[1])->targetStyle().fill, expected[1]);

    window->unset_child();
    show(2);
    bars = all("packColourBar");
    ASSERT_EQ(bars.size(), 2u);
    // The valid colour 0 is kept, and "not-a-colour" at position 1 gives the fallback for position
    // 1.
    EXPECT_EQ(*dynamic_cast<ui::AnimatedBox*>(bars[0])->targetStyle().fill, 0xFFFF0000u);
    EXPECT_EQ(*dynamic_cast<ui::AnimatedBox*>(bars[1])->targetStyle().fill,
              PackLook::fallbackColor(1, ThemeDt::themeColors));
}

// Each page must reach "previewMissing" with no picture shown, and once it does
// LocalPicture::running() must be 0.
TEST_F(PackPreviewTest, AHostilePreviewFileShowsAsMissingAndBlocksNothing) {
    // A FIFO nobody writes and a link to /dev/zero as the preview: the page
    // opens at once and shows the missing picture (the UI thread never
    // opens them, the worker refuses them before opening).
    fs::create_directories(home.at("KX/UID15"));
    fs::create_directories(home.at("KX/UID16"));
    // A FIFO with no writer: a plain open for reading would wait for one.
    ASSERT_EQ(mkfifo(home.at("KX/UID15/fifo.png").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", home.at("KX/UID16/zero.png"));
    pack(15, descriptor({{"preview", "~/KX/UID15/fifo.png"}}));
    pack(16, descriptor({{"preview", "~/KX/UID16/zero.png"}}));
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        if (page) window->unset_child();
        show(position);
        EXPECT_TRUE(waitFor([&] { return findByName(page, "previewMissing") != nullptr; }));
        EXPECT_FALSE(findByName(page, "previewPicture"));
        EXPECT_EQ(LocalPicture::running(), 0);
    }
}

// Pack 6's apply pauses for specialPackPauseMs and then copies the GTK 4 part into .config.
// Throughout that time the page must stay in its loading state.
TEST_F(PackPreviewTest, ApplyShowsTheWaitingTextUntilTheApplyHasEnded) {
    // A pause far longer than the checks and the screenshot below take on a
    // loaded machine.
    PThemes::specialPackPauseMs = 3000;
    pack(6, descriptor({{"apply", "./install.sh"}}));
    home.write(".themes/Larchmoss-GTK-KX/gtk-4.0/gtk.css", "window {}");
    show(0);
    auto* apply = dynamic_cast<Gtk::Button*>(findByName(page, "applyPackButton"));
    ASSERT_TRUE(apply);
    click(apply);
    // Gives the spawned apply time to start and the page time to rebuild before the checks.
    pump(20);
    EXPECT_TRUE(page->state().loading);
    // While loading, the app bar, Back included, is gone and the waiting text stands in its place.
    EXPECT_FALSE(findByName(page, "appBar"));
    auto* waiting = findByName(page, "waitingText");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(accessibleLabelMismatch(*waiting, "Applying Theme-Pack. Please wait..."), "");
    screenshot("pack-preview-applying");
    // Pack 6 pauses before its copy: still waiting after 300 ms.
    pump(300);
    EXPECT_TRUE(page->state().loading);
    ASSERT_TRUE(waitFor([&] { return !page->state().loading; }, 10000));
    EXPECT_TRUE(findByName(page, "appBar"));
    EXPECT_FALSE(findByName(page, "waitingText"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (std::vector<std::string>{"bash", "-c", "./install.sh"}));
    // The command runs as "bash -c" with the pack's own folder as its working directory.
    EXPECT_EQ(started[0].workingDir, home.at("KX/UID6"));
    // After the pause the pack's GTK 4 part is copied into place.
    EXPECT_TRUE(waitFor([&] { return home.exists(".config/gtk-4.0/gtk.css"); }, 10000));
    EXPECT_EQ(home.read(".config/gtk-4.0/gtk.css"), "window {}");
    // Only the path given to the wallpaper hook is recorded, so no w1.jpg file is needed.
    EXPECT_EQ(wallpapers, (std::vector<std::string>{home.at("KX/UID6/w1.jpg")}));

    // The button works again: the whole apply once more.
    click(findByName(page, "applyPackButton"));
    ASSERT_TRUE(waitFor([&] { return started.size() == 2 && !page->state().loading; }, 10000));
}

// "UID10" sorts before "UID9" by name ('1' < '9'), so the rescan puts pack 10 at position 0 and
// rewrites pack 9. The page must still apply the descriptor and number it was opened with.
TEST_F(PackPreviewTest, ApplyRunsThePackShownWhateverALaterScanFound) {
    pack(9, descriptor({{"apply", "./nine.sh"}}));
    show(0);
    // A scan meanwhile: pack 10 comes first and pack 9 now says otherwise.
    home.write("KX/UID10/tv.json", descriptor({{"apply", "./ten.sh"}}).dump());
    pack(9, descriptor({{"apply", "./changed.sh"}}));
    ASSERT_EQ(PThemes::numberAt(0), 10);
    click(findByName(page, "applyPackButton"));
    ASSERT_TRUE(waitFor([&] { return !page->state().loading && !started.empty(); }, 3000));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv, (std::vector<std::string>{"bash", "-c", "./nine.sh"}));
    EXPECT_EQ(started[0].workingDir, home.at("KX/UID9"));
}

// weather.sh is made a directory, so reading it fails. The apply must end without starting any
// command, with loading cleared and the app bar and button back.
TEST_F(PackPreviewTest, AFailingApplyIsSwallowed) {
    pack(9, descriptor({}));
    // A weather script that cannot be read: the apply fails before its command.
    fs::create_directories(home.at("KX/UID9/weather.sh"));
    show(0);
    click(findByName(page, "applyPackButton"));
    ASSERT_TRUE(waitFor([&] { return !page->state().loading && findByName(page, "appBar"); }, 3000));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(findByName(page, "applyPackButton"));
}

// open pushes the page onto the AppFrame, raising the depth from 1 to 2, and its task finishes
// only after Back pops the page.
TEST_F(PackPreviewTest, OpenedOnTheFrameUntilPopped) {
    pack(9, descriptor({}));
    auto* frame = Gtk::make_managed<AppFrame>();
    window->set_default_size(1000, 700);
    window->set_child(*frame);
    frame->setHome(std::make_unique<Gtk::Box>());
    window->present();
    pump(50);
    bool closed = false;
    auto opener = [](bool* done) -> Task<void> {
        co_await KxPlusPreview::open(PThemes::descriptorAt(0), PThemes::numberAt(0));
        *done = true;
    };
    spawn(opener(&closed));
    pump(50);
    EXPECT_EQ(frame->depth(), 2u);
    auto* top = dynamic_cast<KxPlusPreview*>(frame->top());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->number, 9);
    auto* back = dynamic_cast<Gtk::Button*>(findByName(top, "appBarBack"));
    ASSERT_TRUE(back);
    // Watches the page object, so the test can tell when the popped page has really been freed.
    Finalized gone(*top);
    back->activate();
    ASSERT_TRUE(waitFor([&] { return closed; }, 3000));
    EXPECT_EQ(frame->depth(), 1u);
    // Leaving the page frees it.
    EXPECT_TRUE(waitFor([&] { return gone(); }, 3000));
}

} // namespace
