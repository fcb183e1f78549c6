// SPDX-License-Identifier: GPL-3.0-or-later
// The online wallpaper search and the photo page in a window of their own
// (Xvfb, private session with the keyring and dconf), against a loopback
// Pexels.
#include "core/GnomeCmd.hpp"
#include "core/SystemInfo.hpp"
#include "platform/FileIO.hpp"
#include "stores/wallpapers/OnlineWallpaper.hpp"
#include "stores/wallpapers/PexelsKey.hpp"
#include "stores/wallpapers/PexelsSite.hpp"
#include "stores/wallpapers/PhotoApply.hpp"
#include "stores/wallpapers/Viewonlinewall.hpp"
#include "support/Dialogs.hpp"
#include "support/LoopbackServer.hpp"
#include "support/MainLoop.hpp"
#include "support/Reachability.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SilentServer.hpp"
#include "support/TempHome.hpp"
#include "support/ThemeFixtures.hpp"
#include "theming/PageTest.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace torvia;
using namespace torvia::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class WallpaperPages : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = std::getenv("HOME");
        runUntilDone(PexelsKey::forget());
    }
    std::vector<Gtk::Widget*> named(Gtk::Widget* root, const std::string& name) {
        std::vector<Gtk::Widget*> out;
        findAllByName(root, name, out);
        return out;
    }
    bool picturesSettled(Gtk::Widget* root) {
        std::vector<WebPicture*> pics;
        findAllOfType<WebPicture>(root, pics);
        for (auto* p : pics)
            if (!p->loaded() && !p->failed()) return false;
        return !pics.empty();
    }
    // The highest resident memory of the process, in kB.
    static long peakKb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }
    PexelsSite site;
};

TEST_F(WallpaperPages, KeySearchAndPhoto) {
    auto* page = Gtk::make_managed<OnlineWallpaper>(
        OnlineWallpaperState::Options{.client = PexelsClient(site.baseUrl()), .apiKey = &PexelsKey::load},
        OnlineWallpaper::Addresses{site.baseUrl() + "/", site.baseUrl() + "/api/"});
    showPage(page, 1100, 760);
    EXPECT_EQ(named(page, "emptyResults").size(), 1u);

    // Without a key the page says how to add one.
    page->state().submit("sea view");
    ASSERT_TRUE(waitFor([&] { return !named(page, "keyHint").empty(); }));
    screenshot("online-wallpapers-no-key");

    // The key dialog stores the key; the search then runs.
    page->askForKey();
    MessageDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = findDialog("apiKeyDialog")) != nullptr; }));
    std::vector<GetTextBox*> boxes;
    findAllOfType<GetTextBox>(dialog, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->tx()->set_text(PexelsSite::key);
    GetButtons* save = nullptr;
    std::vector<GetButtons*> buttons;
    findAllOfType<GetButtons>(dialog, buttons);
    for (auto* b : buttons)
        if (b->text() == "Save") save = b;
    ASSERT_TRUE(save);
    save->tapUp();
    ASSERT_TRUE(waitFor([&] { return runUntilDone(PexelsKey::load()) == PexelsSite::key; }));
    ASSERT_TRUE(waitFor([&] { return named(page, "photoTile").size() == 16 && picturesSettled(page); }, 10000));
    pump(300);
    screenshot("online-wallpapers");

    // The photo page sets the wallpaper.
    const auto chosen = page->state().photos()[2];
    auto* photo = Gtk::make_managed<Viewonlinewall>(chosen);
    window->set_child(*photo);
    ASSERT_TRUE(waitFor([&] { return picturesSettled(photo) && !named(photo, "applyWallpaper").empty(); }, 10000));
    pump(1100);
    screenshot("photo-page");
    photo->state().apply();
    EXPECT_FALSE(PhotoApply::applyReady());
    ASSERT_TRUE(waitFor([] { return PhotoApply::applyReady(); }, 10000));
    const std::string file =
        SystemInfo::homeDir + "/PexelWallpapers/" + PhotoApply::fileName(chosen["src"]["original"]);
    EXPECT_EQ(gsettingsGet("org.gnome.desktop.background", "picture-uri"), "'" + GnomeCmd::fileUri(file) + "'");
    EXPECT_EQ(named(photo, "applyWallpaper").size(), 1u);
}

