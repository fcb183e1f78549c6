// SPDX-License-Identifier: GPL-3.0-or-later
// The Theme tab's upper area in a window on a private desktop session: the
// album of a Pictures folder, setting a wallpaper from it, choosing another
// album, the carousel with and without premium packs, its autoplay setting,
// the pack cards and the Adaptive Theming card.
#include "theming/ThemeTabFixture.hpp"

#include "core/GnomeCmd.hpp"
#include "platform/Async.hpp"
#include "support/Finalized.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/adaptive/AdaptiveCard.hpp"
#include "theming/appearances/AppearancesWidgets.hpp"
#include "ui/LocalPicture.hpp"
#include "ui/MeshGradient.hpp"

#include <gdkmm/pixbuf.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace torvia;
using namespace torvia::test;

// Fontconfig's cache and GLib's start-up allocations (made by library
// constructors) live for the whole process; they are not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:_dl_init\n"; }

namespace {

using Names = std::vector<std::string>;

class UpperArea : public ThemeTabTest {
protected:
    void SetUp() override {
        ThemeTabTest::SetUp();
        installTheme("Arc-Dark");
        setGtkTheme("Arc-Dark");
        // A Pictures folder: three pictures the album shows, and files it
        // leaves out (capital extensions, other kinds, a folder).
        for (const char* name : {"b-lake.png", "a-dunes.jpg", "c-moss.jpeg", "d-night.JPG", "e-sky.PNG", "f-anim.gif"})
            picture("Pictures/" + std::string(name));
        home.write("Pictures/notes.txt", "not a picture");
        FileIO::makeDirs(home.at("Pictures/Sub.jpg.d"));
        setWallpaper(home.at("Pictures/a-dunes.jpg"));
    }

