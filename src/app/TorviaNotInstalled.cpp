// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TorviaNotInstalled.hpp"

#include "app/IntroTimeline.hpp"
#include "core/Easing.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/WidsManager.hpp"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace torvia {

namespace {
// The card's size and the vertical gaps of the final layout: the heading zone, the space above the
// card and the gap between the card and the bar.
constexpr int cardW = 500, cardH = 495, cardTop = 45, headZone = 90, barGap = 12;

// The top of the heading block once the intro ends. The block is 90 + 45 + 495 + 12 + 50 = 692
// pixels and is centred, never above 10; for h = 900, (900 - 692) / 2 = 104.
int blockTop(int h) { return std::max(10, (h - (headZone + cardTop + cardH + barGap + 50)) / 2); }

// The status tiles: a radial gradient from the top-left corner (2.7 times
// the tile's 40-pixel width) with a tick or an error icon.
std::string tileClass(const char* from, const char* to, const char* ink) {
    // Each caller below keeps the returned class name in a function static, so each style is built
    // once.
    return ui::DynCss::klass(std::string("background-image: radial-gradient(circle 108px at top left, ") + from + ", " +
                             to + "); border-radius: 10px; color: " + ink +
                             "; min-width: 0; min-height: 0; padding: 0; border: none; box-shadow: none;");
}
const std::string& metClass() {
    static const std::string k = tileClass("#BDF6C2", "#405047", "#10221a");
    return k;
}
const std::string& missingClass() {
    static const std::string k = tileClass("#F65E3D", "#C10707", "white");
    return k;
}
const std::string& missingExtClass() {
    static const std::string k = tileClass("#F69D3D", "#C10707", "white");
    return k;
}

// The label also becomes the widget's name.
GetButtons* barButton(const std::string& label, std::function<void()> onTap) {
    auto* b = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = std::move(onTap), .text = label, .lighten = true, .lightenFactor = 1.6});
    b->set_name(label);
    b->set_valign(Gtk::Align::CENTER);
    return b;
}

} // namespace

TorviaNotInstalled::TorviaNotInstalled(TorviaNotInstalledState::Hooks hooks)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::make_unique<TorviaNotInstalledState>(std::move(hooks))) {
    set_name("dependency-check");
    set_hexpand(true);
    set_vexpand(true);
    buildStage();
    // These are wired after buildStage, so rows_ and bar_ exist when the state reports a change;
    // the destructor clears both.
    state_->onRebuild = [this] { rebuild(); };
    state_->onClose = [this] { close(); };
    rebuild();

    // A frame-clock callback drives the intro. The first frame's time becomes the start, and each
    // frame applies the seconds since then; at IntroFrame::length the callback removes itself and
    // clears introTick_.
    introTick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock* clock, gpointer p) -> gboolean {
            auto* self = static_cast<TorviaNotInstalled*>(p);
            gint64 now = gdk_frame_clock_get_frame_time(clock);
            // -1 means no frame has been seen yet.
            if (self->introStart_ < 0) self->introStart_ = now;
            double t = (now - self->introStart_) / 1e6;
            self->applyIntro(t);
            if (t >= IntroFrame::length) {
                self->introTick_ = 0;
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    // Puts every widget in its opening pose before the first frame draws.
    applyIntro(0);
    // The tests start together with the intro, and rows fill in as results arrive.
    spawn(state_->check(), "dependency checks");
}

TorviaNotInstalled::~TorviaNotInstalled() {
    // The tick holds a raw this, so it goes with the page; clearing the hooks stops anything from
    // the state reaching this page once its destructor starts.
    if (introTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), introTick_);
    state_->onRebuild = nullptr;
    state_->onClose = nullptr;
}

// The tick is removed first, so a later frame cannot move the layout back to an earlier time.
void TorviaNotInstalled::skipIntro() {
    if (introTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), introTick_);
    introTick_ = 0;
    applyIntro(IntroFrame::length);
}