// Every shown control of the search page (with a page of tiles) and of the
// photo page lies inside the window and is what a click at its centre
// lands on, and tells assistive technologies its name, at every window
// size.
TEST_F(WallpaperPages, EveryControlIsReachableAtEverySize) {
    runUntilDone(PexelsKey::save(PexelsSite::key));
    auto* page = Gtk::make_managed<OnlineWallpaper>(
        OnlineWallpaperState::Options{.client = PexelsClient(site.baseUrl()), .apiKey = &PexelsKey::load},
        OnlineWallpaper::Addresses{site.baseUrl() + "/", site.baseUrl() + "/api/"});
    showPage(page, 1100, 720);
    page->state().submit("sea view");
    ASSERT_TRUE(waitFor([&] { return named(page, "photoTile").size() == 16 && picturesSettled(page); }, 10000));
    std::vector<Unreachable> failures;
    auto check = [&](const std::string& name) {
        auto found = unreachableAtEverySize(*window, {.page = name}, [&](int w, int h) {
            auto unnamed = unnamedControls(*window, {.page = name});
            failures.insert(failures.end(), unnamed.begin(), unnamed.end());
            if (h == 900) screenshot("reach." + name + "-" + std::to_string(w));
        });
        failures.insert(failures.end(), found.begin(), found.end());
    };
    check("online-wallpapers");

    // The photo page of one without a description.
    auto chosen = page->state().photos()[1];
    chosen["alt"] = "";
    auto* photo = Gtk::make_managed<Viewonlinewall>(chosen);
    window->set_child(*photo);
    ASSERT_TRUE(waitFor([&] { return picturesSettled(photo) && !named(photo, "applyWallpaper").empty(); }, 10000));
    check("photo-page");
    EXPECT_TRUE(failures.empty()) << report(failures);

    // Its missing description is no empty text told to assistive
    // technologies.
    std::vector<Gtk::Label*> labels;
    findAllOfType<Gtk::Label>(photo, labels);
    for (auto* l : labels) EXPECT_FALSE(l->is_drawable() && l->get_text().empty()) << describe(l);
}

// Pictures from the web of more than 50 megapixels (a PNG of 30000 x 30000
// pixels in a file of some 100 KB, as a repository's page may link) are
// refused by the size they record: each shows the missing-picture look at
// once, the good picture beside them loads, and the process's memory stays
// near where it was.
TEST_F(WallpaperPages, APixelBombFromTheWebIsRefusedBeforeItIsDecoded) {
    TempHome files;
    LoopbackServer web;
    const std::string bomb = FileIO::readTextSync(pixelBomb(files.at("bomb.png")), 8u << 20);
    LoopbackReply bombReply{.body = bomb, .contentType = "image/png"};
    auto good = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 64, 40);
    good->fill(0x5e81acff);
    good->save(files.at("good.png"), "png");
    web.on("/good.png", LoopbackReply{.body = FileIO::readTextSync(files.at("good.png")), .contentType = "image/png"});
    auto* box = Gtk::make_managed<Gtk::Box>();
    std::vector<WebPicture*> bombs;
    for (int i = 0; i < 4; ++i) {
        // Each its own address, so each is downloaded and decoded on its own.
        const std::string path = "/bomb" + std::to_string(i) + ".png";
        web.on(path, bombReply);
        bombs.push_back(Gtk::make_managed<WebPicture>(web.baseUrl() + path));
        box->append(*bombs.back());
    }
    auto* fine = Gtk::make_managed<WebPicture>(web.baseUrl() + "/good.png");
    box->append(*fine);
    // The peak of the process's memory from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peakKb();
    const auto start = std::chrono::steady_clock::now();
    showPage(box, 800, 300);
    EXPECT_TRUE(waitFor([&] { return picturesSettled(box); }, 30000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    for (WebPicture* p : bombs) EXPECT_TRUE(p->failed()) << p->url();
    EXPECT_TRUE(fine->loaded());
    EXPECT_LT(peakKb() - before, 100 * 1024) << "peak went from " << before << " kB";
    window->unset_child();
}

// Closing the photo page while its pictures wait for a server that never
// answers ends their downloads at once: the server sees the connections
// close, nothing is reported as a failure and no partial file stays. Of two
// pictures sharing one download, the one left starts its own when the
// other goes.
TEST_F(WallpaperPages, ClosingThePhotoPageStopsItsDownloads) {
    SilentServer hung;
    const std::string base = hung.baseUrl() + "/";
    nlohmann::ordered_json photo = {
        {"id", 1},
        {"photographer", "Nobody"},
        {"src", {{"small", base + "small.jpg"}, {"large", base + "large.jpg"}, {"original", base + "original.jpg"}}}};
    testing::internal::CaptureStdout();
    auto* page = Gtk::make_managed<Viewonlinewall>(photo);
    showPage(page, 1100, 760);
    // The two pictures of the small size share one download.
    const bool loading = waitFor([&] { return hung.open() == 2; });
    window->unset_child(); // the page closes
    const bool closed = waitFor([&] { return hung.open() == 0; });

    auto* box = Gtk::make_managed<Gtk::Box>();
    auto* first = Gtk::make_managed<WebPicture>(base + "shared.jpg");
    box->append(*first);
    box->append(*Gtk::make_managed<WebPicture>(base + "shared.jpg"));
    window->set_child(*box);
    const bool shared = waitFor([&] { return hung.open() == 1 && hung.accepted() == 3; });
    box->remove(*first);
    const bool handedOn = waitFor([&] { return hung.open() == 1 && hung.accepted() == 4; });
    window->unset_child();
    const bool allClosed = waitFor([&] { return hung.open() == 0; });
    drainMainLoop();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(loading) << out;
    EXPECT_TRUE(closed) << "a download of the closed page still runs";
    EXPECT_TRUE(shared);
    EXPECT_TRUE(handedOn) << "the picture left did not start its own download";
    EXPECT_TRUE(allClosed);
    EXPECT_EQ(out.find("Picture not loaded"), std::string::npos) << out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(SystemInfo::homeDir + "/.RuoData/cache/pictures", ec))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

} // namespace
