// SPDX-License-Identifier: GPL-3.0-or-later
// Draws its child faded and moved along a timeline of its own, without
// changing the layout: each step changes the opacity or the offset (a share
// of the child's own width or height) from one value to another, starting at
// a time counted from the first frame the widget is shown.
#pragma once

#include "ui/Bin.hpp"

#include <functional>
#include <vector>

namespace torvia {

class Drift : public ui::Bin {
public:
    enum class What { Opacity, Dx, Dy };
    using Curve = std::function<double(double)>;

    explicit Drift(Gtk::Widget* child);
    ~Drift() override;

    // Adds a step; before its first step a value holds that step's `from`.
    Drift& step(What what, unsigned startMs, unsigned durationMs, double from, double to, Curve curve);

    double value(What what) const;
    // The values at a time on the timeline (also what tests look at).
    void seek(double ms);
    bool finished() const { return finished_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    struct Step {
        What what;
        double start, duration, from, to;
        Curve curve;
    };
    std::vector<Step> steps_;
    double values_[3] = {1, 0, 0};
    guint tick_ = 0;
    gint64 firstFrame_ = 0;
    bool finished_ = false;
};

} // namespace torvia
