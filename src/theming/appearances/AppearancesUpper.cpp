// SPDX-License-Identifier: GPL-3.0-or-later
// The Theme tab's upper area: the wallpaper sample, the carousel of the
// album and the packs, and the Adaptive Theming card.
#include "theming/appearances/Appearances.hpp"

#include "core/AppData.hpp"
#include "core/ThemeDt.hpp"
#include "theming/adaptive/AdaptiveCard.hpp"
#include "theming/appearances/AppearancesWidgets.hpp"
#include "theming/packs/PThemes.hpp"
#include "theming/packs/PackLook.hpp"
#include "ui/Accessible.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/IconButton.hpp"
#include "ui/Layout.hpp"
#include "ui/MeshGradient.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/grid.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <cmath>
#include <iostream>

namespace torvia {

namespace {

// A thumbnail without a texture shows the tile's missing-picture icon. Otherwise the texture goes
// in, faded in only when asked: kept pictures are shown at once on a rebuild, and newly loaded
// ones fade in.
void showIn(AlbumTile& tile, const AppearancesState::Thumbnail& t, bool fade) {
    if (t.failed()) tile.setFailed();
    else tile.setPicture(t.texture, fade);
}

} // namespace

Gtk::Widget* Appearances::buildUpperArea() {
    auto& st = *state_;
    // The height is a share of the window height. For a window 760 high it is 760 / 3.8 = 200 with
    // the album collapsed, and 760 / 2 = 380 expanded.
    double height = windowHeight() / (st.albumExpanded ? 2.0 : 3.8);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->set_name("upperArea");
    row->append(*buildSampleHolder());

    auto* right = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    right->set_hexpand(true);
    std::vector<Gtk::Widget*> pages{buildAlbumPage()};
    // The pack page is added only when packs are known, so the carousel can hold the album page
    // alone.
    if (!PThemes::themeMap.empty()) pages.push_back(buildPackPage());
    auto* carousel = Gtk::make_managed<Carousel>(st.swipCtrl, pages);
    carousel->set_vexpand(true);
    // The carousel holds the state weakly, so a tap that comes after the state has ended does
    // nothing.
    std::weak_ptr<AppearancesState> weak = state_;
    carousel->onBackgroundTap = [weak] {
        if (auto s = weak.lock()) s->carouselBackgroundTapped();
    };
    right->append(*carousel);
    if (st.showAdaptiveCard()) right->append(*buildAdaptiveCard());
    row->append(*right);

    // The page slides from the height shown last to the new one. On the first build there is none,
    // so from equals height and SizedBox starts no animation. Collapsed to expanded in a 760-high
    // window goes from 200 to 380.
    double from = st.shownUpperHeight.value_or(height);
    st.shownUpperHeight = height;
    return Gtk::make_managed<SizedBox>(row, Gtk::Orientation::VERTICAL, from, height);
}

Gtk::Widget* Appearances::buildSampleHolder() {
    auto& st = *state_;
    auto stp = state_;
    // When the album is enlarged, the sample shrinks to a fixed 100 pixels so the carousel gets
    // the room. Otherwise it takes a third of the window width.
    double width = st.albumExpanded ? 100.0 : windowWidth() / 3.0;
    sampleHolder_ = Gtk::make_managed<ui::Bin>();
    sampleHolder_->set_name("wallpaperHolder");
    // The holder lets go of the sample when it goes (the state keeps it).
    sampleHolder_->signal_destroy().connect([slot = sampleSlot_, holder = sampleHolder_] {
        if (*slot == holder) *slot = nullptr;
    });
    *sampleSlot_ = sampleHolder_;
    // The sample belongs to the state and moves from holder to holder. A widget can have only one
    // parent, so it is taken from any old parent before it is set here.
    if (Gtk::Widget* sample = st.wallpaperSample()) {
        // A page that is going but not gone yet may still hold it.
        if (auto* old = dynamic_cast<ui::Bin*>(sample->get_parent())) old->setChild(nullptr);
        else if (sample->get_parent()) sample->unparent();
        sample->set_hexpand(true);
        sample->set_vexpand(true);
        sampleHolder_->setChild(sample);
    } else {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("wallpaperSpinner");
        spinner->start();
        spinner->set_size_request(32, 32);
        sampleHolder_->setChild(spinner);
    }
    // The tap defers the work to an idle callback that runs only while the state lives. spawn then
    // runs the task under the given label.
    auto* button = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap =
            [stp] { ui::idleWhileAlive(stp, [](AppearancesState& s) { spawn(s.sampleTapped(), "Set wallpaper"); }); },
        .child = sampleHolder_});
    button->set_name("wallpaperButton");
    auto* tip = WidsManager::getTooltip(button, "Click to set wallpaper");
    // Same scheme as the upper height: the width slides from the one shown last, and there is no
    // animation on the first build.
    double from = st.shownSampleWidth.value_or(width);
    st.shownSampleWidth = width;
    auto* sized = Gtk::make_managed<SizedBox>(tip, Gtk::Orientation::HORIZONTAL, from, width);
    // The fade plays once, on the first build that has a sample. Later rebuilds show the sample at
    // full opacity at once.
    if (!st.sampleShownOnce && st.wallpaperSample()) {
        st.sampleShownOnce = true;
        sized->fadeIn(100);
    }
    return sized;
}

