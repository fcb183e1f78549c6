// SPDX-License-Identifier: GPL-3.0-or-later
// The pack preview page: one premium theme pack in full (name, version,
// description, tags, and its preview picture or its colours) with the button
// that applies it. While the pack is applied the page shows only a waiting
// text and cannot be left.
#pragma once

#include "theming/packs/KxPlusPreviewState.hpp"

#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace torvia {

class KxPlusPreview : public Gtk::Box {
public:
    // The page of pack `number`, shown and applied as `descriptor` (the one
    // its card showed) describes it, whatever a later scan finds.
    KxPlusPreview(nlohmann::json descriptor, int number);
    ~KxPlusPreview() override;

    // Pushes the page for the pack on the app frame and finishes once the
    // page has been popped.
    static Task<void> open(nlohmann::json descriptor, int number);

    nlohmann::json descriptor;
    int number;
    KxPlusPreviewState& state() { return *state_; }

    // "Apply Theme-Pack": the state's apply of this page's pack.
    void applyPressed();
    // Recreates the page's children from the state.
    void rebuild();

    static constexpr const char* waitingText = "Applying Theme-Pack. Please wait...";
    static constexpr double maxSide = 900;
    // The preview picture is decoded on a worker to fit this box (the body
    // is at most maxSide wide, less its margins).
    static constexpr int pictureBoxWidth = 860, pictureBoxHeight = 2048;

private:
    Gtk::Widget* buildBody();
    std::unique_ptr<KxPlusPreviewState> state_;
};

} // namespace torvia