void TorviaNotInstalled::buildStage() {
    stage_ = Gtk::make_managed<FreeLayout>();
    stage_->set_hexpand(true);
    stage_->set_vexpand(true);
    // A plain page on the palette background.
    auto* page = WidsManager::getContainer({.child = stage_, .colour = "bg", .borderRadius = 0, .pad = 0});
    page->set_name("dependency-background");
    page->set_hexpand(true);
    page->set_vexpand(true);
    // The heading, the card and the bar need this much height (with 10
    // pixels above and below): a shorter window scrolls the page.
    stage_->set_size_request(-1, headZone + cardTop + cardH + barGap + 50 + 20);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("dependency-scroll");
    // No horizontal scrolling; vertical scrolling only when the window is shorter than the stage's
    // request.
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*page);
    append(*scroll);

    heading_ = WidsManager::getText("Welcome to Torvia!", {.fontWeight = 600, .letterSpacing = -1.5, .size = 40});
    tagline_ = WidsManager::getText("A modern GTK Theme Manager", {.fontWeight = 400, .size = 20});
    ready_ = WidsManager::getText("Let's get a few things ready.", {.fontWeight = 300, .size = 20});

    auto* rowsBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    // Six rows, one per entry of dependencyRows and rows_.
    for (int i = 0; i < 6; ++i) rowsBox->append(*buildRow(i));
    auto* card = WidsManager::getContainer({.child = rowsBox, .width = cardW, .height = cardH, .pad = 0});
    card->set_name("dependency-rows");
    // The card sits at full size inside a clipping layout, so growing the clip's height during the
    // intro reveals the rows from the top instead of squashing them.
    auto* clip = Gtk::make_managed<FreeLayout>();
    clip->set_overflow(Gtk::Overflow::HIDDEN);
    clip->put(*card, [](int, int, int, int) { return FreeLayout::Rect{0, 0, cardW, cardH}; });
    cardClip_ = clip;

    bar_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    bar_->set_size_request(cardW, -1);

    // Each place function runs again on every allocation and reads introT_, so the queue_allocate
    // in applyIntro is what moves them. The heading starts centred 24 pixels above the middle and
    // slides with headingMove to the card's left edge at blockTop; headingRise adds up to 30
    // pixels of drop while it rises in.
    auto headPos = [this](int w, int h, int nw, int nh) {
        IntroFrame f = IntroFrame::at(introT_);
        double cx = (w - nw) / 2.0, cy = (h - nh) / 2.0 - 24;
        double fx = (w - cardW) / 2.0, fy = blockTop(h);
        double x = cx + (fx - cx) * f.headingMove;
        double y = cy + (fy - cy) * f.headingMove + (1 - f.headingRise) * 30;
        return FreeLayout::Rect{x, y, nw, nh};
    };
    stage_->put(*heading_, headPos);
    stage_->put(*tagline_, [this](int w, int h, int nw, int nh) {
        IntroFrame f = IntroFrame::at(introT_);
        // The tagline sits 12 pixels below the middle and rises 30 pixels in; taglineLeave then
        // lifts it by its own height.
        double y = h / 2.0 + 12 + (1 - f.taglineRise) * 30 - f.taglineLeave * nh;
        return FreeLayout::Rect{(w - nw) / 2.0, y, nw, nh};
    });
    stage_->put(*ready_, [this](int w, int h, int nw, int nh) {
        IntroFrame f = IntroFrame::at(introT_);
        // It starts two of its own heights lower and rises to 52 pixels below the block top, under
        // the heading.
        double y = blockTop(h) + 52 + (1 - f.readyRise) * 2 * nh;
        return FreeLayout::Rect{(w - cardW) / 2.0, y, nw, nh};
    });
    stage_->put(*cardClip_, [this](int w, int h, int, int) {
        IntroFrame f = IntroFrame::at(introT_);
        // Only the height follows cardGrow; at 0.5 the clip is 247 pixels tall.
        return FreeLayout::Rect{(w - cardW) / 2.0, double(blockTop(h) + headZone + cardTop), cardW,
                                static_cast<int>(cardH * f.cardGrow)};
    });
    stage_->put(*bar_, [this](int w, int h, int, int nh) {
        IntroFrame f = IntroFrame::at(introT_);
        double place = blockTop(h) + headZone + cardTop + cardH + barGap;
        // barIn 0 puts the bar 10 pixels below the window's bottom edge (y = h + 10); at 1 it sits
        // barGap under the card.
        double y = place + (1 - f.barIn) * (h - place + 10);
        return FreeLayout::Rect{(w - cardW) / 2.0, y, cardW, nh};
    });
}