    void picture(const std::string& rel, unsigned rgb = 0x5e81ac, int width = 64, int height = 40) {
        FileIO::makeDirs(FileIO::parent(home.at(rel)));
        auto pb = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, width, height);
        pb->fill((rgb << 8) | 0xff);
        bool png = rel.find(".png") != std::string::npos || rel.find(".PNG") != std::string::npos;
        pb->save(home.at(rel), png ? "png" : "jpeg");
    }
    void setWallpaper(const std::string& path) {
        output({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "file://" + path});
    }
    std::string wallpaper() { return output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri"}); }
    // "wallpaperSample" for a picture, "wallpaperGradient" without one.
    std::string shownSample() {
        auto* sample = page ? page->state().wallpaperSample() : nullptr;
        return sample ? std::string(sample->get_name()) : "";
    }
    void installPacks() { copyTree(sourceRoot() + "/tests/theming/fixtures/KX", home.at("KX")); }
    Names album() {
        Names out;
        for (const auto& e : page->state().wallList) out.push_back(e.name);
        return out;
    }
    int carouselPages() {
        auto* c = dynamic_cast<Gtk::Stack*>(find("carousel"));
        int n = 0;
        for (auto* ch = c ? c->get_first_child() : nullptr; ch; ch = ch->get_next_sibling()) ++n;
        return n;
    }
    // Picks this folder (or file) in the next chooser instead of asking the user.
    void pickNext(std::optional<std::string> path) {
        pageLinks().pickFolder = [path](Gtk::Window*) -> Task<std::optional<std::string>> { co_return path; };
        pageLinks().pickFile = pageLinks().pickFolder;
    }
};

TEST_F(UpperArea, AlbumShowsThePicturesOfTheWallpapersFolder) {
    openTab();
    EXPECT_EQ(album(), (Names{"a-dunes.jpg", "b-lake.png", "c-moss.jpeg"}));
    for (const auto& name : album()) {
        auto* tile = find("albumTile-" + name);
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_EQ(accessibleLabelMismatch(*tile, name), "");
    }
    EXPECT_EQ(find("albumTile-d-night.JPG"), nullptr);
    EXPECT_EQ(find("chooseAlbum"), nullptr);
    // Three columns in a window that is wide but not very wide.
    auto* grid = dynamic_cast<Gtk::Grid*>(find("albumGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(grid->get_child_at(2, 0), nullptr);
    // The pictures arrive.
    EXPECT_TRUE(waitFor([&] {
        std::vector<Gtk::Widget*> tiles;
        findAllByName(window, "albumTile", tiles);
        for (auto* t : tiles)
            if (!dynamic_cast<AlbumTile*>(t)->hasPicture()) return false;
        return tiles.size() == 3;
    }));
}

TEST_F(UpperArea, AWallpaperPathWithBlanksAccentsAndQuotesFindsItsAlbumAndSample) {
    // As the program writes it: a percent-encoded file address, which
    // gsettings prints in double quotes because of the "'".
    picture("My Pictures/été's.jpg", 0xbf616a);
    picture("My Pictures/zweites Bild.png", 0xa3be8c);
    output(GnomeCmd::setPictureUri(home.at("My Pictures/été's.jpg")));
    openTab();
    EXPECT_EQ(album(), (Names{"zweites Bild.png", "été's.jpg"}));
    ASSERT_NE(page->state().wallpaperSample(), nullptr);
    EXPECT_EQ(page->state().wallpaperSample()->get_name(), "wallpaperSample");
}

TEST_F(UpperArea, GnomesOwnWebpAndSvgWallpapersShowInTheSample) {
    // GNOME's own wallpapers, as gnome-backgrounds ships them, copied into
    // the home and set as the wallpaper in turn.
    for (const std::string name : {"adwaita-l.webp", "blobs-l.svg"}) {
        SCOPED_TRACE(name);
        FileIO::makeDirs(home.at("Gnome"));
        std::filesystem::copy_file("/usr/share/backgrounds/gnome/" + name, home.at("Gnome/" + name));
        output(GnomeCmd::setPictureUri(home.at("Gnome/" + name)));
        ASSERT_NE(wallpaper().find(name), std::string::npos);
        openTab();
        // The sample shows the picture, not its gradient.
        EXPECT_TRUE(waitFor([&] { return shownSample() == "wallpaperSample"; }, 30000)) << shownSample();
        pump(100);
        screenshot("theme-tab-gnome-" + name + ".png");
        window->destroy();
        delete window;
        window = nullptr;
        page = nullptr;
        pump(20);
    }
}

TEST_F(UpperArea, GnomesOwnFolderIsAnAlbumThatDecodesThePicturesInView) {
    // All of GNOME's own wallpapers (16 4K WebP and 9 SVG pictures), copied
    // into the home; the default one is the wallpaper.
    const std::string gnome = "/usr/share/backgrounds/gnome";
    Names files;
    for (const auto& e : FileIO::list(gnome))
        if (!e.isDir) {
            files.push_back(e.name);
            copyTree(e.path, home.at("Gnome/" + e.name));
        }
    ASSERT_GE(files.size(), 20u);
    std::sort(files.begin(), files.end());
    output(GnomeCmd::setPictureUri(home.at("Gnome/adwaita-l.webp")));
    openTab();
    Names listed = album();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, files);

    const auto tiles = [&] {
        std::vector<Gtk::Widget*> found;
        findAllByName(window, "albumTile", found);
        std::vector<AlbumTile*> out;
        for (auto* w : found) out.push_back(dynamic_cast<AlbumTile*>(w));
        return out;
    };
    ASSERT_EQ(tiles().size(), files.size());
    // The tiles in view get their pictures, never more decoding at once
    // than the slots, and the others are not decoded at all.
    int most = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            most = std::max(most, LocalPicture::running());
            for (AlbumTile* t : tiles())
                if (t->nearView() && !t->hasPicture() && !t->failed()) return false;
            return LocalPicture::running() == 0 && LocalPicture::waiting() == 0;
        },
        60000));
    EXPECT_LE(most, LocalPicture::slots());
    int shown = 0, later = 0;
    for (AlbumTile* t : tiles()) {
        EXPECT_FALSE(t->failed()) << t->path();
        if (t->nearView()) {
            ++shown;
            EXPECT_TRUE(t->hasPicture()) << t->path();
        } else {
            ++later;
            EXPECT_FALSE(t->hasPicture()) << t->path();
        }
    }
    EXPECT_GE(shown, 3);
    EXPECT_GE(later, 8);
    pump(100);
    screenshot("theme-tab-gnome-album.png");

    // Scrolled to its end, the album shows its last pictures.
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(find("albumGrid")->get_parent()->get_parent());
    ASSERT_NE(scroll, nullptr);
    auto adj = scroll->get_vadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    AlbumTile* last = tiles().back();
    EXPECT_TRUE(waitFor([&] { return last->hasPicture(); }, 60000)) << last->path();
    EXPECT_FALSE(last->failed());
}

