// SPDX-License-Identifier: GPL-3.0-or-later
// The About tab: the program's icon and name, its version (a tap shows the
// release notes) or the "Update" button, the supporter button, a tagline,
// how to report problems and the credit. Its parts float at places computed
// from the window's size and glide to new ones when the window is resized.
#pragma once

#include "maintenance/aboutpage/AboutPageState.hpp"

#include "core/Color.hpp"
#include "ui/Animator.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

#include <memory>
#include <vector>

namespace torvia {

class ShimmerText;

class AboutPage : public Gtk::Widget, public ui::KeptPage {
public:
    explicit AboutPage(AboutPageState::Hooks hooks = AboutPageState::Hooks::defaults());
    ~AboutPage() override;

    AboutPageState& state() { return *state_; }
    // Shows the update check's answer.
    void redraw();
    // Kept across the main window's refreshes: shows the check's answer and,
    // after a change of palette, draws the parts in the new colours (the
    // icon stays, with its fade).
    void rebuild() override;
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
    void unparentAll();
    // The shimmering text of key: the one of the last build (in the colours
    // of now, its shimmer not played again), else a new one.
    ShimmerText* shimmer(const std::string& key, const std::string& text, const TextOptions& style, unsigned delayMs,
                         unsigned durationMs);

    struct Item {
        Gtk::Widget* widget;
        AboutPlace AboutLayout::*where;
    };
    std::unique_ptr<AboutPageState> state_;
    std::vector<Item> items_;
    AboutLayout from_, layout_, drawn_;
    int widthClass_ = -1;
    int width_ = 0, height_ = 0;
    Gtk::Stack* chip_ = nullptr;      // the version chip or "Update"
    Gtk::Label* buildLine_ = nullptr; // the Shell version and build number
    Gtk::Widget* report_ = nullptr;
    Gtk::Label* tagline_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    ui::KeptControls<ShimmerText> shimmers_;
    ColorMap palette_; // the palette the parts were made in
    sigc::connection destroyConn_;
    ui::Animator glide_{*this}, reportFade_{*this};
    double reportOpacity_ = -1;
    Liveness alive_;
};

} // namespace torvia
