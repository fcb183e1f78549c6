// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WidsManager.hpp"

#include "core/GnomeCmd.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Layout.hpp"
#include "ui/LocalPicture.hpp"
#include "ui/Palette.hpp"

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/tooltip.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace torvia {

using namespace ui;

// ---- Text ----

WidsManager::TextStyle WidsManager::textStyle(const TextOptions& o) {
    // Size: 15 pixels under "MAXSIZE", else 13, unless given. Three branches: plain style uses the
    // system font at the given weight or 400; stylize uses the decorative font at a fixed 400;
    // otherwise the text font, with the given weight or 200 above 15 pixels and 300 up to it. For
    // example, the "MAXSIZE" default of 15 still gets 300, since 15 is not above 15.
    TextStyle st;
    st.size = o.size ? *o.size : (maxSize() ? 15.0 : 13.0);
    // A palette key that does not resolve leaves color empty, so styleLabel adds no colour
    // attributes and the label keeps the theme's text colour.
    if (auto c = paletteColor(o.color)) st.color = withOpacity(*c, o.opacity);
    if (plainStyle()) {
        st.family.clear();
        st.weight = o.fontWeight.value_or(400);
    } else if (o.stylize) {
        st.family = AppFonts::decorative;
        st.weight = 400;
    } else {
        st.family = AppFonts::text;
        st.weight = o.fontWeight ? *o.fontWeight : (st.size > 15 ? 200 : 300);
    }
    // Line height and letter spacing are dropped only for stylized text in plain style; every
    // other combination keeps them.
    if (!plainStyle() || !o.stylize) {
        st.lineHeight = o.height;
        st.letterSpacing = o.letterSpacing;
    }
    return st;
}

void WidsManager::styleLabel(Gtk::Label& label, const TextStyle& st) {
    // The attribute list is built fresh each call, so a second styleLabel replaces all earlier
    // attributes rather than adding to them.
    PangoAttrList* list = pango_attr_list_new();
    if (!st.family.empty()) pango_attr_list_insert(list, pango_attr_family_new(st.family.c_str()));
    // An absolute size is in device pixels scaled by PANGO_SCALE (1024): 13 pixels becomes 13312
    // Pango units.
    pango_attr_list_insert(list, pango_attr_size_new_absolute(int(std::lround(st.size * PANGO_SCALE))));
    pango_attr_list_insert(list, pango_attr_weight_new(PangoWeight(st.weight)));
    if (st.color) {
        Color c = *st.color;
        pango_attr_list_insert(list,
                               pango_attr_foreground_new(guint16(((c >> 16) & 0xFF) * 257),
                                                         guint16(((c >> 8) & 0xFF) * 257), guint16((c & 0xFF) * 257)));
        pango_attr_list_insert(list, pango_attr_foreground_alpha_new(guint16(((c >> 24) & 0xFF) * 257)));
    }
    if (st.letterSpacing)
        pango_attr_list_insert(list, pango_attr_letter_spacing_new(int(std::lround(*st.letterSpacing * PANGO_SCALE))));
    if (st.lineHeight) pango_attr_list_insert(list, pango_attr_line_height_new(*st.lineHeight));
    // The label takes its own reference to the list, so dropping ours right after leaves the
    // label's attributes in place.
    gtk_label_set_attributes(label.gobj(), list);
    pango_attr_list_unref(list);
}

Gtk::Label* WidsManager::getText(const std::string& text, const TextOptions& o) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    styleLabel(*l, textStyle(o));
    l->set_wrap(true);
    // WORD_CHAR breaks at word boundaries and falls back to breaking inside a word only when one
    // word is wider than the line.
    l->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // center wins when both center and right are set; the justify calls matter only for wrapped,
    // multi-line text.
    if (o.center) {
        l->set_xalign(0.5f);
        l->set_justify(Gtk::Justification::CENTER);
    } else if (o.right) {
        l->set_xalign(1.0f);
        l->set_justify(Gtk::Justification::RIGHT);
    } else {
        l->set_xalign(0.0f);
    }
    // GTK applies set_lines only to ellipsized labels, so the line limit needs the END ellipsis
    // with it.
    if (o.maxLines) {
        l->set_lines(*o.maxLines);
        l->set_ellipsize(Pango::EllipsizeMode::END);
    }
    return l;
}

