// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Animator.hpp"

#include <gtk/gtk.h>

#include <algorithm>

namespace torvia::ui {

// Read only when an animation starts, so setting it while one is already ticking lets that one run
// to its end.
bool Animator::instant = false;

// Removing the tick callback here keeps the frame clock from calling onTick with a pointer to a
// destroyed Animator.
Animator::~Animator() { stop(); }

void Animator::stop() {
    // The toolkit drops the callback itself when the widget is already gone.
    if (tickId_ && owner_.gobj() && GTK_IS_WIDGET(owner_.gobj()))
        gtk_widget_remove_tick_callback(owner_.gobj(), tickId_);
    tickId_ = 0;
}

void Animator::start(unsigned durationMs, std::function<void(double)> onFrame, Curve curve, unsigned delayMs,
                     std::function<void()> onDone) {
    // The previous tick callback goes first, so the old onFrame and onDone are never called after
    // being replaced.
    stop();
    frame_ = std::move(onFrame);
    done_ = std::move(onDone);
    curve_ = curve ? std::move(curve) : Curve(easeOutCubic);
    duration_ = durationMs;
    delay_ = delayMs;
    // A negative start means the first tick records its frame time as the start, so elapsed time
    // counts from the first frame and not from this call.
    startUs_ = -1;
    // Nothing to wait for: the end state is drawn once, onDone runs, and no callback is added, so
    // running() stays false.
    if ((durationMs == 0 && delayMs == 0) || instant) {
        frame_(1.0);
        if (done_) done_();
        return;
    }
    // The start state is drawn at once, before the first tick arrives.
    frame_(0.0);
    tickId_ = gtk_widget_add_tick_callback(owner_.gobj(), &Animator::onTick, this, nullptr);
}

gboolean Animator::onTick(GtkWidget*, GdkFrameClock* clock, gpointer p) {
    auto* self = static_cast<Animator*>(p);
    gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (self->startUs_ < 0) self->startUs_ = now;
    // Worked example: delay 100, duration 200; a frame 150 ms after the first one gives elapsed 50
    // and t 0.25.
    double elapsedMs = (now - self->startUs_) / 1000.0 - self->delay_;
    if (elapsedMs < 0) return G_SOURCE_CONTINUE;
    double t = self->duration_ == 0 ? 1.0 : std::min(1.0, elapsedMs / self->duration_);
    // The last frame gets exactly 1.0, not curve(1.0), so the end value is exact whatever the
    // curve returns.
    self->frame_(t >= 1.0 ? 1.0 : self->curve_(t));
    if (t >= 1.0) {
        self->tickId_ = 0;
        // tickId_ is zeroed and onDone moved out before the call, so onDone sees running() false
        // and can call start() again without losing itself.
        auto done = std::move(self->done_);
        if (done) done();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void Tween::jump(double value) {
    anim_.stop();
    value_ = from_ = to_ = value;
}

void Tween::retarget(double target, unsigned durationMs, Animator::Curve curve, std::function<void()> onFrame) {
    if (target == to_ && (anim_.running() || value_ == target)) return;
    from_ = value_;
    to_ = target;
    // An unmapped owner gets no frame ticks, so the target is taken at once and onFrame runs a
    // single time.
    if (durationMs == 0 || !owner_.get_mapped()) {
        anim_.stop();
        value_ = target;
        if (onFrame) onFrame();
        return;
    }
    anim_.start(
        durationMs,
        [this, onFrame = std::move(onFrame)](double p) {
            // from_ is the value at the time of retarget, so a new target mid-move continues from
            // the current value without a jump.
            value_ = from_ + (to_ - from_) * p;
            if (onFrame) onFrame();
        },
        std::move(curve));
}

} // namespace torvia::ui
