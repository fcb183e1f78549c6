// SPDX-License-Identifier: GPL-3.0-or-later
// The page that announces a newer release: this build's version beside the
// new one, the release's features on a card that plays by itself, and the
// " Skip Release " and " Download " buttons. Its parts come in one after
// another over the first seven seconds.
#pragma once

#include "maintenance/nverspage/NVersPageState.hpp"
#include "platform/Task.hpp"
#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <sigc++/connection.h>

namespace torvia {

class ReleaseCard;

class NVersPage : public ui::Bin {
public:
    explicit NVersPage(bool skippable);
    ~NVersPage() override;

    // Pushes the page; completes when it was closed (skipped).
    static Task<void> open(bool skippable);

    NVersPageState state;

    void skipPressed();
    void downloadPressed();
    // Shows the next feature (the card's own timer calls it).
    void nextFeature();
    size_t shownFeature() const { return shown_; }
    ReleaseCard* card() const { return card_; }

    static constexpr unsigned featureMs = 8000, slideMs = 1000;
    // When the column moves down out of the card's way, and how long it takes.
    static constexpr unsigned makeRoomAtMs = 6000, makeRoomMs = 1000;
    // The column's top in the page: centred before it makes room, then
    // below the card as far as the page leaves room (share 0..1 of the move).
    static int columnTop(int pageHeight, int columnHeight, int cardTop, double share);

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Widget* buildColumn();
    Gtk::Widget* buildFeature(const ReleaseFeature& f);
    ReleaseCard* card_ = nullptr;
    Gtk::Overlay* layers_ = nullptr;
    Gtk::Stack* carousel_ = nullptr;
    Gtk::Widget* cover_ = nullptr;
    Gtk::Widget* column_ = nullptr;
    size_t shown_ = 0;
    double room_ = 0; // how far the column has moved out of the card's way (0..1)
    ui::Animator roomAnim_{*this};
    sigc::connection autoplay_, uncover_, makeRoom_;
};

} // namespace torvia
