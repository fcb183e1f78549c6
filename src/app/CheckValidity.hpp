// The splash: the program's icon while the start-up checks run.
#pragma once

#include "app/SplashSequence.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace torvia {

class CheckValidityState;

class CheckValidity : public Gtk::Box {
public:
    // Starts the sequence with the production hooks.
    CheckValidity();
    // Starts the sequence with these hooks; the page pushes fill in the
    // ones left empty.
    explicit CheckValidity(SplashHooks hooks);
    ~CheckValidity() override;

    // Makes the main window (tests replace it).
    static std::function<std::unique_ptr<Gtk::Widget>()> makeMainWindow;
    // Makes the dependency-check page; onClosed is how it reports closing.
    static std::function<std::unique_ptr<Gtk::Widget>()> makeDependencyPage;

private:
    std::unique_ptr<CheckValidityState> state_;
};

// Shows a page on the frame and completes when it has been popped.
Task<void> pushAndWait(std::unique_ptr<Gtk::Widget> page);

} // namespace torvia
