// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Buttons.hpp"

#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/ThemeDt.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/Animator.hpp"
#include "ui/Bin.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

namespace torvia {

using namespace ui;

namespace {

// The class actions below are what assistive technologies (and the
// end-to-end tests driving them) run as the control's "click".
void tapAction(GtkWidget* w, const char*, GVariant*);
void selectAction(GtkWidget* w, const char*, GVariant*);
void toggleAction(GtkWidget* w, const char*, GVariant*);

// ExtraClassInit calls this once when the widget class is set up, so the role and action belong to
// the class, not to each instance.
void roleButton(void* klass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_BUTTON);
    gtk_widget_class_install_action(GTK_WIDGET_CLASS(klass), "button.click", nullptr, &tapAction);
}
void roleSwitch(void* klass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_SWITCH);
    gtk_widget_class_install_action(GTK_WIDGET_CLASS(klass), "switch.toggle", nullptr, &toggleAction);
}
void roleTab(void* klass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_TAB);
    gtk_widget_class_install_action(GTK_WIDGET_CLASS(klass), "tab.click", nullptr, &selectAction);
}

void setAccessibleState(Gtk::Widget& w, GtkAccessibleState state, bool on) {
    // Pressed and checked are tristates, selected a boolean-or-undefined:
    // the toolkit collects all three as integers.
    GValue v = G_VALUE_INIT;
    // The state is passed as an int: true becomes 1, false 0.
    g_value_init(&v, G_TYPE_INT);
    g_value_set_int(&v, on ? 1 : 0);
    GtkAccessibleState states[] = {state};
    gtk_accessible_update_state_value(GTK_ACCESSIBLE(w.gobj()), 1, states, &v);
    g_value_unset(&v);
}

// Enter and Space activate a focused control.
void addKeyActivation(Gtk::Widget& w, std::function<void()> act) {
    auto keys = Gtk::EventControllerKey::create();
    // Handled, and true returned, only for Return, keypad Enter and Space; other keys go on to
    // other handlers.
    keys->signal_key_pressed().connect(
        [act](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_space) {
                act();
                return true;
            }
            return false;
        },
        false);
    w.add_controller(keys);
}

} // namespace

// Lightness is scaled and capped at 1; e.g. 0.3 with factor 2 gives 0.6, while 0.7 gives 1.0.
Color lightenColor(Color c, double factor) {
    HSLColor hsl = HSLColor::fromColor(c);
    hsl.lightness = std::min(1.0, hsl.lightness * factor);
    return hsl.toColor();
}

// ---- GetButtons ----

unsigned GetButtons::hoverEndMs = 40;
// After release the pressed look stays this long, so even a very quick tap is shown.
unsigned GetButtons::pressEndMs = 200;

GetButtons::GetButtons(ButtonOptions o)
    : Glib::ObjectBase("TorviaGetButtons"), Glib::ExtraClassInit(&roleButton), o_(std::move(o)),
      palette_(paletteNow()) {
    set_focusable(true);
    set_cursor("pointer");
    Gtk::Widget* content = o_.child ? o_.child : WidsManager::getText(o_.text, {.color = o_.textColor});
    face_ = Gtk::make_managed<AnimatedBox>(faceStyle());
    face_->setClipChild(true);
    face_->setChild(content);
    face_->set_name("buttonFace");
    // Blur radius 15 only when an opacity is given, i.e. the face may be translucent.
    backdrop_ = Gtk::make_managed<AnimatedBlurryContainer>(face_, o_.opacity ? 15.0 : 0.0, true);
    // The clip radius follows the face radius chosen in faceStyle().
    backdrop_->setClipRadius(o_.rounded ? 100 : 10);
    setChild(backdrop_);
    // A button built from a child widget only, with empty text, gets no label here.
    if (!o_.text.empty()) setAccessibleLabel(*this, o_.text);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) { pointerEnter(); });
    motion->signal_leave().connect([this] { pointerLeave(); });
    add_controller(motion);

    auto click = Gtk::GestureClick::create();
    click->signal_pressed().connect([this](int, double, double) { pressDown(); });
    click->signal_released().connect([this](int, double x, double y) {
        // Release inside the button taps; release after dragging outside only cancels the press.
        if (x >= 0 && y >= 0 && x < get_width() && y < get_height()) tapUp();
        else pressCancel();
    });
    click->signal_stopped().connect([this] {
        // The gesture ended without a release: if no release timer is pending, the pressed look is
        // undone through the delayed release.
        if (pressed_ && !pressTimer_.connected()) pressCancel();
    });
    add_controller(click);
    // Keys press and tap in one step, so the pressed look still shows for pressEndMs.
    addKeyActivation(*this, [this] {
        pressDown();
        tapUp();
    });
}