Gtk::Widget* Appearances::buildAlbumPage() {
    auto stp = state_;
    auto& st = *state_;
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    header->append(*WidsManager::getText("Album", {.fontWeight = ThemeDt::boldText}));
    header->append(*ui::iconButton(
        "document-edit-symbolic", "Choose an Album", "albumChoose",
        [stp] { ui::idleWhileAlive(stp, [](AppearancesState& s) { spawn(s.chooseAlbum(), "Choose an Album"); }); },
        {.size = 13}));
    header->append(*ui::iconButton(
        "view-fullscreen-symbolic", "Enlarge album", "albumExpand",
        [stp] { ui::idleWhileAlive(stp, [](AppearancesState& s) { s.toggleAlbumExpanded(); }); }, {.size = 13}));
    header->append(*ui::iconButton("folder-download-symbolic", "Online Wallpapers", "onlineWallpapers",
                                   [stp] {
                                       ui::idleWhileAlive(stp, [](AppearancesState& s) {
                                           spawn(s.openOnlineWallpapers(), "Online Wallpapers");
                                       });
                                   },
                                   {.size = 13}));
    col->append(*header);

    if (!st.wallList.empty()) {
        // Very wide windows get one column per 250 pixels of window width, at least one, so 1600
        // wide gives 6. Wide windows get 3 and others 1. The ratio is the tile's width over its
        // height.
        int columns = isVeryWide() ? std::max(1, windowWidth() / 250) : isWide() ? 3 : 1;
        double ratio = isWide() ? 1.3 : 2.0;
        auto* grid = Gtk::make_managed<Gtk::Grid>();
        grid->set_name("albumGrid");
        grid->set_row_spacing(8);
        grid->set_column_spacing(8);
        grid->set_column_homogeneous(true);
        int i = 0;
        for (const auto& entry : st.wallList) {
            auto* tile = Gtk::make_managed<AlbumTile>(entry.path, ratio);
            // The tiles are listed so that showThumbnail and the scroll recheck can reach them
            // later.
            albumTiles_.push_back(tile);
            if (auto kept = st.thumbnails.find(entry.path); kept != st.thumbnails.end())
                showIn(*tile, kept->second, false);
            // Each picture is decoded to cover its tile as laid out.
            std::weak_ptr<AppearancesState> weak = stp;
            // The tile reports its laid-out size in device pixels. wantThumbnail decides whether
            // that calls for a new load.
            tile->onSized = [weak, path = entry.path](int w, int h) {
                if (auto s = weak.lock()) s->wantThumbnail(path, w, h);
            };
            std::string path = entry.path;
            auto* button = Gtk::make_managed<GetButtons>(
                ButtonOptions{.onTap =
                                  [stp, path] {
                                      ui::idleWhileAlive(stp, [path](AppearancesState& s) {
                                          spawn(s.albumTileTapped(path), "Set wallpaper");
                                      });
                                  },
                              .child = tile});
            button->set_name("albumTile-" + entry.name);
            ui::setAccessibleLabel(*button, entry.name);
            button->set_hexpand(true);
            // Tiles fill the grid row by row. With 3 columns, tile 4 lands in row 1, column 1.
            grid->attach(*button, i % columns, i / columns);
            ++i;
        }
        // Fewer pictures than columns: empty cells keep each tile one
        // column wide instead of spreading it over the album.
        for (int empty = i; empty < columns; ++empty) {
            // Each filler cell expands like a tile, so the homogeneous columns keep their width.
            auto* cell = Gtk::make_managed<Gtk::Box>();
            cell->set_hexpand(true);
            grid->attach(*cell, empty, 0);
        }
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroll->set_vexpand(true);
        scroll->set_child(*grid);
        // Tiles scrolled into view ask for their pictures then.
        const auto recheck = [this] {
            for (AlbumTile* tile : albumTiles_) tile->recheck();
        };
        // Both a scroll (value) and a change of bounds or page size (for example a resize) can
        // bring tiles into view. The connections are kept in albumScroll_.
        albumScroll_.push_back(scroll->get_vadjustment()->signal_value_changed().connect(recheck));
        albumScroll_.push_back(scroll->get_vadjustment()->signal_changed().connect(recheck));
        col->append(*scroll);
    } else {
        // With no pictures listed, the album page shows only a centred button that chooses an
        // album.
        auto* choose = Gtk::make_managed<GetButtons>(ButtonOptions{
            .onTap =
                [stp] {
                    ui::idleWhileAlive(stp, [](AppearancesState& s) { spawn(s.chooseAlbum(), "Choose an Album"); });
                },
            .child = WidsManager::getText("Choose an Album", {.size = 15})});
        ui::setAccessibleLabel(*choose, "Choose an Album");
        choose->set_name("chooseAlbum");
        choose->set_halign(Gtk::Align::CENTER);
        choose->set_valign(Gtk::Align::CENTER);
        choose->set_vexpand(true);
        col->append(*choose);
    }
    auto* page = WidsManager::getContainer({.child = col, .colour = "altbg"});
    page->set_name("albumPage");
    return page;
}

