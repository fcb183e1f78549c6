// SPDX-License-Identifier: GPL-3.0-or-later
// The root screen: an empty box while the start-up sequence runs, then the
// app frame around the one home page chosen at start.
#pragma once

#include "app/MyAppState.hpp"
#include "platform/Task.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace torvia {

class AppFrame;

class MyApp : public Gtk::Box {
public:
    // Starts the start-up sequence without waiting for it.
    MyApp();
    ~MyApp() override;

    // The root's refresh: rebuilds it with no other change (the home page
    // chosen at start stays).
    void state();
    // A callable form of state() for the pages the root shows; it runs once
    // the caller's own handler has returned, while the root lives.
    std::function<void()> refresher() const;

    const MyAppState& appState() const { return state_; }
    AppFrame* frame() const { return frame_; }

private:
    void build();
    std::unique_ptr<Gtk::Widget> homePage() const;
    // What the home page works on, for the start-up's printed line.
    std::string homeDetail() const;

    MyAppState state_;
    Gtk::Widget* shown_ = nullptr;
    AppFrame* frame_ = nullptr;
    Liveness live_;
};

} // namespace torvia