GetButtons::~GetButtons() {
    // Both timers capture this, so they are disconnected before the object goes.
    hoverTimer_.disconnect();
    pressTimer_.disconnect();
}

BoxStyle GetButtons::faceStyle() const {
    BoxStyle s;
    // Pressed takes precedence over hovered; a key missing from the palette leaves no fill.
    const char* key = pressed_ ? "sltbg" : hovered_ ? "altbg" : "bg";
    if (auto c = palette_.find(key)) {
        Color col = *c;
        // Without lightenFactor the colour is lightened by a factor of 2.
        if (o_.lighten) col = lightenColor(col, o_.lightenFactor.value_or(2.0));
        s.fill = withOpacity(col, o_.opacity.value_or(1.0));
    }
    s.radius = o_.rounded ? 100 : 10;
    s.borderWidth = 2;
    auto fg = palette_.find("fg").value_or(0xFFFFFFFF);
    // With the alpha byte cleared the border keeps fg's colour but is invisible; the width stays 2
    // in every state, so the size never changes between states.
    s.border = (o_.border || pressed_) ? fg : (fg & 0x00FFFFFF);
    if (o_.hoverInset) {
        // Hovered: padding 10 plus margin 5 is 15, the same as padding 15 plus margin 0, so the
        // outer size stays and the face shrinks inward by 5 on each side.
        s.padX = s.padY = hovered_ ? 10 : 15;
        s.margin = hovered_ ? 5 : 0;
    } else if (o_.rounded) {
        s.padX = 20;
        s.padY = 10;
    } else {
        s.padX = s.padY = 8;
    }
    return s;
}

void GetButtons::setMarks(bool border, bool lighten) {
    // No change in either mark means no restyle.
    if (o_.border == border && o_.lighten == lighten) return;
    o_.border = border;
    o_.lighten = lighten;
    restyle();
}

void GetButtons::repaint() {
    palette_ = paletteNow();
    restyle();
}

void GetButtons::setContent(Gtk::Widget* child) {
    o_.child = child;
    // Only the content changes; the style stays as it is.
    face_->setChild(child);
}

void GetButtons::restyle() {
    face_->setStyle(faceStyle());
    // Every restyle also republishes the pressed state to assistive technologies.
    setAccessibleState(*this, GTK_ACCESSIBLE_STATE_PRESSED, pressed_);
}

void GetButtons::pointerEnter() {
    // Entering cancels a pending unhover, so leaving and re-entering within hoverEndMs keeps the
    // hover look without a flicker.
    hoverTimer_.disconnect();
    if (!hovered_) {
        hovered_ = true;
        restyle();
    }
}

void GetButtons::pointerLeave() {
    hoverTimer_.disconnect();
    // The unhover waits hoverEndMs; the timer is one-shot (returns false).
    hoverTimer_ = Glib::signal_timeout().connect(
        [this] {
            hovered_ = false;
            restyle();
            return false;
        },
        hoverEndMs);
}

void GetButtons::pressDown() {
    // A new press cancels a pending release, so the pressed look stays.
    pressTimer_.disconnect();
    if (!pressed_) {
        pressed_ = true;
        restyle();
    }
}

void GetButtons::releaseLater() {
    pressTimer_.disconnect();
    pressTimer_ = Glib::signal_timeout().connect(
        [this] {
            pressed_ = false;
            restyle();
            return false;
        },
        pressEndMs);
}

void GetButtons::tapUp() {
    // The action may rebuild the page and delete this button: keep a copy.
    auto tap = o_.onTap;
    // The release is scheduled first; should the tap delete this button, its destructor
    // disconnects that timer.
    releaseLater();
    if (tap) tap();
}

// A cancelled press also goes through the delayed release, the same as a tap.
void GetButtons::pressCancel() { releaseLater(); }

// ---- GetToggleButton ----