// Nothing happens when no thumbnail is kept for the path. Every tile of that path gets the picture
// with a fade, including several tiles if the list names a path twice.
void Appearances::showThumbnail(const std::string& path) {
    auto it = state_->thumbnails.find(path);
    if (it == state_->thumbnails.end()) return;
    for (AlbumTile* tile : albumTiles_)
        if (tile->path() == path) showIn(*tile, it->second, true);
}

Gtk::Widget* Appearances::buildPackPage() {
    auto stp = state_;
    auto& st = *state_;
    auto* flow = ui::tapFlow(5, 5);
    flow->set_name("packList");
    flow->set_valign(Gtk::Align::START);
    // Allows up to 64 cards on a line, so the flow box wraps by the available width.
    flow->set_max_children_per_line(64);
    std::vector<PackCard*> cards;
    for (const auto& pack : PThemes::themeMap) {
        int number = pack.first;
        const nlohmann::json& descriptor = pack.second;
        auto gradient = PackLook::cardGradient(descriptor, ThemeDt::themeColors);
        std::string title = PackLook::text(descriptor, "theme_name");
        auto* card = Gtk::make_managed<PackCard>(title, PackLook::text(descriptor, "description"), gradient.topLeft,
                                                 gradient.bottomRight, st.packHover);
        card->set_name("packCard");
        ui::setAccessibleLabel(*card, title);
        cards.push_back(card);
        // The card holds the pack it shows: a later scan changes neither.
        card->onTap = [stp, number, descriptor] {
            ui::idleWhileAlive(stp, [number, descriptor](AppearancesState& s) {
                spawn(s.openPackPreview(number, descriptor), "Pack preview");
            });
        };
        // The handler belongs to the gesture, which belongs to the card: it
        // holds neither the gesture nor the state, so both go with the page.
        auto click = Gtk::GestureClick::create();
        // Button 0 makes the gesture answer every mouse button. The release handler then sends the
        // secondary button to the menu and all others to the card's tap.
        click->set_button(0);
        Gtk::GestureClick* gesture = click.get();
        std::weak_ptr<AppearancesState> weak = stp;
        click->signal_released().connect([this, weak, number, descriptor, card, gesture](int, double x, double y) {
            if (gesture->get_current_button() == GDK_BUTTON_SECONDARY) {
                double px = x, py = y;
                // The release point is in card coordinates and the menu is placed in the page's.
                // If the translation fails, px and py keep the card coordinates.
                card->translate_coordinates(*this, x, y, px, py);
                showMenuAt("Apply Theme-Pack", "packMenu", px, py, [weak, number, descriptor] {
                    if (auto s = weak.lock()) spawn(s->applyPackFromTab(number, descriptor), "Apply Theme-Pack");
                });
            } else if (auto tap = card->onTap) {
                tap();
            }
        });
        card->add_controller(click);
        flow->append(*card);
    }
    // This makes the flow box's child wrappers unfocusable, so keyboard focus does not stop on
    // them.
    for (auto* child = flow->get_first_child(); child; child = child->get_next_sibling()) child->set_focusable(false);
    // The descriptions show in full while the pointer is over the list.
    auto motion = Gtk::EventControllerMotion::create();
    std::weak_ptr<AppearancesState> weak = stp;
    // It returns when the state is gone or the hover state is unchanged, so repeated enter or
    // leave events do not resize every card again.
    auto setHover = [weak, cards](bool hover) {
        auto s = weak.lock();
        if (!s || s->packHover == hover) return;
        s->setPackHover(hover);
        for (auto* c : cards) c->setFullDescription(hover);
    };
    motion->signal_enter().connect([setHover](double, double) { setHover(true); });
    motion->signal_leave().connect([setHover] { setHover(false); });
    flow->add_controller(motion);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*flow);
    auto* page = WidsManager::getContainer({.child = scroll, .colour = "fg", .opacity = 0.1});
    page->set_name("packPage");
    return page;
}

