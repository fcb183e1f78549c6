// SPDX-License-Identifier: GPL-3.0-or-later
// The About tab: the program's icon and name, its version (a tap shows the
// release notes) or the "Update" button, the supporter button, a tagline,
// how to report problems and the credit. Its parts float at places computed
// from the window's size and glide to new ones when the window is resized.
#pragma once

#include "maintenance/aboutpage/AboutPageState.hpp"

#include "ui/UiSupport.hpp"

#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

#include <memory>
#include <vector>

namespace torvia {

class AboutPage : public Gtk::Widget {
public:
    explicit AboutPage(AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults());
    ~AboutPage() override;

    AboutPageState& state() { return *state_; }
    // Shows the update check's answer.
    void redraw();
    void showReleaseNotes();
    void supporterPressed();
    const AboutLayout& layout() const { return layout_; }

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Widget* buildIcon();
    Gtk::Widget* buildChips();
    void place(Gtk::Widget* w, AboutPlace AboutLayout::*where);
    void relayout(int width, int height);
    void buildForClass();

    struct Item {
        Gtk::Widget* widget;
        AboutPlace AboutLayout::*where;
    };
    std::unique_ptr<AboutPageState> state_;
    std::vector<Item> items_;
    AboutLayout from_, layout_, drawn_;
    int widthClass_ = -1;
    int width_ = 0, height_ = 0;
    Gtk::Stack* chip_ = nullptr; // the version chip or "Update"
    Gtk::Widget* report_ = nullptr;
    Gtk::Label* tagline_ = nullptr;
    ui::Animator glide_{*this}, reportFade_{*this};
    double reportOpacity_ = -1;
    Liveness alive_;
};

} // namespace torvia
