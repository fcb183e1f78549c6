// SPDX-License-Identifier: GPL-3.0-or-later
// The dependency-check page: "Welcome to Torvia!" and one row per outside
// program or extension, tested one after another.
#pragma once

#include "app/FreeLayout.hpp"
#include "app/Shift.hpp"
#include "app/TorviaNotInstalledState.hpp"
#include "ui/Animator.hpp"

#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include <array>
#include <memory>

namespace torvia {

class FutureWid;

class TorviaNotInstalled : public Gtk::Box {
public:
    explicit TorviaNotInstalled(TorviaNotInstalledState::Hooks hooks = TorviaNotInstalledState::Hooks::defaults());
    ~TorviaNotInstalled() override;

    TorviaNotInstalledState& state() { return *state_; }
    // Plays the introduction to its end at once (tests, screenshots).
    void skipIntro();

private:
    struct Row {
        Gtk::Widget* box = nullptr;
        Shift* shift = nullptr;
        FutureWid* state = nullptr; // shimmers while the row is pending
        Gtk::Widget* tile = nullptr;
        Gtk::Image* tileIcon = nullptr;
    };
    void buildStage();
    Gtk::Widget* buildRow(int i);
    void rebuild();
    void rebuildBar();
    void applyIntro(double seconds);
    void close();
    void placeDownload();

    std::unique_ptr<TorviaNotInstalledState> state_;
    FreeLayout* stage_ = nullptr;
    Gtk::Widget* heading_ = nullptr;
    Gtk::Widget* tagline_ = nullptr;
    Gtk::Widget* ready_ = nullptr;
    Gtk::Widget* cardClip_ = nullptr;
    Gtk::Box* bar_ = nullptr;
    std::array<Row, 6> rows_;
    FreeLayout* row5Area_ = nullptr;
    Gtk::Widget* downloadButton_ = nullptr;
    ui::Tween hover_{*this, 0};
    double introT_ = 0;
    gint64 introStart_ = -1;
    guint introTick_ = 0;
    bool closing_ = false;
};

} // namespace torvia
