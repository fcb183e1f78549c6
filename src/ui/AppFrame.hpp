// SPDX-License-Identifier: GPL-3.0-or-later
// The app frame: the window's page stack. Pages are pushed on top and popped
// off; a push may fade the new page in. Any page reaches the frame through
// AppFrame::get().
#pragma once

#include "platform/Task.hpp"

#include <gtkmm/stack.h>
#include <sigc++/signal.h>

#include <memory>
#include <vector>

namespace torvia {

class AppFrame : public Gtk::Stack {
public:
    enum class Transition { None, Fade };

    AppFrame();
    ~AppFrame() override;

    // The frame of the running window (nullptr before one exists).
    static AppFrame* get();

    // Shows page above the current one. The frame keeps the page alive until
    // it is popped. Fade is the 200-millisecond linear fade.
    void push(std::unique_ptr<Gtk::Widget> page, Transition t = Transition::Fade);
    // Pushes page on the running window's frame and completes once it has
    // been popped (at the next idle moment after the pop, so the awaiting
    // code never runs inside the pop). Completes at once without a frame.
    static Task<void> pushAndWait(std::unique_ptr<Gtk::Widget> page, Transition t = Transition::Fade);
    // Replaces every page with this one.
    void setHome(std::unique_ptr<Gtk::Widget> page);
    // Removes the top page; the one below shows again. Does nothing at the home page.
    void pop(Transition t = Transition::Fade);
    size_t depth() const { return pages_.size(); }
    Gtk::Widget* top() const { return pages_.empty() ? nullptr : pages_.back().get(); }
    // Emitted when a page has been popped (it is still alive during the call).
    sigc::signal<void(Gtk::Widget*)>& signalPopped() { return popped_; }

    static constexpr unsigned fadeMs = 200;

private:
    void showTop(Transition t);
    std::vector<std::unique_ptr<Gtk::Widget>> pages_;
    std::vector<std::unique_ptr<Gtk::Widget>> leaving_;
    unsigned serial_ = 0;
    sigc::signal<void(Gtk::Widget*)> popped_;
};

} // namespace torvia
