// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MyApp.hpp"

#include "app/CheckValidity.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidgetTimers.hpp"

#include <iostream>

namespace torvia {

MyApp::MyApp() : Gtk::Box(Gtk::Orientation::VERTICAL) {
    set_name("root");
    set_hexpand(true);
    set_vexpand(true);
    // The hook is set before the first build and before the start-up sequence starts, so every
    // rebuild the sequence asks for reaches build().
    state_.onRebuild = [this] { build(); };
    build();
    spawn(state_.initiateTheme(), "start-up");
}

// Revoking makes pending refresher callbacks see the root as gone, so they skip the rebuild.
MyApp::~MyApp() { live_.revoke(); }

void MyApp::state() { build(); }

std::function<void()> MyApp::refresher() const {
    auto* self = const_cast<MyApp*>(this);
    auto alive = live_.guard();
    return [self, alive] {
        if (alive) ui::idleWhileAlive(*self, [self] { self->state(); });
    };
}

std::unique_ptr<Gtk::Widget> MyApp::homePage() const {
    switch (state_.home()) {
    case MyAppState::Home::CreateConfig: return pageLinks().createConfigPage(state_.createConfigArg, refresher());
    case MyAppState::Home::ApplyConfig: return pageLinks().applyConfigPage(state_.configZipPath, refresher());
    case MyAppState::Home::Splash:
    // Loading never gets here, because build() returns before asking for a page; both Loading and
    // Splash fall through to the splash.
    case MyAppState::Home::Loading: break;
    }
    auto splash = std::make_unique<CheckValidity>();
    splash->set_name("splash");
    return splash;
}

std::string MyApp::homeDetail() const {
    switch (state_.home()) {
    case MyAppState::Home::CreateConfig: return "backing up into " + state_.createConfigArg;
    case MyAppState::Home::ApplyConfig: return "applying " + state_.configZipPath;
    case MyAppState::Home::Splash:
    case MyAppState::Home::Loading: break;
    }
    return "Splash";
}

void MyApp::build() {
    // While loading, an empty box stands in once. The rebuilds that consumeLockFiles asks for
    // happen before loading ends, so they stop here.
    if (state_.home() == MyAppState::Home::Loading) {
        if (!shown_) {
            shown_ = Gtk::make_managed<Gtk::Box>();
            append(*shown_);
        }
        return;
    }
    // The frame takes the app theme of this moment.
    AppTheme::apply();
    // Later calls only reapply the theme above; the page reflects the lock files read before
    // loading ended.
    if (frame_) return; // the home page is chosen once; the frame stays
    if (shown_) remove(*shown_);
    frame_ = Gtk::make_managed<AppFrame>();
    frame_->set_name("app-frame");
    auto page = homePage();
    std::cout << "Home page: " << page->get_name() << " | " << homeDetail() << std::endl;
    frame_->setHome(std::move(page));
    append(*frame_);
    shown_ = frame_;
}

} // namespace torvia
