// SPDX-License-Identifier: GPL-3.0-or-later
// A rounded bar in the palette's "fg" showing a share from 0 to 1, or a
// segment sweeping across while the share is unknown.
#pragma once

#include <gtkmm/widget.h>

namespace torvia {

class UpdateProgressBar : public Gtk::Widget {
public:
    UpdateProgressBar();
    ~UpdateProgressBar() override;

    void setFraction(double fraction); // stops the sweep
    void setIndeterminate();
    double fraction() const { return fraction_; }
    bool indeterminate() const { return sweep_ != 0; }

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double fraction_ = 0;
    guint sweep_ = 0;
    gint64 sweepStart_ = 0;
};

} // namespace torvia
