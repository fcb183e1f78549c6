// SPDX-License-Identifier: GPL-3.0-or-later
// The backup page, the main window's "Config" tab: whether the backup folder
// is reachable and when the last backup ran, the parts to save and the
// options, the backup itself, and the way to the apply-config page. In
// create-config mode it shows only its progress while it backs everything
// up, then closes the program.
#pragma once

#include "maintenance/config/ConfigPageState.hpp"
#include "ui/Bin.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Box;
class Button;
class Stack;
class Window;
} // namespace Gtk

namespace torvia {

class AdaptiveList;
class GetToggleButton;

class ConfigPage : public ui::Bin, public ui::KeptPage {
public:
    // The main window's flags, given by the wiring.
    struct Links {
        std::function<void(bool)> setAppBusy;
        std::function<bool()> bgBackupRunning;
        std::function<void(bool)> setBgBackupRunning;
    };

    // onDone: the host's refresh. autoBackupLoc: the folder of
    // "createconfig.lock" (create-config mode). retained: the state of the
    // page this one replaces.
    ConfigPage(std::function<void()> onDone, std::optional<std::string> autoBackupLoc, Links links,
               std::shared_ptr<ConfigPageState> retained = {});
    ~ConfigPage() override;

    // The Config tab: one state across the main window's refreshes, ended
    // once another tab is chosen (releaseTab).
    static std::unique_ptr<ConfigPage> forTab(std::function<void()> refresh, Links links);
    static void releaseTab();

    ConfigPageState& state() { return *state_; }
    // Recreates the page's children from the state; the switches, the
    // extension sub-row and the two buttons stay, so the switches slide, the
    // sub-row slides open or shut, the buttons keep their places and the
    // cards their scroll position.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;

    // The two buttons and the chevron of the location row.
    void runBackupTapped();
    void applyConfigTapped();
    void locationTapped();

    static constexpr int createProgressWidth = 450;

private:
    Gtk::Window* window() const;
    Gtk::Widget* progressColumn(int width);
    Gtk::Widget* statusRow(int width);
    Gtk::Widget* partsCard(int width);
    Gtk::Widget* optionsCard(int width);
    void buildCreateMode();
    void buildTab();
    // The switch named name: the one of the last build (it moves to on once
    // the page is in the window again), else a new one.
    GetToggleButton* switchFor(const std::string& name, const std::string& label, bool on, std::function<void()> onTap);
    Task<void> chooseArchive();
    Task<void> chooseLocation();

    std::shared_ptr<ConfigPageState> state_;
    Gtk::Box* column_ = nullptr;
    Gtk::Stack* switcher_ = nullptr; // buttons or progress, cross-faded
    bool showedProgress_ = false;
    ui::KeptControls<GetToggleButton> switches_;            // by name
    ui::KeptControls<Gtk::Widget> parts_;                   // "buttons", "extsSub"
    std::vector<std::pair<GetToggleButton*, bool>> values_; // kept switches and their new values
    Gtk::Button* run_ = nullptr;                            // in the kept buttons
    AdaptiveList* buttons_ = nullptr;
    unsigned builds_ = 0;
    Liveness alive_;
};

} // namespace torvia