Gtk::Widget* Appearances::buildAdaptiveCard() {
    auto stp = state_;
    auto& st = *state_;
    // A palette key that is missing falls back to one fixed colour.
    auto key = [](const char* k) { return ui::paletteColor(k).value_or(0xFF808080); };
    std::array<Color, 4> colours;
    // Busy shows a fixed set of colours. Otherwise, if adaptive colours are set to show, the card
    // uses the palette's fg, bg, sltbg and bg. Failing both, all four are altbg.
    if (st.adaptiveBusy) colours = {0xFFFFFFFF, 0xFFBBDEFB, 0xFF42A5F5, 0xFF1A237E};
    else if (AppData::adaptiveColoursShown()) colours = {key("fg"), key("bg"), key("sltbg"), key("bg")};
    else colours = {key("altbg"), key("altbg"), key("altbg"), key("altbg")};
    auto* overlay = Gtk::make_managed<AdaptiveCard>(colours);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    line->set_margin(8);
    auto* text = WidsManager::getText(st.adaptiveBusy ? "Setting adaptive colour..." : "Adaptive Colours",
                                      {.fontWeight = ThemeDt::boldText});
    text->set_name("adaptiveText");
    text->set_hexpand(true);
    text->set_valign(Gtk::Align::CENTER);
    line->append(*text);
    line->append(*ui::paletteIcon("starred-symbolic", 18));
    overlay->setChild(line);
    overlay->set_name("adaptiveCard");
    ui::setAccessibleLabel(*overlay, "Adaptive Colours");
    // The menu callback captures the page itself rather than the state.
    overlay->onMenu = [this] { showAdaptiveMenu(); };
    // The card holds the state weakly: the state outlives no page.
    std::weak_ptr<AppearancesState> weak = stp;
    // The state is locked first, then the work is deferred to an idle callback that runs only if
    // the state is still alive.
    overlay->onTap = [weak] {
        if (auto s = weak.lock())
            ui::idleWhileAlive(
                s, [](AppearancesState& st) { spawn(st.adaptiveCardTapped(), "Adaptive Theming settings"); });
    };
    return WidsManager::getTooltip(overlay, "Use Background image colours in applied GTK Theme.");
}

} // namespace torvia