// ---- Boxes and panels ----

namespace {

BoxStyle plainBoxStyle(const ContainerOptions& o) {
    BoxStyle s;
    // Without a resolvable fill key the box has no fill. A border is 1.5 pixels in the palette's
    // "fg" at borderOpacity.
    if (auto c = paletteColor(o.colour)) s.fill = withOpacity(*c, o.opacity);
    if (o.border) {
        s.borderWidth = 1.5;
        if (auto fg = paletteColor("fg")) s.border = withOpacity(*fg, o.borderOpacity);
    }
    s.radius = o.borderRadius;
    s.padX = s.padY = o.pad;
    s.margin = o.mar;
    s.width = o.width;
    s.height = o.height;
    return s;
}

} // namespace

Gtk::Widget* WidsManager::getContainer(const ContainerOptions& o) {
    // Plain boxes are used whenever blur is off or the plain style is on, so blur is ignored under
    // the plain style.
    if (!o.blur || plainStyle()) {
        auto* box = Gtk::make_managed<AnimatedBox>(plainBoxStyle(o), o.duration.value_or(ThemeDt::d));
        box->set_name("plainBox");
        box->setChild(o.child);
        return box;
    }
    // The frosted path uses only radius, pad and size from the options. Colour, opacity, border,
    // margin and duration are not read; the border is always "fg" at 0.2 and the panel's clip
    // radius is a fixed 10.
    BoxStyle inner;
    if (auto fg = paletteColor("fg")) inner.border = withOpacity(*fg, 0.2);
    inner.borderWidth = 1.2;
    inner.radius = o.borderRadius;
    inner.padX = inner.padY = o.pad;
    inner.width = o.width;
    inner.height = o.height;
    // The inner box has no fill of its own, so the frosted background behind it shows through.
    auto* box = Gtk::make_managed<AnimatedBox>(inner, 0u);
    box->setChild(o.child);
    auto* frost = Gtk::make_managed<AnimatedBlurryContainer>(box, 50.0, false);
    frost->setClipRadius(10);
    frost->set_name("frostedPanel");
    return frost;
}

// ---- Tooltip ----

namespace {

// The bubble shown by getTooltip; slides down into place when shown.
class TooltipBubble : public Bin {
public:
    explicit TooltipBubble(const std::string& message) : Glib::ObjectBase("TorviaTooltipBubble") {
        set_name("tooltipBubble");
        // Plain style draws a filled bubble with a drop shadow and an 8-pixel margin. The other
        // style draws a bordered box inside a frosted container with no margin, and slides in when
        // shown.
        plain_ = plainStyle();
        BoxStyle s;
        s.padX = s.padY = 10;
        s.radius = 10;
        if (plain_) {
            s.fill = paletteColor("altbg");
            s.shadow = 0x33000000;
            s.shadowDy = 6;
            s.shadowBlur = 5;
        } else {
            s.borderWidth = 1.4;
            if (auto fg = paletteColor("fg")) s.border = withOpacity(*fg, 0.5);
        }
        auto* box = Gtk::make_managed<AnimatedBox>(s, 0u);
        auto* text = WidsManager::getText(message);
        box->setChild(text);
        textLabel_ = text;
        if (plain_) {
            setChild(box);
        } else {
            auto* frost = Gtk::make_managed<AnimatedBlurryContainer>(box, std::nullopt, false);
            frost->setClipRadius(10);
            setChild(frost);
        }
        set_margin(plain_ ? 8 : 0);
        // Each time the bubble is mapped (each time the tooltip appears) the slide restarts:
        // offset goes from 1 to 0 over ThemeDt::d, redrawing on every step.
        signal_map().connect([this] {
            if (plain_) return;
            anim_.start(ThemeDt::d, [this](double t) {
                offset_ = 1.0 - t;
                queue_draw();
            });
        });
    }
    Gtk::Label* label() const { return textLabel_; }
    double offset() const { return offset_; }

protected:
    // The natural width is the label's own natural width plus the bubble's two 10-pixel paddings,
    // capped at 250. The minimum is lowered so it never exceeds that. Example: a label wanting 300
    // gives 250 and wraps; a label wanting 100 gives 120.
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& a, int& b) const override {
        // At most 250 pixels wide.
        Bin::measure_vfunc(o, forSize, min, nat, a, b);
        if (o == Gtk::Orientation::HORIZONTAL) {
            int mn, nt, x, y;
            textLabel_->measure(o, -1, mn, nt, x, y);
            nat = std::min(250, nt + 20);
            min = std::min(min, nat);
        }
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        if (offset_ > 0) {
            // The shift is 5% of the height times offset: a 40-pixel bubble starts 2 pixels up and
            // settles at 0.
            graphene_point_t p = GRAPHENE_POINT_INIT(0, float(-0.05 * get_height() * offset_));
            gtk_snapshot_translate(snap->gobj(), &p);
        }
        if (child_) snapshot_child(*child_, snap);
    }

private:
    bool plain_ = false;
    double offset_ = 0;
    Gtk::Label* textLabel_ = nullptr;
    Animator anim_{*this};
};

