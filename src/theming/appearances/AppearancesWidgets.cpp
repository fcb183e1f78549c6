// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/appearances/AppearancesWidgets.hpp"

#include "core/ThemeDt.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

namespace torvia {

using namespace ui;

// ---- SizedBox ----

SizedBox::SizedBox(Gtk::Widget* child, Gtk::Orientation which, double from, double to)
    : Glib::ObjectBase("TorviaSizedBox"), which_(which), now_(from), to_(to) {
    setChild(child);
    // The animation runs only when the sizes differ, over ThemeDt::d. now_ moves from the old size
    // to the new one as t goes from 0 to 1, so 200 to 380 gives 290 at t = 0.5. Each step asks for
    // a new layout.
    if (from != to) {
        anim_.start(ThemeDt::d, [this, from, to](double t) {
            now_ = from + (to - from) * t;
            queue_resize();
        });
    }
}

// Starts fully transparent. The identity easing makes the fade linear over ms milliseconds.
void SizedBox::fadeIn(unsigned ms) {
    set_opacity(0);
    fade_.start(
        ms, [this](double t) { set_opacity(t); }, [](double t) { return t; });
}

// Along the animated orientation the size is the current animated value, rounded, whatever the
// child wants. Across it, the child is measured for that value.
void SizedBox::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    if (o == which_) {
        min = nat = int(std::lround(now_));
        minB = natB = -1;
        return;
    }
    Bin::measure_vfunc(o, o == which_ ? forSize : int(std::lround(now_)), min, nat, minB, natB);
}

// ---- AlbumTile ----

AlbumTile::AlbumTile(std::string path, double ratio)
    : Glib::ObjectBase("TorviaAlbumTile"), path_(std::move(path)), ratio_(ratio) {
    set_name("albumTile");
    set_hexpand(true);
}

// A picture replaces any missing-icon state. Without a fade it shows at once. With one, alpha
// rises from 0 to 1 over 100 ms.
void AlbumTile::setPicture(Glib::RefPtr<Gdk::Texture> picture, bool fade) {
    picture_ = std::move(picture);
    missing_.reset();
    if (!fade) {
        alpha_ = 1;
        queue_draw();
        return;
    }
    anim_.start(100, [this](double t) {
        alpha_ = t;
        queue_draw();
    });
}

// The icon is looked up at 32 pixels for the widget's scale, at least 1. The tooltip tells the
// user why the tile is empty.
void AlbumTile::setFailed() {
    picture_.reset();
    auto theme = Gtk::IconTheme::get_for_display(get_display());
    missing_ = theme->lookup_icon("image-missing", 32, std::max(1, get_scale_factor()));
    set_tooltip_text("This picture cannot be shown");
    queue_draw();
}

void AlbumTile::size_allocate_vfunc(int width, int height, int) {
    // Only a real change of a non-empty size goes on. Each change restarts the settle timer, so
    // only a size that has held for settleMs marks the picture as owed and offers it.
    if (!onSized || width <= 0 || height <= 0 || (width == sizedWidth_ && height == sizedHeight_)) return;
    sizedWidth_ = width;
    sizedHeight_ = height;
    // Once the size has settled (the Theme tab's areas slide to their new
    // sizes when it is rebuilt), and not inside the layout.
    settle_.disconnect();
    settle_ = Glib::signal_timeout().connect(
        [this] {
            owed_ = true;
            offer();
            return false;
        },
        settleMs);
}

// A tile outside any scrolled window counts as in view. The window counted here is the shown range
// widened by half a view on each side. For top 300 and view 400, a tile counts when it overlaps
// 100 to 900. It returns false if its bounds cannot be computed.
bool AlbumTile::nearView() const {
    auto* self = const_cast<GtkWidget*>(Gtk::Widget::gobj());
    GtkWidget* scroll = gtk_widget_get_ancestor(self, GTK_TYPE_SCROLLED_WINDOW);
    if (!scroll) return true;
    // Where the tile lies in the scrolled content, which scrolling does not
    // move, against the part of it the adjustment shows now (a scroll is
    // laid out only at the next frame).
    GtkWidget* content = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scroll));
    if (content && GTK_IS_VIEWPORT(content)) content = gtk_viewport_get_child(GTK_VIEWPORT(content));
    graphene_rect_t b;
    if (!content || !gtk_widget_compute_bounds(self, content, &b)) return false;
    GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll));
    const double top = gtk_adjustment_get_value(adj);
    const double view =
        gtk_adjustment_get_page_size(adj) > 0 ? gtk_adjustment_get_page_size(adj) : gtk_widget_get_height(scroll);
    const double margin = view / 2;
    return b.origin.y < top + view + margin && b.origin.y + b.size.height > top - margin;
}

