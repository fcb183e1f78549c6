#include "app/TorviaNotInstalled.hpp"

#include "app/IntroTimeline.hpp"
#include "app/PageParts.hpp"
#include "ui/AppFrame.hpp"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/image.h>

#include <algorithm>

namespace torvia {

namespace {
constexpr int cardW = 500, cardH = 495, cardTop = 45, headZone = 90, barGap = 12;

int blockTop(int h) { return std::max(10, (h - (headZone + cardTop + cardH + barGap + 50)) / 2); }
} // namespace

TorviaNotInstalled::TorviaNotInstalled(TorviaNotInstalledState::Hooks hooks)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::make_unique<TorviaNotInstalledState>(std::move(hooks))) {
    set_name("dependency-check");
    add_css_class("torvia-page");
    set_hexpand(true);
    set_vexpand(true);
    pages::refreshStyles();
    buildStage();
    state_->onRebuild = [this] { rebuild(); };
    state_->onClose = [this] { close(); };
    rebuild();

    introTick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock* clock, gpointer p) -> gboolean {
            auto* self = static_cast<TorviaNotInstalled*>(p);
            gint64 now = gdk_frame_clock_get_frame_time(clock);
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
    applyIntro(0);
    spawn(state_->check(), "dependency checks");
}

TorviaNotInstalled::~TorviaNotInstalled() {
    if (introTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), introTick_);
    hover_.stop(*this);
    state_->onRebuild = nullptr;
    state_->onClose = nullptr;
}

void TorviaNotInstalled::skipIntro() {
    if (introTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), introTick_);
    introTick_ = 0;
    applyIntro(IntroFrame::length);
}

void TorviaNotInstalled::buildStage() {
    stage_ = Gtk::make_managed<FreeLayout>();
    stage_->set_hexpand(true);
    stage_->set_vexpand(true);
    append(*stage_);

    heading_ = pages::text("Welcome to Torvia!", {.size = 40, .weight = 600, .letterSpacing = -1.5});
    tagline_ = pages::text("A modern GTK Theme Manager", {.size = 20, .weight = 400});
    ready_ = pages::text("Let's get a few things ready.", {.size = 20, .weight = 300});

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    card->add_css_class("torvia-card");
    card->set_name("dependency-rows");
    card->set_size_request(cardW, cardH);
    for (int i = 0; i < 6; ++i) card->append(*buildRow(i));
    auto* clip = Gtk::make_managed<FreeLayout>();
    clip->set_overflow(Gtk::Overflow::HIDDEN);
    clip->put(*card, [](int, int, int, int) { return FreeLayout::Rect{0, 0, cardW, cardH}; });
    cardClip_ = clip;

    bar_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    bar_->set_size_request(cardW, -1);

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
        double y = h / 2.0 + 12 + (1 - f.taglineRise) * 30 - f.taglineLeave * nh;
        return FreeLayout::Rect{(w - nw) / 2.0, y, nw, nh};
    });
    stage_->put(*ready_, [this](int w, int h, int nw, int nh) {
        IntroFrame f = IntroFrame::at(introT_);
        double y = blockTop(h) + 52 + (1 - f.readyRise) * 2 * nh;
        return FreeLayout::Rect{(w - cardW) / 2.0, y, nw, nh};
    });
    stage_->put(*cardClip_, [this](int w, int h, int, int) {
        IntroFrame f = IntroFrame::at(introT_);
        return FreeLayout::Rect{(w - cardW) / 2.0, double(blockTop(h) + headZone + cardTop), cardW,
                                static_cast<int>(cardH * f.cardGrow)};
    });
    stage_->put(*bar_, [this](int w, int h, int, int nh) {
        IntroFrame f = IntroFrame::at(introT_);
        double place = blockTop(h) + headZone + cardTop + cardH + barGap;
        double y = place + (1 - f.barIn) * (h - place + 10);
        return FreeLayout::Rect{(w - cardW) / 2.0, y, cardW, nh};
    });
}

