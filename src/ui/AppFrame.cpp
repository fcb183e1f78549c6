// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppFrame.hpp"

#include "platform/Async.hpp"
#include "ui/Accessible.hpp"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

namespace torvia {

namespace {

AppFrame* current = nullptr;

// Pushes the page and resumes the awaiting coroutine once the frame has
// popped it. A plain function (not a coroutine), so the captures live
// outside any coroutine frame.
CallbackAwaiter<bool> pushedUntilPopped(AppFrame& frame, std::unique_ptr<Gtk::Widget> page, AppFrame::Transition t) {
    auto held = std::make_shared<std::unique_ptr<Gtk::Widget>>(std::move(page));
    return CallbackAwaiter<bool>([&frame, held, t](CallbackAwaiter<bool>::Completion done) {
        Gtk::Widget* raw = held->get();
        auto conn = std::make_shared<sigc::connection>();
        *conn = frame.signalPopped().connect([raw, done, conn](Gtk::Widget* gone) {
            if (gone != raw) return;
            conn->disconnect();
            Glib::signal_idle().connect_once([done] { done(true); });
        });
        frame.push(std::move(*held), t);
    });
}

} // namespace

AppFrame::AppFrame() {
    set_hexpand(true);
    set_vexpand(true);
    set_transition_duration(fadeMs);
    // Only the page shown asks for room: a page under it, laid out for the
    // window's size when it was shown, never holds the window at that size.
    set_hhomogeneous(false);
    set_vhomogeneous(false);
    current = this;
}

AppFrame::~AppFrame() {
    if (current == this) current = nullptr;
}

AppFrame* AppFrame::get() { return current; }

void AppFrame::showTop(Transition t) {
    set_transition_type(t == Transition::Fade ? Gtk::StackTransitionType::CROSSFADE : Gtk::StackTransitionType::NONE);
    if (!pages_.empty()) set_visible_child(*pages_.back());
    // Pages under the top one are out of sight: assistive technologies
    // must not offer their controls either.
    for (auto& p : pages_) ui::setAccessibleHidden(*p, p != pages_.back());
}

void AppFrame::push(std::unique_ptr<Gtk::Widget> page, Transition t) {
    auto* w = page.get();
    add(*w, "page" + std::to_string(++serial_));
    pages_.push_back(std::move(page));
    showTop(t);
}

Task<void> AppFrame::pushAndWait(std::unique_ptr<Gtk::Widget> page, Transition t) {
    AppFrame* frame = get();
    if (!frame) co_return;
    (void)co_await pushedUntilPopped(*frame, std::move(page), t);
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
    // The leaving page stays for its fade, but it is closed: its controls
    // are offered no more.
    ui::setAccessibleHidden(*gone, true);
    // Keep the leaving page until its fade is over, then drop it.
    Gtk::Widget* raw = gone.get();
    leaving_.push_back(std::move(gone));
    popped_.emit(raw);
    Glib::signal_timeout().connect_once(sigc::track_obj(
                                            [this, raw] {
                                                for (auto it = leaving_.begin(); it != leaving_.end(); ++it) {
                                                    if (it->get() == raw) {
                                                        remove(*raw);
                                                        leaving_.erase(it);
                                                        break;
                                                    }
                                                }
                                            },
                                            *this),
                                        t == Transition::Fade ? fadeMs + 50 : 0);
}

} // namespace torvia