void AlbumTile::offer() {
    // A request goes out only while one is owed and the tile is near the view. The owed flag is
    // cleared before the call, so one settled size gives one request. Sizes are in device pixels:
    // 200 x 150 at scale 2 asks for 400 x 300.
    if (!owed_ || !onSized || sizedWidth_ <= 0 || sizedHeight_ <= 0 || !nearView()) return;
    owed_ = false;
    const int scale = std::max(1, get_scale_factor());
    onSized(sizedWidth_ * scale, sizedHeight_ * scale);
}

void AlbumTile::recheck() {
    // While the settle timer is pending, its timeout will make the offer. Otherwise a scroll or
    // resize tries again for tiles that were out of view.
    if (!settle_.connected()) offer();
}

// Disconnecting the timer keeps it from firing on a deleted tile.
AlbumTile::~AlbumTile() { settle_.disconnect(); }

Gtk::SizeRequestMode AlbumTile::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

// The width asks for 40 minimum and 130 natural. The height is the width divided by the ratio,
// rounded, and at least 1: 260 wide at 1.3 gives 200. With no width given, 130 is used.
void AlbumTile::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    if (o == Gtk::Orientation::HORIZONTAL) {
        min = 40;
        nat = 130;
    } else {
        int w = forSize > 0 ? forSize : 130;
        min = nat = std::max(1, int(std::lround(w / ratio_)));
    }
}

// The whole tile is clipped to corners of radius 5, over the palette's bg at half opacity.
void AlbumTile::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkSnapshot* s = snapshot->gobj();
    float w = get_width(), h = get_height();
    GskRoundedRect outline = roundedRect(0, 0, w, h, 5);
    gtk_snapshot_push_rounded_clip(s, &outline);
    if (auto bg = paletteColor("bg")) {
        GdkRGBA c = toGdk(withOpacity(*bg, 0.5));
        gtk_snapshot_append_color(s, &c, &outline.bounds);
    }
    if (picture_ && alpha_ > 0) {
        gtk_snapshot_push_opacity(s, alpha_);
        double pw = picture_->get_width(), ph = picture_->get_height();
        // The picture covers the tile, centred, with the overflow clipped. A 400 x 400 picture in
        // a 200 x 100 tile scales by 0.5 to 200 x 200 and is drawn from y = -50.
        double scale = std::max(w / pw, h / ph);
        double dw = pw * scale, dh = ph * scale;
        graphene_rect_t r = GRAPHENE_RECT_INIT(float((w - dw) / 2), float((h - dh) / 2), float(dw), float(dh));
        gtk_snapshot_append_texture(s, picture_->gobj(), &r);
        gtk_snapshot_pop(s);
    } else if (missing_) {
        // The missing icon is drawn centred, at most 32 pixels on a side, and smaller in a smaller
        // tile.
        const float side = std::min({32.0f, w, h});
        graphene_point_t at = GRAPHENE_POINT_INIT((w - side) / 2, (h - side) / 2);
        gtk_snapshot_save(s);
        gtk_snapshot_translate(s, &at);
        missing_->snapshot(snapshot, side, side);
        gtk_snapshot_restore(s);
    }
    gtk_snapshot_pop(s);
}

// ---- PackCard ----

namespace {

// This is the handler of the "card.open" action: it runs the card's tap, if it has one.
void openCardAction(GtkWidget* w, const char*, GVariant*) {
    if (auto* card = dynamic_cast<PackCard*>(Glib::wrap(w)))
        if (auto tap = card->onTap) tap();
}

// Class setup gives every card the accessible role of a button and installs the "card.open"
// action.
void packCardClass(void* klass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_BUTTON);
    gtk_widget_class_install_action(GTK_WIDGET_CLASS(klass), "card.open", nullptr, &openCardAction);
}

} // namespace

PackCard::PackCard(const std::string& title, const std::string& description, Color topLeft, Color bottomRight,
                   bool fullDescription)
    : Glib::ObjectBase("TorviaPackCard"), Glib::ExtraClassInit(&packCardClass), tl_(topLeft), br_(bottomRight) {
    set_name("packCard");
    // The labels are parented straight to the card, which lays them out and draws them itself in
    // the vfuncs below.
    title_ = WidsManager::getText(title);
    title_->set_parent(*this);
    desc_ = WidsManager::getText(description, {.size = 9});
    desc_->set_parent(*this);
    setFullDescription(fullDescription);
    set_cursor("pointer");
    // The labels go before the toolkit finalizes the card: when a page goes,
    // the card is destroyed by its parent and this object is deleted only
    // after the toolkit has looked for children left.
    destroyConn_ = signal_destroy().connect([this] { dropLabels(); });
}

// dropLabels can run twice safely, since it clears the pointers after the destroy signal's run.
PackCard::~PackCard() {
    destroyConn_.disconnect();
    dropLabels();
}

// Nulling the pointers also makes measuring, allocating and drawing return early once the labels
// are gone.
void PackCard::dropLabels() {
    if (title_) title_->unparent();
    if (desc_) desc_->unparent();
    title_ = desc_ = nullptr;
}