GetToggleButton::GetToggleButton(bool value, std::function<void()> onTap)
    : Glib::ObjectBase("TorviaGetToggleButton"), Glib::ExtraClassInit(&roleSwitch), value_(value),
      onTap_(std::move(onTap)) {
    set_focusable(true);
    set_cursor("pointer");
    set_valign(Gtk::Align::CENTER);
    set_halign(Gtk::Align::CENTER);
    set_name("toggle");
    // The track is 43 wide and the knob 16: 43 − 16 − 4 = 23, so on and off each leave a 4-pixel
    // gap at their end.
    knobLeft_ = value_ ? 23 : 4;
    // Without an fg palette entry border_ is empty and no border is drawn.
    border_ = paletteColor("fg");
    Color fg = paletteColor("fg").value_or(0xFFFFFFFF), bg = paletteColor("bg").value_or(0xFF353535);
    // On: fg track with bg knob; off: the two swapped.
    trackFill_ = trackTo_ = value_ ? fg : bg;
    knobFill_ = knobTo_ = value_ ? bg : fg;
    setAccessibleState(*this, GTK_ACCESSIBLE_STATE_CHECKED, value_);
    auto gesture = Gtk::GestureClick::create();
    // A click only calls onTap; the shown value changes only through setValue().
    gesture->signal_released().connect([this](int, double, double) { click(); });
    add_controller(gesture);
    addKeyActivation(*this, [this] { click(); });
}

void GetToggleButton::click() {
    auto tap = onTap_;
    if (tap) tap();
}

void GetToggleButton::setValue(bool value) {
    // Also after a change of palette with the same value: the colours
    // move to the palette of now.
    Color fg = paletteColor("fg").value_or(0xFFFFFFFF), bg = paletteColor("bg").value_or(0xFF353535);
    double toLeft = value ? 23 : 4;
    Color toKnob = value ? bg : fg, toTrack = value ? fg : bg;
    border_ = paletteColor("fg");
    // Same value and same target colours: only a redraw, since border_ may have changed.
    if (value == value_ && toKnob == knobTo_ && toTrack == trackTo_) {
        queue_draw();
        return;
    }
    value_ = value;
    knobTo_ = toKnob;
    trackTo_ = toTrack;
    setAccessibleState(*this, GTK_ACCESSIBLE_STATE_CHECKED, value_);
    // Starting from the drawn values, a change mid-move reverses from where the knob is.
    double fromLeft = knobLeft_;
    Color fromKnob = knobFill_, fromTrack = trackFill_;
    // Knob position and colour move over ThemeDt::d; the track colour runs on its own animator
    // over trackColorMs.
    knobAnim_.start(ThemeDt::d, [=, this](double t) {
        knobLeft_ = fromLeft + (toLeft - fromLeft) * t;
        knobFill_ = mix(fromKnob, toKnob, t);
        queue_draw();
    });
    trackAnim_.start(trackColorMs, [=, this](double t) {
        trackFill_ = mix(fromTrack, toTrack, t);
        queue_draw();
    });
}

void GetToggleButton::measure_vfunc(Gtk::Orientation o, int, int& min, int& nat, int& minB, int& natB) const {
    // Always 43 by 23, whatever forSize is.
    min = nat = o == Gtk::Orientation::HORIZONTAL ? 43 : 23;
    minB = natB = -1;
}

void GetToggleButton::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    GtkSnapshot* s = snap->gobj();
    GskRoundedRect track = roundedRect(0, 0, 43, 23, 100);
    GdkRGBA tc = toGdk(trackFill_);
    gtk_snapshot_push_rounded_clip(s, &track);
    gtk_snapshot_append_color(s, &tc, &track.bounds);
    gtk_snapshot_pop(s);
    // 16 by 16 with radius 8 is a circle, at knobTop.
    GskRoundedRect knob = roundedRect(knobLeft_, knobTop, 16, 16, 8);
    GdkRGBA kc = toGdk(knobFill_);
    gtk_snapshot_push_rounded_clip(s, &knob);
    gtk_snapshot_append_color(s, &kc, &knob.bounds);
    gtk_snapshot_pop(s);
    // The border is drawn last, over the track, 1.5 wide on all four sides.
    if (border_) {
        GdkRGBA c = toGdk(*border_);
        float w[4] = {1.5f, 1.5f, 1.5f, 1.5f};
        GdkRGBA cs[4] = {c, c, c, c};
        gtk_snapshot_append_border(s, &track, w, cs);
    }
}

// ---- GetPopMenuButton ----

