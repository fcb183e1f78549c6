// SPDX-License-Identifier: GPL-3.0-or-later
// A release feature's picture, 600 by 320 pixels, filled and cropped, with
// rounded corners: a thin bar shows the loaded share while it downloads, the
// finished picture fades in and sharpens. A picture that cannot be loaded
// leaves the place empty.
#pragma once

#include "platform/Task.hpp"
#include "ui/Animator.hpp"

#include <gdkmm/texture.h>

#include <string>

namespace torvia {

class FeaturePicture : public Gtk::Widget {
public:
    explicit FeaturePicture(std::string address);
    ~FeaturePicture() override;

    double loaded() const { return loaded_; }
    bool shown() const { return bool(texture_); }
    bool failed() const { return failed_; }

    static constexpr int width = 600, height = 320;

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Task<void> load(std::string address);
    double loaded_ = 0;
    bool failed_ = false;
    Glib::RefPtr<Gdk::Texture> texture_;
    double opacity_ = 0, blur_ = 10;
    ui::Animator fade_{*this}, sharpen_{*this};
    Liveness alive_;
};

} // namespace torvia
