// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/themestore/ThemeIconInstaller.hpp"

#include "core/ThemeDt.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/StoreWidgets.hpp"
#include "stores/repository/ThemeicoInfo.hpp"
#include "stores/themestore/StoreHomeView.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/IconButton.hpp"
#include "ui/Layout.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace torvia {

namespace {

// The small orange-bordered "archived" badge.
Gtk::Widget* archivedBadge() {
    // The border is 1.5 pixels wide, and a radius of 100 rounds the badge's ends fully around the
    // small label.
    ui::BoxStyle s;
    s.border = 0xFFFFA500;
    s.borderWidth = 1.5;
    s.radius = 100;
    s.padX = 6;
    s.padY = 1;
    auto* badge = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    badge->setChild(WidsManager::getText("archived", {.size = 10}));
    badge->set_name("archivedBadge");
    badge->set_valign(Gtk::Align::CENTER);
    return badge;
}

} // namespace

// Order matters here. The state's callbacks use rebuild and txcont_, and rebuildNow needs box_,
// bar_ and scroll_. So the first layout comes only after the bar and the scroll area exist, and
// the state starts only after that layout.
ThemeIconInstaller::ThemeIconInstaller(std::string t, StoreContext context)
    : Gtk::Box(Gtk::Orientation::VERTICAL), type(std::move(t)), context_(std::move(context)) {
    set_name("themeIconInstaller");
    set_hexpand(true);
    set_vexpand(true);
    if (auto bg = ui::paletteColor("bg"))
        add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    // The text callback writes into txcont_, which is created on the next line, so it works only
    // once construction has passed there; the other callback only queues a rebuild.
    state_ = std::make_unique<ThemeIconInstallerState>(
        type, context_, [this] { rebuild(); }, [this](const std::string& text) { txcont_->set_text(text); });
    txcont_ = Gtk::EntryBuffer::create();

    // The app bar: back, the search box, then the chips or the navigation.
    ui::BoxStyle barStyle;
    barStyle.fill = ui::paletteColor("bg");
    barStyle.padX = 8;
    barStyle.padY = 8;
    auto* barBox = Gtk::make_managed<ui::AnimatedBox>(barStyle, 0u);
    barBox->set_name("appBar");
    bar_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    bar_->append(*ui::iconButton("go-previous-symbolic", "Back to the main window", "Back to the main window",
                                 [] {
                                     if (auto* f = AppFrame::get()) f->pop();
                                 },
                                 {.size = 17, .bubble = false, .rounded = true}));
    TextBoxOptions tb;
    tb.kind = "src";
    tb.hint = "Search here";
    tb.height = 40;
    // The width is taken from the window as it is now; rebuildNow sets it again whenever the page
    // is laid out.
    tb.width = searchWidth();
    tb.controller = txcont_;
    // Finishing the search box hands the typed text to the state.
    tb.onDone = [this](const std::string& text) { state_->submitted(text); };
    box_ = Gtk::make_managed<GetTextBox>(tb);
    box_->set_name("storeSearch");
    bar_->append(*box_);
    barBox->setChild(bar_);
    append(*barBox);

    scroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll_->set_name("storeScroll");
    scroll_->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll_->set_vexpand(true);
    // The home view's cards and the result tiles follow the window's width;
    // the first layout may have been made before the page was in a window.
    auto* watch = Gtk::make_managed<ui::WidthWatch>([this](int) {
        // Comparing with builtFor_ means an unchanged width makes no new layout. It also means the
        // first real width after a size-less layout triggers one.
        if (ui::windowWidth(*this) != builtFor_) rebuild();
    });
    // The result area is as high as the window allows.
    ui::followWindowSize(*this, [this] {
        // Either dimension differing from the laid-out size rebuilds, because the result area's
        // height follows the window.
        if (std::pair(ui::windowWidth(*this), ui::windowHeight(*this)) != std::pair(builtFor_, builtForHeight_))
            rebuild();
    });
    watch->set_vexpand(true);
    watch->setChild(scroll_);
    append(*watch);

    // The first layout is made at once rather than at idle; without a window yet, body() gives an
    // empty column and the watchers fill it in later.
    rebuildNow();
    state_->start();
}