namespace {

// Scales its child from nothing to full size out of the top-right corner.
class ScaleIn : public Bin {
public:
    // scale_ starts at 1, so the child is drawn full size until play() runs.
    explicit ScaleIn(Gtk::Widget* child) : Glib::ObjectBase("TorviaScaleIn") { setChild(child); }
    void play() {
        anim_.start(ThemeDt::d, [this](double t) {
            scale_ = t;
            queue_draw();
        });
    }
    double scale() const { return scale_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        GtkSnapshot* s = snap->gobj();
        // A scale of nearly zero draws nothing.
        if (scale_ <= 0.0001) return;
        gtk_snapshot_save(s);
        // Translate, scale, translate back scales about the top-right corner (width, 0); with
        // width 200 and scale 0.5, x 0 lands at 100 and x 200 stays at 200.
        graphene_point_t corner = GRAPHENE_POINT_INIT(float(get_width()), 0);
        gtk_snapshot_translate(s, &corner);
        gtk_snapshot_scale(s, float(scale_), float(scale_));
        graphene_point_t back = GRAPHENE_POINT_INIT(float(-get_width()), 0);
        gtk_snapshot_translate(s, &back);
        if (child_) snapshot_child(*child_, snap);
        gtk_snapshot_restore(s);
    }

private:
    double scale_ = 1;
    Animator anim_{*this};
};

} // namespace

GetPopMenuButton::GetPopMenuButton(Gtk::Widget* body, Gtk::Widget* button, std::string tooltip)
    : Glib::ObjectBase("TorviaGetPopMenuButton"), tooltip_(tooltip.empty() ? "Show Menu" : std::move(tooltip)) {
    makeButton(button);
    makePopover(body);
}

GetPopMenuButton::GetPopMenuButton(std::function<Gtk::Widget*()> makeBody, Gtk::Widget* button, std::string tooltip)
    : Glib::ObjectBase("TorviaGetPopMenuButton"), makeBody_(std::move(makeBody)),
      tooltip_(tooltip.empty() ? "Show Menu" : std::move(tooltip)) {
    makeButton(button);
    // Called each time the panel is about to open; only the first makes it.
    menu_->set_create_popup_func([this] { popover(); });
}

void GetPopMenuButton::makeButton(Gtk::Widget* button) {
    menu_ = Gtk::make_managed<Gtk::MenuButton>();
    menu_->set_name("popMenuButton");
    menu_->set_has_frame(false);
    if (button) menu_->set_child(*button);
    menu_->add_css_class("torvia-popmenu-button");
    setAccessibleLabel(*menu_, tooltip_);
    // What this widget holds is the tooltip wrapper around menu_, not menu_ itself.
    setChild(WidsManager::getTooltip(menu_, tooltip_));
}

void GetPopMenuButton::makePopover(Gtk::Widget* body) {
    popover_ = Gtk::make_managed<Gtk::Popover>();
    popover_->set_name("popMenu");
    popover_->set_has_arrow(false);
    popover_->add_css_class("torvia-popmenu");
    auto* panel = WidsManager::getContainer({.child = body, .width = panelWidth, .blur = true});
    auto* scale = Gtk::make_managed<ScaleIn>(panel);
    popover_->set_child(*scale);
    // Each show refits the panel to the window's width now and replays the scale from 0.
    popover_->signal_show().connect([this, panel, scale] {
        fitToWindow(panel);
        scale->play();
    });
    menu_->set_popover(*popover_);
}

Gtk::Popover* GetPopMenuButton::popover() const {
    // makeBody_ is moved out and cleared before use, so the body is made at most once; const_cast
    // because this accessor is const.
    if (!popover_ && makeBody_) {
        auto* self = const_cast<GetPopMenuButton*>(this);
        auto make = std::move(self->makeBody_);
        self->makeBody_ = nullptr;
        self->makePopover(make());
    }
    return popover_;
}

void GetPopMenuButton::fitToWindow(Gtk::Widget* panel) {
    auto* win = dynamic_cast<Gtk::Window*>(get_root());
    // Without a window, or before it has a width, the previous width and offset stay.
    if (!win || win->get_width() <= 0) return;
    const int W = win->get_width();
    // The panel at most as wide as the window less a margin on each side.
    const int width = std::max(0, std::min(panelWidth, W - 2 * windowMargin));
    // The width is set only when the panel is an AnimatedBox or a Bin holding one.
    auto* box = dynamic_cast<AnimatedBox*>(panel);
    if (!box)
        if (auto* bin = dynamic_cast<Bin*>(panel)) box = dynamic_cast<AnimatedBox*>(bin->child());
    if (box) {
        BoxStyle s = box->targetStyle();
        s.width = width;
        // Not animated, so the panel has its width before it is shown.
        box->setStyle(s, false);
    }
    // Centred under the button, it is moved sideways as far as it takes to
    // lie inside the window.
    graphene_rect_t b;
    int dx = 0;
    if (gtk_widget_compute_bounds(GTK_WIDGET(menu_->gobj()), GTK_WIDGET(win->gobj()), &b)) {
        // Left edge of the centred panel; e.g. button centre 40, width 230 gives left −75, and
        // margin 10 gives dx 85. If the bounds cannot be computed, dx stays 0.
        const double left = b.origin.x + b.size.width / 2 - width / 2.0;
        if (left < windowMargin) dx = int(std::ceil(windowMargin - left));
        else if (left + width > W - windowMargin) dx = -int(std::ceil(left + width - (W - windowMargin)));
    }
    popover_->set_offset(dx, 0);
}