Gtk::Widget* TorviaNotInstalled::buildRow(int i) {
    auto& r = rows_[i];
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_hexpand(true);
    texts->set_valign(Gtk::Align::CENTER);
    texts->append(*WidsManager::getText(dependencyRows[i].title, {.size = 15}));
    auto* desc = WidsManager::getText(dependencyRows[i].description, {.opacity = 0.7, .size = 10});
    desc->set_max_width_chars(60);
    texts->append(*desc);
    box->append(*texts);

    auto* tile = Gtk::make_managed<Gtk::Image>();
    tile->set_size_request(40, 30);
    tile->set_pixel_size(16);
    auto* ico = tile;
    r.tile = tile;
    r.tileIcon = ico;

    // Row index 4 is "Shell Themes". Its tile shares a clipped 40-pixel slot with a download
    // button, both placed from hover_. At 0 the button is at -80, out of view, and the tile at 0;
    // at 1 the button is at 0 and the tile at 80.
    if (i == 4) {
        auto* area = Gtk::make_managed<FreeLayout>();
        area->set_overflow(Gtk::Overflow::HIDDEN);
        area->set_size_request(40, 30);
        auto* dl = Gtk::make_managed<Gtk::Button>();
        dl->add_css_class(metClass());
        dl->set_icon_name("folder-download-symbolic");
        dl->set_tooltip_text("Install User Themes");
        dl->set_name("install-user-themes");
        ui::setAccessibleLabel(*dl, "Install User Themes");
        // The install runs in the background; download ignores a tap unless the row is missing.
        dl->signal_clicked().connect([this] { spawn(state_->download(), "User Themes install"); });
        area->put(*dl, [this](int, int, int, int) { return FreeLayout::Rect{(hover_.value() - 1) * 80, 0, 40, 30}; });
        area->put(*tile, [this](int, int, int, int) { return FreeLayout::Rect{hover_.value() * 80, 0, 40, 30}; });
        row5Area_ = area;
        downloadButton_ = dl;
        // The placeholder wraps the whole slot, not only the tile.
        r.state = Gtk::make_managed<FutureWid>(area, false, 40, 30);
        // Hover is tracked over the whole row; setHover ignores it unless the row is missing.
        auto motion = Gtk::EventControllerMotion::create();
        motion->signal_enter().connect([this](double, double) { state_->setHover(true); });
        motion->signal_leave().connect([this] { state_->setHover(false); });
        box->add_controller(motion);
    } else {
        r.state = Gtk::make_managed<FutureWid>(tile, false, 40, 30);
    }
    r.state->set_valign(Gtk::Align::CENTER);
    r.state->set_halign(Gtk::Align::END);
    r.state->set_hexpand(false);
    box->append(*r.state);
    // A box of the palette background across the card.
    auto* rowBox = WidsManager::getContainer({.child = box, .colour = "bg", .mar = 5});
    rowBox->set_name(std::string("row-") + std::to_string(i + 1));
    rowBox->set_vexpand(true);
    r.box = rowBox;
    // Shift carries the row's intro slide, which applyIntro sets.
    r.shift = Gtk::make_managed<Shift>(*rowBox);
    r.shift->set_vexpand(true);
    return r.shift;
}