TEST_F(UpperArea, ASlideshowWallpaperShowsItsFirstPictureInTheSample) {
    // GNOME's slideshow form, its first picture one of GNOME's WebP ones.
    FileIO::makeDirs(home.at("Show"));
    std::filesystem::copy_file("/usr/share/backgrounds/gnome/adwaita-d.webp", home.at("Show/first.webp"));
    home.write("Show/show.xml", "<background>\n  <starttime><year>2011</year><month>11</month></starttime>\n"
                                "  <static>\n    <duration>1795.0</duration>\n    <file>" +
                                    home.at("Show/first.webp") + "</file>\n  </static>\n</background>\n");
    output(GnomeCmd::setPictureUri(home.at("Show/show.xml")));
    openTab();
    EXPECT_TRUE(waitFor([&] { return shownSample() == "wallpaperSample"; }, 30000)) << shownSample();
}

TEST_F(UpperArea, AnAlbumOfOnePictureKeepsATilesWidth) {
    picture("Solo/only.jpg", 0xbf616a);
    output(GnomeCmd::setPictureUri(home.at("Solo/only.jpg")));
    openTab();
    ASSERT_EQ(album(), (Names{"only.jpg"}));
    auto* grid = find("albumGrid");
    auto* tile = find("albumTile-only.jpg");
    ASSERT_TRUE(grid && tile);
    ASSERT_TRUE(waitFor([&] { return grid->get_width() > 0; }));
    // One column of three, not the whole album.
    EXPECT_LT(tile->get_width(), grid->get_width() / 2) << tile->get_width() << " of " << grid->get_width();
}

TEST_F(UpperArea, TappingATileSetsTheWallpaper) {
    openTab();
    int before = refreshes;
    ASSERT_TRUE(tap("albumTile-c-moss.jpeg"));
    ASSERT_TRUE(waitFor([&] { return refreshes > before; }));
    EXPECT_EQ(wallpaper(), "'file://" + home.at("Pictures/c-moss.jpeg") + "'");
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri-dark"}),
              "'file://" + home.at("Pictures/c-moss.jpeg") + "'");
    EXPECT_NE(find("wallpaperButton"), nullptr);
}