ThemeIconInstaller::~ThemeIconInstaller() { alive_.revoke(); }

void ThemeIconInstaller::rebuild() { idle_.queue(); }

double ThemeIconInstaller::searchWidth() const { return ui::windowWidth(*this) / 3.5; }

void ThemeIconInstaller::rebuildNow() {
    // The search box is resized first, since its width follows the window.
    box_->setWidth(searchWidth());
    // The tail is swapped on every rebuild because the home view shows chips while any other view
    // shows the navigation buttons.
    if (tail_) bar_->remove(*tail_);
    tail_ = barTail();
    bar_->append(*tail_);
    // The vertical scroll position is kept across the body swap, so a rebuild does not jump back
    // to the top.
    double y = scroll_->get_vadjustment()->get_value();
    scroll_->set_child(*body());
    scroll_->get_vadjustment()->set_value(y);
}

Gtk::Widget* ThemeIconInstaller::barTail() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_name(state_->isHome ? "storeChips" : "storeNavigation");
    if (state_->isHome) {
        for (const std::string& chip : state_->chips) {
            auto* label = WidsManager::getText(chip, {.center = true, .size = 11});
            auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{
                .onTap = [this, chip] { state_->chip(chip); }, .child = label, .lighten = true, .rounded = true});
            // Each chip gets 14 pixels per byte plus 10: "mac os", 6 bytes, gets 94 by 40.
            b->set_size_request(static_cast<int>(14 * chip.size() + 10), 40);
            b->set_name("chip-" + chip);
            ui::setAccessibleLabel(*b, chip);
            row->append(*b);
        }
        // The chips scroll in a narrow window rather than widen it.
        auto* room = Gtk::make_managed<Gtk::ScrolledWindow>();
        // EXTERNAL lets the chips scroll sideways without a scrollbar and without their width
        // forcing the bar wider.
        room->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
        room->set_hexpand(true);
        room->set_child(*row);
        room->set_name("storeChipsRoom");
        return room;
    }
    // Each navigation entry names the state method that its button calls through a member pointer.
    struct Nav {
        const char* icon;
        const char* name;
        void (ThemeIconInstallerState::*act)();
    } navs[] = {{"go-previous-symbolic", "Back", &ThemeIconInstallerState::back},
                {"go-next-symbolic", "Forward", &ThemeIconInstallerState::forward},
                {"view-refresh-symbolic", "Refresh", &ThemeIconInstallerState::refresh},
                {"go-home-symbolic", "Home", &ThemeIconInstallerState::home}};
    for (const auto& n : navs) {
        // The member pointer is copied out so the handler captures the pointer itself by value,
        // not the loop's entry.
        auto act = n.act;
        auto* b = ui::iconButton(n.icon, n.name, n.name, [this, act] { ((*state_).*act)(); },
                                 {.size = 17, .bubble = false, .rounded = true, .lighten = 1.4});
        b->set_size_request(50, 40);
        row->append(*b);
    }
    return row;
}