class TooltipHolder : public Bin {
public:
    TooltipHolder(Gtk::Widget* child, const std::string& message)
        : Glib::ObjectBase("TorviaTooltip"), message_(message) {
        setChild(child);
        set_has_tooltip(true);
        signal_query_tooltip().connect(
            [this](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
                // The bubble is made on the first query and reused afterwards. The extra reference
                // keeps it alive between shows and is released in the destructor.
                if (!bubble_) {
                    bubble_ = Gtk::make_managed<TooltipBubble>(message_);
                    bubble_->reference();
                }
                tip->set_custom(*bubble_);
                // Returning true tells GTK to show the tooltip. The handler is connected before
                // the default one (false), so the custom bubble replaces the plain text tooltip.
                return true;
            },
            false);
    }
    // The tooltip window keeps the bubble it shows until it shows another:
    // taking it out from under it would leave the window removing a child
    // it no longer has. The holder only lets go of its own reference.
    ~TooltipHolder() override {
        if (bubble_) bubble_->unreference();
    }

private:
    std::string message_;
    TooltipBubble* bubble_ = nullptr;
};

} // namespace

Gtk::Widget* WidsManager::getTooltip(Gtk::Widget* child, const std::string& message) {
    auto* holder = Gtk::make_managed<TooltipHolder>(child, message);
    holder->set_name("tooltip");
    // A button without visible text gets the message as its accessible label. Any other non-null
    // widget gets it as an accessible description instead.
    if (auto* b = dynamic_cast<GetButtons*>(child); b && b->text().empty()) setAccessibleLabel(*b, message);
    if (child && !dynamic_cast<GetButtons*>(child)) {
        // The GValue is initialised as a string, filled, passed, then unset to free its copy of
        // the text.
        GValue v = G_VALUE_INIT;
        g_value_init(&v, G_TYPE_STRING);
        g_value_set_string(&v, message.c_str());
        GtkAccessibleProperty props[] = {GTK_ACCESSIBLE_PROPERTY_DESCRIPTION};
        gtk_accessible_update_property_value(GTK_ACCESSIBLE(child->gobj()), 1, props, &v);
        g_value_unset(&v);
    }
    return holder;
}

// ---- Settings card ----

