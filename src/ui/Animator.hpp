// SPDX-License-Identifier: GPL-3.0-or-later
// The frame-clock animator of the controls and pages (its curves are in
// core/Easing), and a value that moves to a target on it.
#pragma once

#include "core/Easing.hpp"

#include <gtkmm/widget.h>

#include <functional>

namespace torvia::ui {

// Runs a frame-clock animation on a widget: onFrame receives the eased
// progress 0..1 on every frame. A new start() replaces the running one.
// Stops when the owner goes away.
class Animator {
public:
    using Curve = std::function<double(double)>;
    explicit Animator(Gtk::Widget& owner) : owner_(owner) {}
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    // Zero duration (or an unmapped widget with no frame clock) jumps to 1.
    void start(unsigned durationMs, std::function<void(double)> onFrame, Curve curve = easeOutCubic,
               unsigned delayMs = 0, std::function<void()> onDone = {});
    void stop();
    bool running() const { return tickId_ != 0; }
    // Time per animation step in tests: when set, every start() completes at once.
    static bool instant;

private:
    static gboolean onTick(GtkWidget*, GdkFrameClock* clock, gpointer self);
    Gtk::Widget& owner_;
    guint tickId_ = 0;
    gint64 startUs_ = -1;
    unsigned duration_ = 0, delay_ = 0;
    std::function<void(double)> frame_;
    std::function<void()> done_;
    Curve curve_;
};

// A value that moves towards a target over a duration, frame by frame, on
// an Animator of its owner; an owner out of sight takes the target at once.
class Tween {
public:
    Tween(Gtk::Widget& owner, double value) : owner_(owner), anim_(owner), value_(value), from_(value), to_(value) {}
    // Moves to target (from where the value is now); onFrame runs after each
    // new value. The same target again leaves a running move alone.
    void retarget(double target, unsigned durationMs, Animator::Curve curve, std::function<void()> onFrame);
    // Takes value at once, without a move.
    void jump(double value);
    double value() const { return value_; }
    double target() const { return to_; }

private:
    Gtk::Widget& owner_;
    Animator anim_;
    double value_, from_, to_;
};

} // namespace torvia::ui