// The full description has unlimited lines and no ellipsis. Otherwise it is cut to two lines,
// ending in an ellipsis.
void PackCard::setFullDescription(bool full) {
    if (!desc_) return;
    desc_->set_lines(full ? -1 : 2);
    desc_->set_ellipsize(full ? Pango::EllipsizeMode::NONE : Pango::EllipsizeMode::END);
    queue_resize();
}

Gtk::SizeRequestMode PackCard::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

// The title is measured for the width less 10 pixels of padding on each side. Adding 20 covers the
// padding above and below.
int PackCard::titleHeight(int w) const {
    int mn, nt, a, b;
    title_->measure(Gtk::Orientation::VERTICAL, std::max(1, w - 20), mn, nt, a, b);
    return nt + 20;
}

// The width is always the card's fixed width member, and forSize is ignored. The height is the
// padded title height, plus the description's natural height for the inner width, plus 20 padding.
void PackCard::measure_vfunc(Gtk::Orientation o, int /*forSize*/, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    if (o == Gtk::Orientation::HORIZONTAL) {
        min = nat = width;
        return;
    }
    int w = width;
    if (!desc_) {
        min = nat = 0;
        return;
    }
    int mn, nt, a, b;
    desc_->measure(Gtk::Orientation::VERTICAL, w - 20, mn, nt, a, b);
    min = nat = titleHeight(w) + nt + 20;
}

void PackCard::size_allocate_vfunc(int w, int h, int baseline) {
    if (!title_ || !desc_) return;
    int th = titleHeight(w);
    // The title sits inside the top part with 10 pixels of padding. The description fills what is
    // left below, also padded, with every size at least 1.
    title_->size_allocate(Gtk::Allocation(10, 10, std::max(1, w - 20), std::max(1, th - 20)), baseline);
    desc_->size_allocate(Gtk::Allocation(10, th + 10, std::max(1, w - 20), std::max(1, h - th - 20)), baseline);
}

void PackCard::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!title_ || !desc_) return;
    GtkSnapshot* s = snapshot->gobj();
    float w = get_width(), h = get_height();
    // The title part is clamped to the card's height, so a short allocation never draws below the
    // card.
    float th = float(std::min<int>(titleHeight(int(w)), int(h)));
    // The frame takes fg's colour with alpha byte 66, or a fallback colour when there is no fg.
    Color frame = (Color(66) << 24) | (paletteColor("fg").value_or(0xFFFFFFFF) & 0x00FFFFFF);
    GdkRGBA fc = toGdk(frame);
    GdkRGBA frameColours[4] = {fc, fc, fc, fc};
    graphene_size_t r10 = GRAPHENE_SIZE_INIT(10, 10), r0 = GRAPHENE_SIZE_INIT(0, 0);

    // Title box: top corners rounded, diagonal gradient, framed top, left, right.
    GskRoundedRect top;
    graphene_rect_t topRect = GRAPHENE_RECT_INIT(0, 0, w, th);
    gsk_rounded_rect_init(&top, &topRect, &r10, &r10, &r0, &r0);
    gtk_snapshot_push_rounded_clip(s, &top);
    graphene_point_t a = GRAPHENE_POINT_INIT(0, 0), b = GRAPHENE_POINT_INIT(w, th);
    GskColorStop stops[2];
    stops[0].offset = 0;
    stops[0].color = toGdk(tl_);
    stops[1].offset = 1;
    stops[1].color = toGdk(br_);
    gtk_snapshot_append_linear_gradient(s, &topRect, &a, &b, stops, 2);
    gtk_snapshot_pop(s);
    // Border widths go top, right, bottom, left. The title box has no bottom edge and the
    // description box has no top edge, so one line separates them.
    float topWidths[4] = {1, 1, 0, 1};
    gtk_snapshot_append_border(s, &top, topWidths, frameColours);

    // Description box: bottom corners rounded, "bg", framed left, right, bottom.
    GskRoundedRect bottom;
    graphene_rect_t bottomRect = GRAPHENE_RECT_INIT(0, th, w, std::max(0.0f, h - th));
    gsk_rounded_rect_init(&bottom, &bottomRect, &r0, &r0, &r10, &r10);
    if (auto bg = paletteColor("bg")) {
        gtk_snapshot_push_rounded_clip(s, &bottom);
        GdkRGBA c = toGdk(*bg);
        gtk_snapshot_append_color(s, &c, &bottomRect);
        gtk_snapshot_pop(s);
    }
    float bottomWidths[4] = {0, 1, 1, 1};
    gtk_snapshot_append_border(s, &bottom, bottomWidths, frameColours);

    // The labels are drawn last, over the gradient and the background.
    snapshot_child(*title_, snapshot);
    snapshot_child(*desc_, snapshot);
}

// ---- Icons ----

} // namespace torvia