TEST_F(UpperArea, AHostileAlbumShowsItsGoodPictureAndBlocksNothing) {
    // Files named as pictures that are none: a FIFO nobody writes, a link to
    // /dev/zero and a 70 MB file (over the picture cap), beside one picture.
    FileIO::makeDirs(home.at("Hostile"));
    ASSERT_EQ(mkfifo(home.at("Hostile/a-fifo.jpg").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", home.at("Hostile/b-zero.jpg"));
    const int fd = ::open(home.at("Hostile/c-huge.png").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(70) << 20), 0);
    ::close(fd);
    picture("Hostile/d-good.jpg", 0xa3be8c, 2400, 1500);
    setWallpaper(home.at("Hostile/d-good.jpg"));
    openTab();
    ASSERT_EQ(album(), (Names{"a-fifo.jpg", "b-zero.jpg", "c-huge.png", "d-good.jpg"}));
    auto tile = [&](const std::string& name) {
        return dynamic_cast<AlbumTile*>(findByName(find("albumTile-" + name), "albumTile"));
    };
    auto shown = [&] {
        for (const char* bad : {"a-fifo.jpg", "b-zero.jpg", "c-huge.png"})
            if (!tile(bad) || !tile(bad)->failed()) return false;
        return tile("d-good.jpg") && tile("d-good.jpg")->hasPicture();
    };
    // The tab answers while the pictures load: a rebuild keeps the loads
    // it started (none is started twice) and the tiles get what arrives.
    page->state().toggleAlbumExpanded();
    page->state().toggleAlbumExpanded();
    ASSERT_TRUE(waitFor(shown));
    // Every read has ended: no worker waits on the FIFO.
    EXPECT_TRUE(waitFor([] { return LocalPicture::running() == 0 && LocalPicture::waiting() == 0; }));
    EXPECT_TRUE(page->state().thumbnailsLoading.empty());
    // The good picture was decoded to cover its tile, not at its own size.
    auto& good = page->state().thumbnails.at(home.at("Hostile/d-good.jpg"));
    ASSERT_TRUE(good.texture);
    EXPECT_GE(good.texture->get_width(), tile("d-good.jpg")->get_width());
    EXPECT_GE(good.texture->get_height(), tile("d-good.jpg")->get_height());
    EXPECT_LT(good.texture->get_width(), 2400 / 3);
    // A rebuild shows what was found without reading anything again.
    page->rebuild();
    EXPECT_TRUE(shown());
    EXPECT_TRUE(page->state().thumbnailsLoading.empty());
    EXPECT_EQ(LocalPicture::running(), 0);
    ASSERT_NE(page->state().wallpaperSample(), nullptr);
    EXPECT_EQ(page->state().wallpaperSample()->get_name(), "wallpaperSample");
    pump(100);
    screenshot("theme-tab-hostile-album.png");
}

TEST_F(UpperArea, ChoosingAnAlbumSetsItsFirstPicture) {
    picture("Holiday/z-last.png", 0xa3be8c);
    picture("Holiday/m-first.jpg", 0xd08770);
    openTab();
    int before = refreshes;
    pickNext(home.at("Holiday"));
    ASSERT_TRUE(tap("albumChoose"));
    ASSERT_TRUE(waitFor([&] { return refreshes > before; }));
    EXPECT_EQ(album(), (Names{"m-first.jpg", "z-last.png"}));
    EXPECT_EQ(wallpaper(), "'file://" + home.at("Holiday/m-first.jpg") + "'");
    EXPECT_NE(page->state().wallpaperSample(), nullptr);
}

TEST_F(UpperArea, AnAlbumWithoutPicturesLeavesTheWallpaperAndOffersChooseAnAlbum) {
    FileIO::makeDirs(home.at("Empty"));
    home.write("Empty/readme.md", "nothing to see");
    openTab();
    const std::string before = wallpaper();
    pickNext(home.at("Empty"));
    ASSERT_TRUE(tap("albumChoose"));
    ASSERT_TRUE(waitFor([&] { return find("chooseAlbum") != nullptr && page->state().wallpaperSample(); }));
    EXPECT_TRUE(page->state().wallList.empty());
    EXPECT_EQ(wallpaper(), before);
    EXPECT_EQ(accessibleLabelMismatch(*find("chooseAlbum"), "Choose an Album"), "");

    // A cancelled chooser changes nothing.
    pickNext(std::nullopt);
    int refreshesBefore = refreshes;
    ASSERT_TRUE(tap("chooseAlbum"));
    pump(100);
    EXPECT_EQ(refreshes, refreshesBefore);
    EXPECT_NE(find("chooseAlbum"), nullptr);
}

TEST_F(UpperArea, TheSampleSetsAPickedFileAndShowsItsFolder) {
    picture("Other/one.png", 0x88c0d0);
    openTab();
    int before = refreshes;
    pickNext(home.at("Other/one.png"));
    ASSERT_TRUE(tap("wallpaperButton"));
    ASSERT_TRUE(waitFor([&] { return refreshes > before; }));
    EXPECT_EQ(wallpaper(), "'file://" + home.at("Other/one.png") + "'");
    EXPECT_EQ(album(), (Names{"one.png"}));
}

TEST_F(UpperArea, WithoutPacksTheCarouselHoldsOnlyTheAlbumAndStaysStill) {
    openTab();
    EXPECT_TRUE(PThemes::themeMap.empty());
    EXPECT_EQ(carouselPages(), 1);
    EXPECT_FALSE(page->state().swipCtrl.autoplay());
    page->state().carouselBackgroundTapped();
    EXPECT_EQ(page->state().swipCtrl.page(), 0);
    EXPECT_FALSE(AppData::DataFile.contains("AUTOPLAY"));
}

TEST_F(UpperArea, WithPacksTheCarouselTurnsUntilItsBackgroundIsTapped) {
    installPacks();
    openTab();
    ASSERT_EQ(PThemes::themeMap.size(), 2u);
    EXPECT_EQ(carouselPages(), 2);
    auto& ctrl = page->state().swipCtrl;
    EXPECT_TRUE(ctrl.autoplay());
    // The pack cards, in the registry's order, with their descriptors' texts and colours.
    std::vector<Gtk::Widget*> cards;
    findAllByName(window, "packCard", cards);
    ASSERT_EQ(cards.size(), 2u);
    Names titles;
    for (auto* c : cards) titles.push_back(dynamic_cast<PackCard*>(c)->titleLabel()->get_text());
    Names expected;
    for (const auto& [n, d] : PThemes::themeMap) expected.push_back(d["theme_name"]);
    EXPECT_EQ(titles, expected);
    auto* dune = dynamic_cast<PackCard*>(cards[titles[0] == "Dune Glass" ? 0 : 1]);
    EXPECT_EQ(dune->topLeft(), 0xFF3B4252u);
    EXPECT_EQ(dune->bottomRight(), 0xFFD08770u);
    EXPECT_EQ(dune->descriptionLabel()->get_lines(), 2);
    EXPECT_EQ(accessibleLabelMismatch(*dune, "Dune Glass"), "");

    // Autoplay turns the page (looping) every 3 seconds.
    ASSERT_TRUE(waitFor([&] { return ctrl.page() == 1; }, 4500));

    // The first tap on the background switches autoplay off for good.
    page->state().carouselBackgroundTapped();
    EXPECT_EQ(ctrl.page(), 0);
    EXPECT_FALSE(ctrl.autoplay());
    ASSERT_TRUE(waitFor([&] {
        auto doc = nlohmann::json::parse(home.read(".RuoData/Torvia/data.json"), nullptr, false);
        return doc.is_object() && doc.contains("AUTOPLAY") && doc["AUTOPLAY"] == false;
    }));
    // Later taps only turn it.
    page->state().carouselBackgroundTapped();
    EXPECT_EQ(ctrl.page(), 1);
    page->state().rebuild();
    pump(50);
    EXPECT_EQ(ctrl.page(), 1);
    EXPECT_FALSE(ctrl.autoplay());

    // On the pack page a tap on a card is the card's; the empty corner is the background's.
    auto* carousel = dynamic_cast<Carousel*>(find("carousel"));
    ASSERT_NE(carousel, nullptr);
    cards.clear();
    findAllByName(window, "packCard", cards);
    ASSERT_FALSE(cards.empty());
    graphene_rect_t b;
    ASSERT_TRUE(gtk_widget_compute_bounds(cards[0]->gobj(), GTK_WIDGET(carousel->gobj()), &b));
    EXPECT_TRUE(carousel->controlAt(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2));
    EXPECT_FALSE(carousel->controlAt(carousel->get_width() - 15, carousel->get_height() - 15));
}

TEST_F(UpperArea, LeavingTheTabFreesItsStateWithPacksAndAUserTheme) {
    installPacks();
    openTab();
    // A user theme is applied (the Adaptive Theming card shows) and packs
    // exist (their cards show): every control the tab has is there.
    ASSERT_NE(find("adaptiveCard"), nullptr);
    std::vector<Gtk::Widget*> cards;
    findAllByName(window, "packCard", cards);
    ASSERT_EQ(cards.size(), 2u);
    ASSERT_TRUE(waitFor([&] { return page->state().thumbnails.size() == 3; }));
    // A refresh makes a new page around the same state, as the main window does.
    refresh();
    pump(50);
    std::weak_ptr<AppearancesState> state = page->statePtr();
    Finalized pageGone(*page);
    // Another tab is chosen: the page goes, and with it its state.
    holder->remove(*page);
    page = nullptr;
    EXPECT_TRUE(waitFor([&] { return state.expired() && pageGone(); }, 3000));
}

TEST_F(UpperArea, ApplyThemePackRunsThePackThenRecolours) {
    installPacks();
    openTab();
    int position = PThemes::numberAt(0) == 9 ? 0 : 1;
    ASSERT_EQ(PThemes::numberAt(position), 9);
    int before = refreshes;
    gint64 start = g_get_monotonic_time();
    spawn(page->state().applyPackFromTab(9, PThemes::descriptorAt(position)));
    ASSERT_TRUE(waitFor([&] { return refreshes > before; }, 8000));
    // The pause of 3 seconds comes before the palette is read again.
    EXPECT_GE(g_get_monotonic_time() - start, 3'000'000);
    EXPECT_TRUE(home.exists("KX/UID9/applied.txt"));
    EXPECT_NE(home.read("KX/UID9/conky/weather.sh").find("wget -q -O /tmp/torvia-weather.json"), std::string::npos);
}

TEST_F(UpperArea, AutoplayOffInTheSettingsKeepsTheCarouselStill) {
    installPacks();
    AppData::DataFile["AUTOPLAY"] = false;
    openTab();
    EXPECT_EQ(carouselPages(), 2);
    EXPECT_FALSE(page->state().swipCtrl.autoplay());
}

TEST_F(UpperArea, PackMenuAndLinkedPages) {
    installPacks();
    openTab();
    // The preview gets the card's descriptor and pack number.
    int shownNumber = -1;
    std::string shownName;
    pageLinks().openPackPreview = [&](Gtk::Widget&, nlohmann::json d, int number) -> Task<void> {
        shownNumber = number;
        shownName = d["theme_name"];
        co_return;
    };
    spawn(page->state().openPackPreview(PThemes::numberAt(1), PThemes::descriptorAt(1)));
    ASSERT_TRUE(waitFor([&] { return shownNumber == PThemes::numberAt(1); }));
    EXPECT_EQ(shownName, PThemes::descriptorAt(1)["theme_name"]);
    pageLinks().openPackPreview = nullptr;

    // The online wallpaper icon follows its link; the wallpaper views load
    // again once the page is closed.
    int opened = 0;
    bool closePage = false;
    pageLinks().openOnlineWallpapers = [&](Gtk::Widget&) -> Task<void> {
        ++opened;
        while (!closePage) co_await sleepMs(10);
    };
    ASSERT_TRUE(tap("onlineWallpapers"));
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    ASSERT_TRUE(waitFor([&] { return page->state().wallpaperSample() != nullptr; }));
    Gtk::Widget* sample = page->state().wallpaperSample();
    closePage = true;
    EXPECT_TRUE(waitFor([&] { return page->state().wallpaperSample() && page->state().wallpaperSample() != sample; }));
}

TEST_F(UpperArea, TheTabShownWhenOnlineWallpapersCloseShowsTheNewWallpaper) {
    // What the photo page leaves: a new wallpaper in a folder of its own.
    picture("PexelWallpapers/new-photo.jpg", 0xd08770);
    // The tab as the main window makes it: with the state it had when the
    // page opened; made anew while the page is open (another tab chosen and
    // the Theme tab again) while the old state still lives (its page is
    // going but not gone yet); and made anew once the old state has gone.
    enum class Tab { Kept, AnewOldAlive, AnewOldGone };
    for (Tab row : {Tab::Kept, Tab::AnewOldAlive, Tab::AnewOldGone}) {
        SCOPED_TRACE(row == Tab::Kept           ? "state kept"
                     : row == Tab::AnewOldAlive ? "made anew, old alive"
                                                : "made anew, old gone");
        setWallpaper(home.at("Pictures/a-dunes.jpg"));
        Appearances::releaseTab();
        openTab();
        holder->remove(*page);
        page = Gtk::manage(Appearances::forTab([this] { refresh(); }).release());
        holder->append(*page);
        ASSERT_TRUE(waitFor([&] { return page->state().loaded && find("albumTile-a-dunes.jpg"); }));
        // The page stays open until the test closes it.
        std::optional<CallbackAwaiter<bool>::Completion> closePage;
        int opened = 0;
        pageLinks().openOnlineWallpapers = [&](Gtk::Widget&) -> Task<void> {
            ++opened;
            CallbackAwaiter<bool> closed([&closePage](CallbackAwaiter<bool>::Completion done) { closePage = done; });
            co_await closed;
        };
        ASSERT_TRUE(tap("onlineWallpapers"));
        ASSERT_TRUE(waitFor([&] { return opened == 1 && closePage; }));
        std::shared_ptr<AppearancesState> old;
        if (row != Tab::Kept) {
            std::weak_ptr<AppearancesState> shownBefore = page->statePtr();
            if (row == Tab::AnewOldAlive) old = page->statePtr();
            holder->remove(*page);
            Appearances::releaseTab();
            if (row == Tab::AnewOldGone) {
                ASSERT_TRUE(waitFor([&] { return shownBefore.expired(); }));
            }
            page = Gtk::manage(Appearances::forTab([this] { refresh(); }).release());
            holder->append(*page);
            ASSERT_TRUE(waitFor([&] { return page->state().loaded && find("albumTile-a-dunes.jpg"); }));
        }
        Gtk::Widget* sample = page->state().wallpaperSample();
        setWallpaper(home.at("PexelWallpapers/new-photo.jpg"));
        (*closePage)(true);
        // Generous: under load the album's pictures queue before the sample.
        EXPECT_TRUE(waitFor([&] { return find("albumTile-new-photo.jpg") != nullptr; }, 60000));
        EXPECT_EQ(find("albumTile-a-dunes.jpg"), nullptr);
        EXPECT_TRUE(waitFor(
            [&] { return page->state().wallpaperSample() && page->state().wallpaperSample() != sample; }, 60000));
        old.reset();
        pageLinks().openOnlineWallpapers = nullptr;
        holder->remove(*page);
        page = nullptr;
        Appearances::releaseTab();
        window->destroy();
        delete window;
        window = nullptr;
        pump(20);
    }
}

TEST_F(UpperArea, TheAdaptiveCardFollowsTheSettingAndTheEngine) {
    openTab();
    auto* card = dynamic_cast<MeshGradient*>(find("adaptiveCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(accessibleLabelMismatch(*card, "Adaptive Colours"), "");
    Color altbg = ThemeDt::themeColors.at("altbg");
    EXPECT_EQ(card->colours(), (std::array<Color, 4>{altbg, altbg, altbg, altbg}));
    EXPECT_FALSE(card->animating());
    EXPECT_EQ(labelText(find("adaptiveText")), "Adaptive Colours");

    // While the engine runs the card says so and glows in blues.
    bool release = false;
    pageLinks().genColours = [&release](std::string style) -> Task<void> {
        EXPECT_EQ(style, "tint");
        while (!release) co_await sleepMs(10);
    };
    spawn(page->state().setAdaptiveTheme());
    ASSERT_TRUE(waitFor([&] { return labelText(find("adaptiveText")) == "Setting adaptive colour..."; }));
    card = dynamic_cast<MeshGradient*>(find("adaptiveCard"));
    EXPECT_EQ(card->colours(), (std::array<Color, 4>{0xFFFFFFFF, 0xFFBBDEFB, 0xFF42A5F5, 0xFF1A237E}));
    EXPECT_TRUE(card->animating());
    release = true;
    ASSERT_TRUE(waitFor([&] { return labelText(find("adaptiveText")) == "Adaptive Colours"; }));
    pageLinks().genColours = nullptr;

    // With "AUTOTHEMECOLOR" on: "fg", "bg", "sltbg", "bg".
    AppData::DataFile["AUTOTHEMECOLOR"] = true;
    page->rebuild();
    card = dynamic_cast<MeshGradient*>(find("adaptiveCard"));
    const auto& p = ThemeDt::themeColors;
    EXPECT_EQ(card->colours(), (std::array<Color, 4>{p.at("fg"), p.at("bg"), p.at("sltbg"), p.at("bg")}));

    // Switching adaptive mode off applies the base theme again.
    installTheme("Materia-light");
    FileIO::rename(home.at(".themes/Materia-light"), home.at(".themes/Materia-light-Adaptive"));
    installTheme("Materia-light");
    ThemeDt::gtkThemePath = home.at(".themes/Materia-light-Adaptive");
    runUntilDone(page->state().toggleAdaptiveMode());
    EXPECT_EQ(AppData::DataFile["AUTOTHEMECOLOR"], false);
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Materia-light'");
    EXPECT_EQ(output({"dconf", "read", "/org/gnome/shell/extensions/user-theme/name"}), "'Materia-light'");
    EXPECT_EQ(nlohmann::json::parse(home.read(".config/gtk-4.0/theme-info.json"))["THEME_NAME"], "Materia-light");
}

TEST_F(UpperArea, APageWhoseMenuWasShownGoesCleanly) {
    openTab();
    // The card's secondary tap shows "Toggle adaptive mode"; then the window
    // drops the page, as the main window's refresh does.
    auto* card = dynamic_cast<AdaptiveCard*>(find("adaptiveCard"));
    ASSERT_NE(card, nullptr);
    card->onMenu();
    ASSERT_TRUE(waitFor([&] { return page->menu() && page->menu()->get_mapped(); }));
    ASSERT_NE(find("menu-Toggle adaptive mode"), nullptr);
    page->menu()->popdown();
    holder->remove(*page);
    page = nullptr;
    pump(50);
}

TEST(MeshGradientPaths, SpotsDriftSlowlyInsideTheCard) {
    for (int i = 0; i < 3; ++i) {
        for (double t = 0; t < 60; t += 0.5) {
            auto [x, y] = MeshGradient::spotCentre(i, t);
            EXPECT_GE(x, 0.0);
            EXPECT_LE(x, 1.0);
            EXPECT_GE(y, 0.0);
            EXPECT_LE(y, 1.0);
            auto [x2, y2] = MeshGradient::spotCentre(i, t + 0.05);
            EXPECT_LT(std::hypot(x2 - x, y2 - y), 0.02); // one frame moves it a little
        }
    }
}

} // namespace

namespace {
struct CardWatch {
    Gtk::Label* title;
    Gtk::Label* description;
    bool labelsGoneFirst = false;
    bool notified = false;
};
void cardDisposed(gpointer data, GObject*) {
    auto* w = static_cast<CardWatch*>(data);
    w->notified = true;
    w->labelsGoneFirst = !w->title->get_parent() && !w->description->get_parent();
}
} // namespace

TEST_F(UpperArea, APackCardIsAButtonAndLetsGoOfItsLabelsWhenItsParentGoes) {
    auto* holder = new Gtk::Box();
    auto* card = Gtk::make_managed<PackCard>("Fixture", "A pack", 0xFF112233u, 0xFF445566u, false);
    int taps = 0;
    card->onTap = [&taps] { ++taps; };
    holder->append(*card);
    // Assistive technologies see a button whose action is the tap.
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(card->gobj())), GTK_ACCESSIBLE_ROLE_BUTTON);
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(card->gobj()), "card.open", nullptr));
    EXPECT_EQ(taps, 1);
    // The labels are unparented before the toolkit finalizes the card.
    CardWatch watch{card->titleLabel(), card->descriptionLabel()};
    watch.title->reference();
    watch.description->reference();
    g_object_weak_ref(G_OBJECT(card->gobj()), &cardDisposed, &watch);
    delete holder;
    EXPECT_TRUE(watch.notified);
    EXPECT_TRUE(watch.labelsGoneFirst);
    watch.title->unreference();
    watch.description->unreference();
}