void GetPopMenuButton::open() { menu_->popup(); }
void GetPopMenuButton::close() { menu_->popdown(); }

// ---- TabButton ----

TabButton::TabButton(std::string label, int index, std::function<void()> refresh, int& selectedTab)
    : Glib::ObjectBase("TorviaTabButton"), Glib::ExtraClassInit(&roleTab), text_(std::move(label)), index_(index),
      refresh_(std::move(refresh)), selected_(selectedTab), palette_(paletteNow()),
      hcontrast_(AppData::boolSetting(keys::HCONTRAST)) {
    set_focusable(true);
    set_cursor("pointer");
    set_name("tab-" + text_);
    box_ = Gtk::make_managed<AnimatedBox>(boxStyle());
    setChild(box_);
    redraw();
    setAccessibleLabel(*this, text_);
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) { setHovered(true); });
    motion->signal_leave().connect([this] { setHovered(false); });
    add_controller(motion);
    auto gesture = Gtk::GestureClick::create();
    gesture->signal_released().connect([this](int, double, double) { click(); });
    add_controller(gesture);
    addKeyActivation(*this, [this] { click(); });
}

BoxStyle TabButton::boxStyle() const {
    BoxStyle s;
    bool sel = selected();
    // A selected tab is filled with rowSltBG (none if absent); only an unselected hovered one gets
    // fg at 10%.
    if (sel) s.fill = palette_.find("rowSltBG");
    else if (hovered_)
        if (auto fg = palette_.find("fg")) s.fill = withOpacity(*fg, 0.1);
    auto fg = palette_.find("fg").value_or(0xFFFFFFFF);
    bool borderOn;
    if (hcontrast_) borderOn = sel;
    else borderOn = sel && palette_.find("rowSltBG") == palette_.find("bg");
    s.border = borderOn ? fg : (fg & 0x00FFFFFF);
    s.borderWidth = 2;
    // Fixed width of 150 whatever the label.
    s.width = 150;
    s.padX = s.padY = 10;
    s.radius = 8;
    return s;
}

void TabButton::redraw() {
    // A tab kept across a rebuild of the window takes the palette of now.
    palette_ = paletteNow();
    hcontrast_ = AppData::boolSetting(keys::HCONTRAST);
    bool sel = selected();
    TextOptions t;
    t.color = sel ? "rowSltLabel" : "fg";
    t.fontWeight = sel ? ThemeDt::boldText : 300;
    // A new label is made on every redraw and replaces the box's old child.
    label_ = WidsManager::getText(text_, t);
    box_->setChild(label_);
    box_->setStyle(boxStyle());
    setAccessibleState(*this, GTK_ACCESSIBLE_STATE_SELECTED, sel);
}

void TabButton::setHovered(bool h) {
    if (h == hovered_) return;
    hovered_ = h;
    box_->setStyle(boxStyle());
}

namespace {

void tapAction(GtkWidget* w, const char*, GVariant*) {
    // Glib::wrap gives the C++ object of the instance; the cast ignores widgets of any other type.
    if (auto* b = dynamic_cast<GetButtons*>(Glib::wrap(w))) {
        b->pressDown();
        b->tapUp();
    }
}

void selectAction(GtkWidget* w, const char*, GVariant*) {
    if (auto* t = dynamic_cast<TabButton*>(Glib::wrap(w))) t->click();
}

void toggleAction(GtkWidget* w, const char*, GVariant*) {
    if (auto* t = dynamic_cast<GetToggleButton*>(Glib::wrap(w))) t->click();
}

} // namespace

void TabButton::click() {
    // selected_ refers to the int shared by the tab row: this tab redraws at once, the others only
    // when refresh redraws them.
    selected_ = index_;
    redraw();
    // refresh is copied first, since it may rebuild the page and delete this tab.
    auto r = refresh_;
    if (r) r();
}

} // namespace torvia