Gtk::Widget* ThemeIconInstaller::body() {
    // The size is recorded even when it is zero or negative, so the window watchers see a
    // difference once the page is placed and lay it out again.
    builtFor_ = ui::windowWidth(*this);
    builtForHeight_ = ui::windowHeight(*this);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    col->set_name("storeBody");
    // Until the page is in a window there is no size to lay it out for; the
    // body comes once it is there.
    if (builtFor_ <= 0 || builtForHeight_ <= 0) return col;
    const int W = builtFor_;
    // The height is floored at 400, so the result area is never under 200 pixels; a 900-pixel
    // window gives 700.
    const int H = std::max(builtForHeight_, 400);
    col->set_margin(20);
    if (state_->isHome) {
        if (auto* cards = StoreHomeView::promotedCards(W)) col->append(*cards);
    }
    col->append(*ui::gap(20));
    if (state_->isHome) {
        if (auto* groups = StoreHomeView::suggestionGroups(*this, W)) col->append(*groups);
    }
    // A failure text takes precedence over the no-results line. That line shows only away from
    // home, with no results and no load running.
    if (!state_->failureText.empty()) {
        auto* failed = WidsManager::getText(state_->failureText);
        failed->set_name("searchFailure");
        failed->set_wrap(true);
        failed->set_halign(Gtk::Align::START);
        col->append(*failed);
    } else if (state_->results.empty() && !state_->loading && !state_->isHome) {
        auto* none = WidsManager::getText(ThemeIconInstallerLogic::noResultsText);
        none->set_name("noResults");
        col->append(*none);
    }
    col->append(*resultArea(H - 200));
    return col;
}

Gtk::Widget* ThemeIconInstaller::resultArea(int height) {
    if (state_->query.empty()) {
        // Collapsed: the line is there, in the page's colour, with no height.
        auto* idle = WidsManager::getText(ThemeIconInstallerLogic::idleText(type), {.color = "bg"});
        idle->set_name("resultsIdle");
        idle->set_visible(false);
        return idle;
    }
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    list->set_name("results");
    // A query with no results yet gets one placeholder row per 70 pixels: 10 rows for a 700-pixel
    // area.
    if (state_->results.empty()) {
        for (int i = 0; i < height / 70; ++i) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
            row->set_name("placeholderRow");
            row->set_margin(10);
            row->append(*Gtk::make_managed<FutureWid>(nullptr, false, 200, 15));
            row->append(*Gtk::make_managed<FutureWid>(nullptr, false, 100, 11));
            list->append(*row);
        }
    } else {
        for (const auto& r : state_->results) list->append(*resultTile(r));
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_child(*list);
    // The scroller is 20 pixels under the card's height but at least 100: 180 for the smallest,
    // 200-pixel area.
    scroll->set_size_request(-1, std::max(height - 20, 100));
    scroll->set_hexpand(true);
    auto* card =
        WidsManager::getContainer({.child = scroll, .height = double(height), .colour = "altbg", .borderRadius = 10});
    card->set_hexpand(true);
    card->set_name("resultArea");
    return card;
}

Gtk::Widget* ThemeIconInstaller::resultTile(const nlohmann::json& record) {
    // A record without a name gives an empty title and the widget name "result-".
    const std::string name = RepoRecord::text(record, "name").value_or("");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    head->append(*WidsManager::getText(name, {.color = "altfg", .size = 15}));
    if (RepoRecord::archived(record)) head->append(*archivedBadge());
    auto* desc = WidsManager::getText(RepoRecord::text(record, "description").value_or("No Description"),
                                      {.maxLines = 3, .opacity = 0.5, .size = 11});
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    // The head and the description already exist, so each FutureWid gets its widget with true.
    col->append(*Gtk::make_managed<FutureWid>(head, true, 200, 15));
    col->append(*Gtk::make_managed<FutureWid>(desc, true, 100, 11));
    col->set_margin(4);
    auto* tile = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this, record] { openRepository(record); }, .child = col, .lighten = true, .lightenFactor = 1.35});
    tile->set_name("result-" + name);
    tile->set_hexpand(true);
    ui::setAccessibleLabel(*tile, name);
    return tile;
}

void ThemeIconInstaller::openRepository(const nlohmann::json& record) {
    // Nothing happens when there is no AppFrame; the flag is true only for the type "Themes",
    // exact case.
    if (auto* frame = AppFrame::get())
        frame->push(std::make_unique<ThemeicoInfo>(record, type == "Themes", context_), AppFrame::Transition::Fade);
}

} // namespace torvia
