// SPDX-License-Identifier: GPL-3.0-or-later
// The pack preview page: one premium theme pack in full (name, version,
// description, tags, and its preview picture or its colours) with the button
// that applies it. While the pack is applied the page shows only a waiting
// text and cannot be left.
#pragma once

#include "platform/Task.hpp"

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace torvia {

struct KxPlusPreviewState {
    bool loading = false; // the pack is being applied
};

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
    KxPlusPreviewState state;

    // "Apply Theme-Pack": shows the waiting text, applies the pack (any
    // failure is swallowed), then shows the page again.
    void applyPressed();
    // Recreates the page's children from the state.
    void rebuild();

    static constexpr const char* waitingText = "Applying Theme-Pack. Please wait...";
    static constexpr double maxSide = 900;
    // The preview picture is decoded on a worker to fit this box (the body
    // is at most maxSide wide, less its margins).
    static constexpr int pictureBoxWidth = 860, pictureBoxHeight = 2048;

private:
    static Task<void> applyRun(KxPlusPreview* self, Liveness::Guard alive, int number, nlohmann::json descriptor);
    static Task<void> loadPicture(KxPlusPreview* self, Liveness::Guard alive, std::string file, int scale);
    Gtk::Widget* buildBody();
    std::string pictureFile_;
    Glib::RefPtr<Gdk::Texture> picture_;
    bool pictureFailed_ = false;
    bool pictureAsked_ = false;
    Liveness alive_;
};

} // namespace torvia