Gtk::Widget* TorviaNotInstalled::buildRow(int i) {
    auto& r = rows_[i];
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    box->add_css_class("torvia-row");
    box->set_margin(5);
    box->set_name(std::string("row-") + std::to_string(i + 1));
    box->set_vexpand(true);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_hexpand(true);
    texts->set_valign(Gtk::Align::CENTER);
    texts->append(*pages::text(dependencyRows[i].title, {.size = 15}));
    texts->append(*pages::text(dependencyRows[i].description, {.size = 10, .opacity = 0.7, .maxWidthChars = 60}));
    box->append(*texts);

    auto* stack = Gtk::make_managed<Gtk::Stack>();
    stack->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    stack->set_transition_duration(700);
    stack->set_valign(Gtk::Align::CENTER);
    stack->set_halign(Gtk::Align::END);
    stack->set_hexpand(false);
    auto* pending = Gtk::make_managed<Gtk::Box>();
    pending->add_css_class("torvia-pending");
    pending->set_size_request(40, 30);
    stack->add(*pending, "pending");

    auto* tile = Gtk::make_managed<Gtk::Image>();
    tile->add_css_class("torvia-tile");
    tile->set_size_request(40, 30);
    tile->set_pixel_size(16);
    auto* ico = tile;
    r.tile = tile;
    r.tileIcon = ico;

    if (i == 4) {
        auto* area = Gtk::make_managed<FreeLayout>();
        area->set_overflow(Gtk::Overflow::HIDDEN);
        area->set_size_request(40, 30);
        auto* dl = Gtk::make_managed<Gtk::Button>();
        dl->add_css_class("torvia-tile");
        dl->add_css_class("met");
        dl->set_icon_name("folder-download-symbolic");
        dl->set_tooltip_text("Install User Themes");
        dl->set_name("install-user-themes");
        setAccessibleName(*dl, "Install User Themes");
        dl->signal_clicked().connect([this] { spawn(state_->download(), "User Themes install"); });
        area->put(*dl, [this](int, int, int, int) { return FreeLayout::Rect{(hover_.value() - 1) * 80, 0, 40, 30}; });
        area->put(*tile, [this](int, int, int, int) { return FreeLayout::Rect{hover_.value() * 80, 0, 40, 30}; });
        row5Area_ = area;
        downloadButton_ = dl;
        stack->add(*area, "state");
        auto motion = Gtk::EventControllerMotion::create();
        motion->signal_enter().connect([this](double, double) { state_->setHover(true); });
        motion->signal_leave().connect([this] { state_->setHover(false); });
        box->add_controller(motion);
    } else {
        stack->add(*tile, "state");
    }
    box->append(*stack);
    r.stack = stack;
    r.box = box;
    r.shift = Gtk::make_managed<Shift>(*box);
    r.shift->set_vexpand(true);
    return r.shift;
}

void TorviaNotInstalled::placeDownload() {
    if (row5Area_) row5Area_->queue_allocate();
    if (downloadButton_) downloadButton_->set_can_target(hover_.value() > 0.5);
}

void TorviaNotInstalled::rebuild() {
    pages::refreshStyles();
    for (int i = 0; i < 6; ++i) {
        auto& r = rows_[i];
        const auto& st = state_->rowStatus[i];
        if (!st) {
            r.stack->set_visible_child("pending");
            continue;
        }
        r.tile->remove_css_class("met");
        r.tile->remove_css_class("missing");
        r.tile->remove_css_class("missing-ext");
        r.tile->add_css_class(*st ? "met" : (i == 4 ? "missing-ext" : "missing"));
        r.tileIcon->set_from_icon_name(*st ? "object-select-symbolic" : "dialog-error-symbolic");
        setAccessibleName(*r.tile, *st ? "Ready" : "Missing");
        r.stack->set_visible_child("state");
    }
    hover_.retarget(*this, state_->showDownload() ? 1.0 : 0.0, 1000, &curves::emphasizedInOut,
                    [this] { placeDownload(); });
    placeDownload();
    rebuildBar();
}

void TorviaNotInstalled::rebuildBar() {
    while (auto* c = bar_->get_first_child()) bar_->remove(*c);
    bool good = state_->allGood;
    auto* msg = pages::text(good ? "You will be able to enjoy all of the features. Good!"
                                 : "Some features won't work. Install required packages/extensions and hit \"Refresh\"",
                            {.size = 11, .maxWidthChars = 34});
    msg->set_name("dependency-summary");
    msg->set_hexpand(true);
    msg->set_size_request(-1, -1);
    msg->set_valign(Gtk::Align::CENTER);
    bar_->append(*msg);
    if (!good) bar_->append(*pages::button("Refresh", [this] { state_->refresh(); }, 1.6));
    bar_->append(*pages::button(good ? "Continue" : "Continue Anyway", [this] { close(); }, 1.6));
}

void TorviaNotInstalled::applyIntro(double seconds) {
    introT_ = seconds;
    IntroFrame f = IntroFrame::at(seconds);
    heading_->set_opacity(f.headingOpacity);
    tagline_->set_opacity(f.taglineOpacity);
    ready_->set_opacity(f.readyOpacity);
    cardClip_->set_opacity(f.cardOpacity);
    for (int i = 0; i < 6; ++i) {
        rows_[i].shift->setOffset(0, (1 - f.rowIn[i]) * 30);
        rows_[i].shift->set_opacity(f.rowIn[i]);
    }
    stage_->queue_allocate();
}

void TorviaNotInstalled::close() {
    if (closing_) return;
    auto* frame = AppFrame::get();
    if (!frame || frame->top() != this) return;
    closing_ = true;
    frame->pop(AppFrame::Transition::Fade);
}

} // namespace torvia