Gtk::Widget* WidsManager::gtkColumn(const std::vector<Gtk::Widget*>& children, const ColumnOptions& o) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    col->set_halign(Gtk::Align::START);
    col->set_name("settingsCard");
    if (o.title) col->append(*o.title);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    // Each row is centred in a cell padded 12 pixels on each side. A separator is appended after
    // every row but the last, so one row gets none and an empty list gives an empty card.
    for (size_t i = 0; i < children.size(); ++i) {
        BoxStyle cell;
        cell.padX = cell.padY = 12;
        auto* wrap = Gtk::make_managed<AnimatedBox>(cell, 0u);
        children[i]->set_halign(Gtk::Align::CENTER);
        wrap->setChild(children[i]);
        inner->append(*wrap);
        if (children.size() >= 2 && i + 1 < children.size()) {
            BoxStyle line;
            line.height = 1;
            // The separator takes the palette's "bg" colour at alpha 230 of 255, replacing the
            // colour's own alpha byte.
            if (auto bg = paletteColor("bg")) line.fill = (Color(230) << 24) | (*bg & 0x00FFFFFF);
            auto* sep = Gtk::make_managed<AnimatedBox>(line, 0u);
            sep->set_name("cardSeparator");
            inner->append(*sep);
        }
    }
    ContainerOptions box;
    box.colour = o.color;
    box.pad = 0;
    box.width = o.width;
    box.child = inner;
    // The card is appended last, after the optional title. setColumnWidth depends on that order.
    col->append(*getContainer(box));
    return col;
}

// gtkColumn never sets blur, so its card is always the AnimatedBox that the cast expects. For any
// other widget the call does nothing.
void WidsManager::setColumnWidth(Gtk::Widget& column, double width) {
    // The column's card is its last child (the title comes before it).
    if (auto* card = dynamic_cast<AnimatedBox*>(column.get_last_child())) {
        // Starting from the target style, not the drawn one, keeps any style change still in
        // progress. Only the width is replaced.
        BoxStyle s = card->targetStyle();
        s.width = width;
        card->setStyle(s, false);
    }
}

// ---- App bar ----

Gtk::Widget* WidsManager::cardTitle(const std::string& title, const std::string& subtitle) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    auto* t = getText(title, {.fontWeight = ThemeDt::boldText});
    t->set_halign(Gtk::Align::START);
    box->append(*t);
    auto* s = getText(subtitle, {.color = "altfg"});
    s->set_halign(Gtk::Align::START);
    box->append(*s);
    box->append(*ui::gap(13));
    return box;
}

Gtk::Widget* WidsManager::gtkAppBar(Gtk::Widget&, const AppBarOptions& o) {
    BoxStyle s;
    // The options' colours are literal colours, not palette keys; when they are absent the
    // palette's "bg" and "fg" are used.
    s.fill = o.backgroundColor ? o.backgroundColor : paletteColor("bg");
    s.height = 56;
    s.padX = 8;
    auto* bar = Gtk::make_managed<AnimatedBox>(s, 0u);
    bar->set_name("appBar");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_icon_name("go-previous-symbolic");
    back->set_has_frame(false);
    back->set_valign(Gtk::Align::CENTER);
    back->set_name("appBarBack");
    back->set_tooltip_text("Back");
    setAccessibleLabel(*back, "Back");
    // The app theme's text colour is the palette's "fg".
    if (auto fgc = o.foregroundColor ? o.foregroundColor : paletteColor("fg"))
        back->add_css_class(DynCss::klass("color:" + cssColor(*fgc) + ";"));
    // The back button pops the app frame's current page, and does nothing when there is no frame.
    back->signal_clicked().connect([] {
        if (auto* f = AppFrame::get()) f->pop();
    });
    row->append(*back);
    bar->setChild(row);
    return bar;
}

// ---- Wallpaper preview ----

