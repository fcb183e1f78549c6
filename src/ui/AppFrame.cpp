#include "ui/AppFrame.hpp"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

namespace torvia {

namespace {
AppFrame* current = nullptr;
}

AppFrame::AppFrame() {
    set_hexpand(true);
    set_vexpand(true);
    set_transition_duration(fadeMs);
    current = this;
}

AppFrame::~AppFrame() {
    if (current == this) current = nullptr;
}

AppFrame* AppFrame::get() { return current; }

void AppFrame::showTop(Transition t) {
    set_transition_type(t == Transition::Fade ? Gtk::StackTransitionType::CROSSFADE : Gtk::StackTransitionType::NONE);
    if (!pages_.empty()) set_visible_child(*pages_.back());
}

void AppFrame::push(std::unique_ptr<Gtk::Widget> page, Transition t) {
    auto* w = page.get();
    add(*w, "page" + std::to_string(++serial_));
    pages_.push_back(std::move(page));
    showTop(t);
}

void AppFrame::setHome(std::unique_ptr<Gtk::Widget> page) {
    for (auto& p : pages_) remove(*p);
    pages_.clear();
    push(std::move(page), Transition::None);
}

void AppFrame::pop(Transition t) {
    if (pages_.size() <= 1) return;
    auto gone = std::move(pages_.back());
    pages_.pop_back();
    showTop(t);
    // Keep the leaving page until its fade is over, then drop it.
    Gtk::Widget* raw = gone.get();
    leaving_.push_back(std::move(gone));
    popped_.emit(raw);
    Glib::signal_timeout().connect_once(sigc::track_obj([this, raw] {
        for (auto it = leaving_.begin(); it != leaving_.end(); ++it) {
            if (it->get() == raw) {
                remove(*raw);
                leaving_.erase(it);
                break;
            }
        }
    }, *this), t == Transition::Fade ? fadeMs + 50 : 0);
}

} // namespace torvia
