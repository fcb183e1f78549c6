// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/newscript/NewTextField.hpp"

#include "core/Easing.hpp"
#include "core/ThemeDt.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/overlay.h>

namespace torvia {

// When no controller is given a fresh buffer is made, so buffer_ is never null and text() can be
// read anywhere below, including in boxHeight.
NewTextField::NewTextField(std::string label, std::function<void(const std::string&)> onChanged,
                           Glib::RefPtr<Gtk::EntryBuffer> controller)
    : Glib::ObjectBase("TorviaNewTextField"), label_(std::move(label)), onChanged_(std::move(onChanged)),
      buffer_(controller ? controller : Gtk::EntryBuffer::create()) {
    set_name("newTextField");

    ui::BoxStyle s;
    s.fill = ui::paletteColor("altbg");
    s.radius = 15;
    s.padX = s.padY = 10;
    // boxHeight reads buffer_, so a controller that already holds text starts the box at 65 rather
    // than 40.
    s.height = boxHeight();
    box_ = Gtk::make_managed<ui::AnimatedBox>(s, ThemeDt::d);
    box_->setClipChild(true);

    auto* layers = Gtk::make_managed<Gtk::Overlay>();
    entry_ = Gtk::make_managed<Gtk::Entry>(buffer_);
    entry_->set_name(label_);
    entry_->set_has_frame(false);
    entry_->set_valign(Gtk::Align::END);
    entry_->set_vexpand(true);
    entry_->set_size_request(-1, 30);
    ui::setAccessibleLabel(*entry_, label_);
    auto style = WidsManager::textStyle({.size = 15});
    std::string css = "background: none; border: none; box-shadow: none; outline: none; min-height: 30px; "
                      "padding: 0 0 0 8px; font-size: " +
                      std::to_string(int(style.size)) + "px;";
    if (!style.family.empty()) css += " font-family: \"" + style.family + "\";";
    if (auto fg = ui::paletteColor("fg"))
        css += " color: " + ui::cssColor(*fg) + "; caret-color: " + ui::cssColor(*fg) + ";";
    entry_->add_css_class(ui::DynCss::klass(css));
    // Enter does nothing.
    entry_->set_activates_default(false);
    layers->set_child(*entry_);

    labelText_ = WidsManager::getText(label_, {.fontWeight = 200, .opacity = 0.7});
    labelText_->set_halign(Gtk::Align::START);
    labelText_->set_valign(Gtk::Align::START);
    labelText_->set_margin_start(8);
    // With targeting off, clicks on the label fall through to the entry below it in the overlay.
    labelText_->set_can_target(false);
    layers->add_overlay(*labelText_);
    box_->setChild(layers);
    setChild(box_);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) {
        hovered_ = true;
        redraw();
    });
    motion->signal_leave().connect([this] {
        hovered_ = false;
        redraw();
    });
    add_controller(motion);

    // Fires for typed text and for text set by the owner through a shared controller; onChanged_
    // sees the new text before isEmpty_ is updated and the field redraws.
    textConn_ = buffer_->property_text().signal_changed().connect([this] {
        std::string t = text();
        if (onChanged_) onChanged_(t);
        isEmpty_ = t.empty();
        redraw();
    });
    // labelTop_ is set to the current target before the first redraw, so redraw finds no change
    // and places the label without animating it.
    labelTop_ = labelTop();
    redraw();
}

// The buffer can be shared with the owner and outlive this field, so the handler that captures
// this is disconnected here.
NewTextField::~NewTextField() { textConn_.disconnect(); }

// 65 once the buffer holds text or the last change left it non-empty, 40 otherwise; e.g. typing
// "a" gives 65, deleting it again gives 40.
double NewTextField::boxHeight() const { return !text().empty() || !isEmpty_ ? 65 : 40; }

// 0 when there is text or the field was last seen empty; 10 only while the buffer is empty but
// isEmpty_ is still false.
double NewTextField::labelTop() const { return !text().empty() || isEmpty_ ? 0 : 10; }

void NewTextField::redraw() {
    entry_->set_opacity(hovered_ ? 1.0 : 0.8);
    ui::BoxStyle s = box_->targetStyle();
    // Only a changed target height restarts the box's animation, so redraws caused by hovering
    // leave a resize in progress alone.
    if (s.height != boxHeight()) {
        s.height = boxHeight();
        box_->setDuration(ThemeDt::d);
        box_->setStyle(s);
    }
    double to = labelTop();
    // A new target moves the label over 500 ms with an exponential ease-out; e.g. from 10 to 0, an
    // eased progress of 0.5 sets a margin of 5, truncated by int().
    if (to != labelTop_) {
        double from = labelTop_;
        labelTop_ = to;
        labelMove_.start(
            500, [this, from, to](double t) { labelText_->set_margin_top(int(from + (to - from) * t)); },
            exponentialEaseOut);
    } else {
        // Without a change the margin is written directly; this is how the first redraw places the
        // label.
        labelText_->set_margin_top(int(to));
    }
}

} // namespace torvia