namespace {

class WallpaperSample : public Gtk::Widget {
public:
    explicit WallpaperSample(Glib::RefPtr<Gdk::Texture> picture)
        : Glib::ObjectBase("TorviaWallpaperSample"), picture_(std::move(picture)) {
        set_name(picture_ ? "wallpaperSample" : "wallpaperGradient");
        // 160 by 100 is only the minimum size; the drawing scales to whatever size the widget is
        // given.
        set_size_request(160, 100);
    }
    bool hasPicture() const { return bool(picture_); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        GtkSnapshot* s = snap->gobj();
        float w = get_width(), h = get_height();
        GskRoundedRect outline = roundedRect(0, 0, w, h, 10);
        graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, w, h);
        gtk_snapshot_push_rounded_clip(s, &outline);
        // With no picture, a horizontal three-stop gradient fills the rounded area.
        if (!picture_) {
            graphene_point_t a = GRAPHENE_POINT_INIT(0, h / 2), b = GRAPHENE_POINT_INIT(w, h / 2);
            GskColorStop stops[3];
            stops[0].offset = 0.0f;
            stops[0].color = toGdk(0xFF40C4FF);
            stops[1].offset = 0.5f;
            stops[1].color = toGdk(0xFF03A9F4);
            stops[2].offset = 1.0f;
            stops[2].color = toGdk(0xFF1565C0);
            gtk_snapshot_append_linear_gradient(s, &all, &a, &b, stops, 3);
        } else {
            // Cover the whole area.
            double pw = picture_->get_width(), ph = picture_->get_height();
            // The picture is cover-scaled and centred. Example: a 960 by 540 picture in 160 by 100
            // gives scale max(0.167, 0.185) = 0.185, so 177.8 by 100 drawn from x = -8.9, with the
            // overflow clipped equally on both sides.
            double scale = std::max(w / pw, h / ph);
            double dw = pw * scale, dh = ph * scale;
            graphene_rect_t r = GRAPHENE_RECT_INIT(float((w - dw) / 2), float((h - dh) / 2), float(dw), float(dh));
            gtk_snapshot_append_texture(s, picture_->gobj(), &r);
            GdkRGBA black = toGdk(0xFF000000), white = toGdk(0xFFFFFFFF), grey = toGdk(0xFF9E9E9E);
            // Over the picture go a 25-pixel black bar along the top, then a white pill and a grey
            // dot on it. Each is clipped by its own rounded clip, popped right after.
            graphene_rect_t bar = GRAPHENE_RECT_INIT(0, 0, w, 25);
            gtk_snapshot_append_color(s, &black, &bar);
            GskRoundedRect pill = roundedRect(10, 10, 25, 8, 4);
            gtk_snapshot_push_rounded_clip(s, &pill);
            gtk_snapshot_append_color(s, &white, &pill.bounds);
            gtk_snapshot_pop(s);
            GskRoundedRect dot = roundedRect(40, 10, 8, 8, 4);
            gtk_snapshot_push_rounded_clip(s, &dot);
            gtk_snapshot_append_color(s, &grey, &dot.bounds);
            gtk_snapshot_pop(s);
        }
        // This pops the outer rounded clip pushed before either branch, so both branches stay
        // inside the rounded corners.
        gtk_snapshot_pop(s);
    }

private:
    Glib::RefPtr<Gdk::Texture> picture_;
};

// The sample is at most a third of the window's width: the picture is
// decoded (on a worker) to cover this box, never at its full size. Nothing
// for a file that is missing, too large, no regular file or no picture
// (printed): the sample then shows its gradient.
constexpr int sampleBoxWidth = 960, sampleBoxHeight = 540;

Task<Glib::RefPtr<Gdk::Texture>> samplePicture(std::string file) {
    Glib::RefPtr<Gdk::Texture> texture;
    // An empty path or a missing file returns an empty texture without reporting anything. A
    // failed load is reported and also yields an empty texture, so the sample falls back to the
    // gradient.
    if (file.empty() || !FileIO::exists(file)) co_return texture;
    try {
        texture = co_await LocalPicture::load(file, sampleBoxWidth, sampleBoxHeight, ImageFit::Cover);
    } catch (const std::exception& e) {
        reportFailure("Wallpaper sample", e);
    }
    co_return texture;
}

} // namespace

Task<Gtk::Widget*> WidsManager::getWallpaperSample() {
    // The copy when it is of the wallpaper as it is now, else the wallpaper.
    // (The light wallpaper: the copy is made of the dark one when they differ.)
    // A GNOME slideshow is shown by its first picture.
    const std::string wallpaper = GnomeCmd::readPath(co_await GnomeCmd::runner().text(GnomeCmd::getPictureUri()));
    const std::string file = co_await ImageResizer::pictureFor(wallpaper, SystemInfo::homeDir, false);
    Glib::RefPtr<Gdk::Texture> picture = co_await samplePicture(ImageResizer::pictureOf(file));
    co_return Gtk::make_managed<WallpaperSample>(picture);
}

} // namespace torvia
