// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the side column of tabs (TabbedInterface), the page area
// (MainView), the store and archive buttons and "Update Available". It is
// rebuilt in place by its refresh callback.
#pragma once

#include "app/FreeLayout.hpp"
#include "app/WidgetGTKState.hpp"
#include "ui/Animator.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace torvia {

class WidgetGTK : public Gtk::Box {
public:
    explicit WidgetGTK(WidgetGTKState::Hooks hooks = WidgetGTKState::Hooks::defaults());
    ~WidgetGTK() override;

    WidgetGTKState& state() { return *state_; }
    // Rebuilds every control of the window from the flags and the palette.
    void rebuild();
    // Rebuilds at the next idle moment.
    void queueRebuild();
    const MainLayout& layout() const { return layout_; }

private:
    void relayout(int width, int height);
    void showTerms();
    void showSecondTerms();
    void openStore();
    void openArchive();
    void openUpdate();

    std::unique_ptr<WidgetGTKState> state_;
    FreeLayout* root_ = nullptr;
    // Kept across rebuilds, so their transitions play: the column of tab
    // buttons (made again only when the tabs shown change), and the page of
    // the tab shown when it updates in place (a ui::KeptPage).
    Gtk::Widget* tabs_ = nullptr;
    bool tabsWithAbout_ = false;
    Gtk::Widget* page_ = nullptr;
    int pageTab_ = -1;
    MainLayout layout_;
    ui::Tween pageX_{*this, 0}, sideX_{*this, 0}, opacity_{*this, 1};
    bool laidOut_ = false;
    bool rebuildQueued_ = false;
    // Ends when the window goes; its dialogs outlive it.
    Liveness live_;
};

// The side column of tabs.
Gtk::Widget* TabbedInterface(std::function<void()> refresh);
// The page of the selected tab with its margins.
Gtk::Widget* MainView(std::function<void()> refresh);

} // namespace torvia
