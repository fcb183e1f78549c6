// SPDX-License-Identifier: GPL-3.0-or-later
// The Theme tab: the applied GTK3, GTK4 and Shell themes with their
// selectors, the global theme with its preview and apply sequence, the
// "Toggle Dark Mode" switch, "Open CSS file", and the upper area with the
// wallpaper sample, the album and pack carousel and the Adaptive Theming
// card. The page is rebuilt from its state object; the main window's
// refresh may make a new page around the same state (statePtr()).
#pragma once

#include "theming/appearances/AppearancesState.hpp"
#include "ui/Animator.hpp"
#include "ui/Bin.hpp"
#include "ui/KeptPage.hpp"
#include "ui/WindowWidth.hpp"

#include <gtkmm/box.h>
#include <gtkmm/popover.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvia {

class AlbumTile;
class GetToggleButton;

class Appearances : public Gtk::Box, public ui::KeptPage {
public:
    // A new state object (and its loading) unless one is handed over.
    explicit Appearances(std::function<void()> refresh, std::shared_ptr<AppearancesState> state = nullptr);
    ~Appearances() override;

    // For the main window: the Theme tab's page for a build of the window.
    // Builds while the tab stays shown get new pages around the same state;
    // releaseTab() (any other tab chosen) ends that state, so the next
    // showing of the tab loads afresh.
    static std::unique_ptr<Appearances> forTab(std::function<void()> refresh);
    static void releaseTab();
    // The state of the Theme tab the main window shows (empty while
    // another tab is shown).
    static std::shared_ptr<AppearancesState> tabState();

    std::shared_ptr<AppearancesState> statePtr() const { return state_; }
    AppearancesState& state() const { return *state_; }
    // Recreates the page's children from the state; the "Toggle Dark Mode"
    // switch stays and moves to the state's value.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;
    // Shows an album picture that has just been loaded in its tiles.
    void showThumbnail(const std::string& path);

    // The window's size as the page lays itself out by it, and the two
    // layout flags of the main window derived from the width.
    int windowWidth() const;
    int windowHeight() const;
    bool isWide() const { return WindowWidth::isWide(windowWidth()); }
    bool isVeryWide() const { return WindowWidth::isVeryWide(windowWidth()); }

    // Shows the "Toggle adaptive mode" menu (the card's secondary tap).
    void showAdaptiveMenu();
    // A menu of one entry at a point of the page.
    void showMenuAt(const std::string& entry, const std::string& name, double x, double y,
                    std::function<void()> action);
    Gtk::Popover* menu() const { return menu_; }

private:
    void rebuildContent();
    Gtk::Widget* buildEmptyState(bool noFolder);
    Gtk::Widget* buildRows();
    Gtk::Widget* buildRow(ThemeRow row);
    Gtk::Widget* buildSelector(ThemeRow row, const std::string& title, int width);
    Gtk::Widget* buildInfoButton();
    Gtk::Widget* buildUpperArea();
    Gtk::Widget* buildSampleHolder();
    Gtk::Widget* buildAlbumPage();
    Gtk::Widget* buildPackPage();
    Gtk::Widget* buildAdaptiveCard();
    void detachSample();
    void fadeTo(double opacity);

    std::shared_ptr<AppearancesState> state_;
    Gtk::Box* content_ = nullptr;
    // The album's tiles of this build.
    std::vector<AlbumTile*> albumTiles_;
    // The album's scroll signals, which recheck those tiles; let go of with
    // them.
    std::vector<sigc::connection> albumScroll_;
    void forgetAlbum();
    // The dark-mode switch in its tooltip holder, kept across rebuilds;
    // between taking it out of the old rows and placing it in the new ones
    // the page holds a reference to it (keptDark_).
    Gtk::Widget* darkHolder_ = nullptr;
    GetToggleButton* darkSwitch_ = nullptr;
    Gtk::Widget* keptDark_ = nullptr;
    ui::Bin* sampleHolder_ = nullptr;
    // The holder of the wallpaper sample while it lives (it may outlive
    // the page object by a moment when the window goes).
    std::shared_ptr<ui::Bin*> sampleSlot_ = std::make_shared<ui::Bin*>(nullptr);
    Gtk::Popover* menu_ = nullptr;
    ui::Animator fade_{*this};
};

} // namespace torvia
