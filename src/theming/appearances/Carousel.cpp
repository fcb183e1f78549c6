// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/appearances/Carousel.hpp"

#include "core/ThemeDt.hpp"
#include "ui/Buttons.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrollbar.h>

#include <string>

namespace torvia {

// Stops the autoplay timer first, since its callback captures this and must never run on a
// destroyed controller; then clears the handler on the carousel still showing it.
CarouselController::~CarouselController() {
    timer_.disconnect();
    if (shown_) shown_->onBackgroundTap = nullptr;
}

// Each new carousel calls this, and the newest becomes the one nextPage turns. A kept page that
// the new count no longer holds starts over: page 4 with 3 pages becomes 0.
void CarouselController::attach(Carousel* c, int count) {
    shown_ = c;
    count_ = count;
    if (page_ >= count_) page_ = 0;
}

// Only the carousel still registered is cleared, so an older carousel destroyed after a newer one
// attached leaves the newer in place.
void CarouselController::detach(Carousel* c) {
    if (shown_ == c) shown_ = nullptr;
}

// With zero or one page there is nothing to turn to. With 3 pages, page 2 gives (2 + 1) % 3 = 0,
// looping to the first.
void CarouselController::nextPage() {
    if (count_ <= 1) return;
    page_ = (page_ + 1) % count_;
    if (shown_) shown_->showPage(page_, true);
}

void CarouselController::setAutoplay(bool on, unsigned intervalMs) {
    // A repeated call with the same interval keeps the running timer, so its rhythm is not
    // restarted.
    if (on && timer_.connected() && interval_ == intervalMs) return;
    timer_.disconnect();
    if (!on) return;
    interval_ = intervalMs;
    timer_ = Glib::signal_timeout().connect(
        [this] {
            nextPage();
            // Returning true keeps the timeout repeating until it is disconnected.
            return true;
        },
        intervalMs);
}

Carousel::Carousel(CarouselController& controller, std::vector<Gtk::Widget*> pages)
    : Glib::ObjectBase("TorviaCarousel"), ctrl_(controller) {
    set_name("carousel");
    set_hhomogeneous(true);
    set_vhomogeneous(true);
    set_transition_duration(CarouselController::transitionMs);
    int i = 0;
    // Pages are named "page0", "page1", … in order, so showPage can find them by index.
    for (auto* p : pages) add(*p, "page" + std::to_string(i++));
    ctrl_.attach(this, int(pages.size()));
    // Shows the controller's current page at once, without a slide, so a rebuilt carousel stays on
    // the same page.
    showPage(ctrl_.page(), false);
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([this](int, double x, double y) {
        // A tap on a control is left to that control alone.
        if (controlAt(x, y)) return;
        if (onBackgroundTap) {
            // Run after the event: the tap may rebuild the page around us.
            auto act = onBackgroundTap;
            Glib::signal_idle().connect_once([act] { act(); });
        }
    });
    add_controller(click);
}

Carousel::~Carousel() { ctrl_.detach(this); }

void Carousel::showPage(int index, bool animate) {
    auto* child = get_child_by_name("page" + std::to_string(index));
    // An index with no page, such as one past the end, changes nothing.
    if (!child) return;
    // Always slide left, also when looping back to the first page.
    set_transition_type(animate ? Gtk::StackTransitionType::SLIDE_LEFT : Gtk::StackTransitionType::NONE);
    // A jump without animation also gets zero duration, so it takes effect immediately.
    set_transition_duration(animate ? CarouselController::transitionMs : 0);
    set_visible_child(*child);
    shownPage_ = index;
}

bool Carousel::controlAt(double x, double y) {
    // Walks from the deepest widget under the point up to the carousel; any button, menu button,
    // toggle, scrollbar or pack card on that path counts as a control.
    for (Gtk::Widget* w = pick(x, y); w && w != this; w = w->get_parent()) {
        if (dynamic_cast<Gtk::Button*>(w) || dynamic_cast<Gtk::MenuButton*>(w) || dynamic_cast<GetButtons*>(w) ||
            dynamic_cast<GetToggleButton*>(w) || dynamic_cast<Gtk::Scrollbar*>(w))
            return true;
        // Pack cards are recognised by their widget name rather than their type.
        if (std::string(w->get_name()) == "packCard") return true;
    }
    return false;
}

} // namespace torvia
