// SPDX-License-Identifier: GPL-3.0-or-later
// The splash: the program's icon while the start-up checks run.
#pragma once

#include "app/SplashSequence.hpp"
#include "ui/Animator.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace torvia {

class CheckValidity : public Gtk::Box {
public:
    // Starts the sequence with the production hooks.
    CheckValidity();
    // Starts the sequence with these hooks; the page pushes fill in the
    // ones left empty.
    explicit CheckValidity(SplashHooks hooks);
    ~CheckValidity() override;

private:
    // The 200-millisecond fade-in of the icon.
    ui::Animator fadeIn_{*this};
    // Ends the start-up sequence quietly once the splash is gone.
    Liveness live_;
};

} // namespace torvia
