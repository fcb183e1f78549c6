// SPDX-License-Identifier: GPL-3.0-or-later
// The backup page, the main window's "Config" tab: whether the backup folder
// is reachable and when the last backup ran, the parts to save and the
// options, the backup itself, and the way to the apply-config page. In
// create-config mode it shows only its progress while it backs everything
// up, then closes the program.
#pragma once

#include "maintenance/config/ConfigPageState.hpp"
#include "ui/UiSupport.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Box;
class Stack;
class Window;
} // namespace Gtk

namespace torvia {

class ConfigPage : public ui::Bin {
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
    void rebuild();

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
    // Runs fn once the tap's own handler has returned, while the page lives.
    void later(std::function<void()> fn);
    Task<void> chooseArchive();
    Task<void> chooseLocation();

    std::shared_ptr<ConfigPageState> state_;
    Gtk::Box* column_ = nullptr;
    Gtk::Stack* switcher_ = nullptr; // buttons or progress, cross-faded
    bool showedProgress_ = false;
    unsigned builds_ = 0;
    Liveness alive_;
};

} // namespace torvia
