// SPDX-License-Identifier: GPL-3.0-or-later
// The extension details page: one GNOME Shell extension as the extensions
// website describes it (icon, name, version, creator, description,
// screenshot) with its state on this desktop, and Install, Uninstall or
// its preferences.
#pragma once

#include "stores/extensions/ExtensionInfoPageState.hpp"

#include <gtkmm/box.h>
#include <gtkmm/progressbar.h>

#include <memory>

namespace torvia {

class ExtensionInfoPage : public Gtk::Box {
public:
    explicit ExtensionInfoPage(ExtensionInfoPageState::Options options);
    ~ExtensionInfoPage() override;

    // Opened by the Extensions tab for an installed extension, and by the
    // store for an extension of the website.
    static std::unique_ptr<ExtensionInfoPage> forInstalled(std::string uuid, ExtensionRecord record);
    static std::unique_ptr<ExtensionInfoPage> forStore(std::string uuid, nlohmann::ordered_json entry);

    ExtensionInfoPageState& state() { return *state_; }
    void rebuild();

private:
    Gtk::Widget* head();
    Gtk::Widget* information();
    void fillAction();
    Gtk::Widget* screenshot();
    void showDescription();
    // Runs the preferences; a failure shows in an "info" message while the
    // page is there.
    Task<void> openPrefs();

    std::unique_ptr<ExtensionInfoPageState> state_;
    Gtk::Box* action_ = nullptr;
    Gtk::ProgressBar* progress_ = nullptr;
    bool shown_ = false; // the loaded values are on the page
    // The page's width and the window's height the layout was made for.
    std::pair<int, int> laidOutFor_{-1, -1};
    Liveness life_;
};

} // namespace torvia
