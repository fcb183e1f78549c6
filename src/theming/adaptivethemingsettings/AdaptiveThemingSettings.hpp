// SPDX-License-Identifier: GPL-3.0-or-later
// The Adaptive Theming settings page: the downscaled wallpaper with a
// draggable sample window in the derived colours, the four styles, the
// "Edit HSV" sliders and the "Edit paths" list of extra CSS files behind the
// settings menu, and "Apply Theme". The page builds its controls once and
// refreshes what the state changes, so a slider keeps its drag and a menu
// stays open while the page follows it.
#pragma once

#include "platform/Task.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettingsState.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>
#include <gtkmm/fixed.h>
#include <gtkmm/picture.h>
#include <gtkmm/scale.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>

namespace torvia {

class AdaptiveThemingSettings : public ui::Bin {
public:
    // refresh: the main window's refresh callback that the Theme tab hands on.
    explicit AdaptiveThemingSettings(std::function<void()> refresh);
    ~AdaptiveThemingSettings() override;

    // Pushes the page on the app frame and completes once it is closed.
    static Task<void> open(std::function<void()> refresh);

    std::function<void()> refresh;
    AdaptiveThemingSettingsState& state() { return *state_; }

    // Redraws from the state: the loading ring or the page, and everything
    // the sliders, the style and the paths change.
    void rebuild();

protected:
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    Gtk::Widget* buildBody();
    Gtk::Widget* buildSettingsMenu();
    Gtk::Widget* buildHsvPanel();
    Gtk::Widget* buildPathsPanel();
    Gtk::Widget* buildWallpaperBox();
    // Sizes the column and the wallpaper box for a page this wide.
    void fitColumn(int pageWidth);
    Gtk::Scale* makeSlider(const std::string& name, double max);
    void sliderMoved(Gtk::Scale* scale);
    void refreshSample();
    void refreshStyles();
    void refreshPaths();
    void refreshSliders();
    void showError(const std::string& message);
    void showPicture();

    std::unique_ptr<AdaptiveThemingSettingsState> state_;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Widget* applyButton_ = nullptr;
    Gtk::Fixed* fixed_ = nullptr;
    ui::Bin* sampleHolder_ = nullptr;
    ui::Bin* stylesHolder_ = nullptr;
    Gtk::Box* pathRows_ = nullptr;
    Gtk::Picture* picture_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Widget* wallpaperBox_ = nullptr;
    Gtk::Box* wallpaperFrame_ = nullptr;
    AdaptiveThemingSettingsLogic::ColumnLayout columnFit_{-1, -1, -1};
    Gtk::Scale *hue_ = nullptr, *sat_ = nullptr, *val_ = nullptr;
    bool settingSliders_ = false;
    bool wide_ = true;
    double dragLeft_ = 0, dragTop_ = 0;
};

} // namespace torvia
