// SPDX-License-Identifier: GPL-3.0-or-later
// The online wallpaper search: a search box, the credit, the pager and one
// page of Pexels photos as tiles; a tile opens its photo page. The key
// button stores the user's Pexels API key in the desktop's keyring.
#pragma once

#include "stores/wallpapers/OnlineWallpaperState.hpp"

#include <gtkmm/box.h>

#include <memory>
#include <string>

namespace torvia {

class MessageDialog;

class OnlineWallpaper : public Gtk::Box {
public:
    struct Addresses {
        std::string home; // the photo service's home page (credit button)
        std::string keys; // where a user gets an API key
        static Addresses production();
    };

    OnlineWallpaper(OnlineWallpaperState::Options options, Addresses addresses);
    ~OnlineWallpaper() override;
    static std::unique_ptr<OnlineWallpaper> production();

    OnlineWallpaperState& state() { return *state_; }
    void rebuild();

    // The key dialog: a password entry, Save, and the page for a key.
    void askForKey();

private:
    Gtk::Widget* header();
    // Puts the tiles for the window's present width in gridSlot_.
    void fillGrid();
    Gtk::Widget* grid(int pageWidth);
    Gtk::Widget* tile(size_t index, int width, int height);
    void openPhoto(size_t index);
    // The key dialog's Save: the key goes to the keyring, then the search
    // shown runs again.
    Task<void> saveKey(std::string key, std::shared_ptr<MessageDialog*> dialog);

    std::unique_ptr<OnlineWallpaperState> state_;
    Addresses addresses_;
    Gtk::Box* gridSlot_ = nullptr;
    int gridWidth_ = -1; // the window width the tiles were laid out for
    Liveness life_;
};

} // namespace torvia