// A picture decoded to cover a tile keeps the tile's middle in rows of the
// tile's width: no more bytes than the tile shows (the rows of a copy of a
// part of a picture are the whole picture's otherwise).
TEST_F(UpperArea, ACoveringPictureHoldsNoMoreBytesThanItsBox) {
    struct Case {
        int pictureWidth, pictureHeight, boxWidth, boxHeight;
    };
    for (const Case& c : {Case{2400, 1350, 128, 96}, Case{1350, 2400, 128, 96}, Case{2400, 1350, 256, 128},
                          Case{3840, 2160, 960, 540}, Case{640, 400, 128, 96}}) {
        const std::string rel =
            "Covers/p-" + std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + ".jpg";
        picture(rel, 0x88c0d0, c.pictureWidth, c.pictureHeight);
        const Image image = LocalPicture::decode(home.at(rel), c.boxWidth, c.boxHeight, ImageFit::Cover);
        SCOPED_TRACE(rel + " in " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        EXPECT_EQ(image.width(), c.boxWidth);
        EXPECT_EQ(image.height(), c.boxHeight);
        const int channels = image.hasAlpha() ? 4 : 3;
        const int rowBytes = (c.boxWidth * channels + 3) / 4 * 4;
        EXPECT_LE(gdk_pixbuf_get_rowstride(image.pixbuf()), rowBytes);
        EXPECT_LE(gdk_pixbuf_get_byte_length(image.pixbuf()), gsize(rowBytes) * gsize(c.boxHeight));
    }
}
