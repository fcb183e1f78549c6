// SPDX-License-Identifier: GPL-3.0-or-later
// The updater page: the download's and then the install's progress while the
// release is installed, then the restart. It has no app bar; when the update
// fails it shows why, with a way back.
#pragma once

#include "maintenance/appupdator/AppUpdatorState.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

namespace torvia {

class UpdateProgressBar;

class AppUpdator : public ui::Bin {
public:
    // The archive at `link` with its published digest; the update starts at
    // once.
    AppUpdator(std::string link, std::string sha256, AppUpdatorState::Hooks hooks = AppUpdatorState::Hooks::defaults());
    ~AppUpdator() override;

    // Pushes the page and completes when it was left (after a failure).
    static Task<void> open(std::string link, std::string sha256);

    const std::string link;
    AppUpdatorState& state() { return *state_; }
    void redraw();

    static constexpr const char* waitText =
        "Please wait while the update is downloaded and installed.\nDO NOT CLOSE THE APP!";

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // Runs the update; it goes on when the page goes.
    Task<void> run();
    Liveness alive_;
    std::shared_ptr<AppUpdatorState> state_;
    Gtk::Label* title_ = nullptr;
    UpdateProgressBar* bar_ = nullptr;
    Gtk::Label* note_ = nullptr;
    Gtk::Box* failure_ = nullptr;
    int width_ = 0;
};

} // namespace torvia
