// SPDX-License-Identifier: GPL-3.0-or-later
// A frame-clock animator for the styled controls, and its curves.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace torvia::ui {

// Eases t (0..1) with the standard curve.
double ease(double t);
// The exponential ease-out 1 - 2^(-10t) (exactly 1 at t = 1).
double exponentialEaseOut(double t);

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
    void start(unsigned durationMs, std::function<void(double)> onFrame, Curve curve = ease,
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

} // namespace torvia::ui