void TorviaNotInstalled::placeDownload() {
    // The slot's place functions read hover_, so each step of its animation needs a new
    // allocation.
    if (row5Area_) row5Area_->queue_allocate();
    // Tappable only while it is (or is coming) in place, never while it
    // slides out.
    if (downloadButton_) downloadButton_->set_can_target(state_->showDownload() && hover_.value() > 0.5);
}

void TorviaNotInstalled::rebuild() {
    for (int i = 0; i < 6; ++i) {
        auto& r = rows_[i];
        const auto& st = state_->rowStatus[i];
        // A pending row shows its placeholder, and its tile keeps whatever class it last had.
        if (!st) {
            r.state->setValue(false);
            continue;
        }
        // All three classes are dropped before one is added, since a row can go from missing to
        // met after a refresh or an install.
        for (const std::string* k : {&metClass(), &missingClass(), &missingExtClass()}) r.tile->remove_css_class(*k);
        // Only row index 4 gets the separate missing style.
        r.tile->add_css_class(*st ? metClass() : (i == 4 ? missingExtClass() : missingClass()));
        r.tileIcon->set_from_icon_name(*st ? "object-select-symbolic" : "dialog-error-symbolic");
        ui::setAccessibleLabel(*r.tile, *st ? "Ready" : "Missing");
        r.state->setValue(true);
    }
    // A 1000 ms eased slide of the slot toward the button or the tile, with placeDownload as its
    // callback.
    hover_.retarget(state_->showDownload() ? 1.0 : 0.0, 1000, &emphasizedInOut, [this] { placeDownload(); });
    // Also called at once, so the button's tappability follows the state change without waiting
    // for the slide.
    placeDownload();
    rebuildBar();
}

void TorviaNotInstalled::rebuildBar() {
    while (auto* c = bar_->get_first_child()) bar_->remove(*c);
    bool good = state_->allGood;
    auto* msg = WidsManager::getText(good ? "You will be able to enjoy all of the features. Good!"
                                          : "Some features won't work. Install required packages/extensions and hit "
                                            "\"Refresh\"",
                                     {.size = 11});
    // At most 250 pixels wide.
    msg->set_max_width_chars(34);
    msg->set_name("dependency-summary");
    msg->set_hexpand(true);
    msg->set_size_request(-1, -1);
    msg->set_valign(Gtk::Align::CENTER);
    bar_->append(*msg);
    // Refresh appears only while something is missing; Continue closes the page either way.
    if (!good) bar_->append(*barButton("Refresh", [this] { state_->refresh(); }));
    bar_->append(*barButton(good ? "Continue" : "Continue Anyway", [this] { close(); }));
}

// Stores the time for the place functions and sets opacities and row offsets at once; positions
// change on the queued allocation.
void TorviaNotInstalled::applyIntro(double seconds) {
    introT_ = seconds;
    IntroFrame f = IntroFrame::at(seconds);
    heading_->set_opacity(f.headingOpacity);
    tagline_->set_opacity(f.taglineOpacity);
    ready_->set_opacity(f.readyOpacity);
    cardClip_->set_opacity(f.cardOpacity);
    for (int i = 0; i < 6; ++i) {
        // At rowIn 0 a row is transparent and 30 pixels low; at 1 it is in place.
        rows_[i].shift->setOffset(0, (1 - f.rowIn[i]) * 30);
        rows_[i].shift->set_opacity(f.rowIn[i]);
    }
    stage_->queue_allocate();
}

void TorviaNotInstalled::close() {
    // Both the Continue button and onClose lead here; the flag keeps a second pop from removing
    // the page beneath this one.
    if (closing_) return;
    auto* frame = AppFrame::get();
    // It pops only while this page is on top, so a late close after another page was pushed does
    // nothing.
    if (!frame || frame->top() != this) return;
    closing_ = true;
    frame->pop(AppFrame::Transition::Fade);
}

} // namespace torvia
