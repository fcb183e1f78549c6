// SPDX-License-Identifier: GPL-3.0-or-later
// The new-version page's card: 600 by 407 pixels with rounded corners, on a
// white-blue-black radial gradient while the feature shown has no picture
// and on the palette's "altbg" while it has one; the change takes a second.
#pragma once

#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

#include <string>

namespace torvia {

class ReleaseCard : public ui::Bin {
public:
    explicit ReleaseCard(Gtk::Widget* child);

    void setPlain(bool plain, bool animate);
    // 1 on the gradient, 0 on "altbg".
    double gradientShare() const { return share_; }

    // The picture of a feature, loaded from its address.
    static Gtk::Widget* picture(const std::string& address);

    static constexpr int width = 600, height = 407;

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double share_ = 1;
    ui::Animator change_{*this};
};

} // namespace torvia
