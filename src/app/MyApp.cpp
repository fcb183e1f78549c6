#include "app/MyApp.hpp"

#include "app/CheckValidity.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"
#include "ui/PageLinks.hpp"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <iostream>

namespace torvia {

namespace {

// Stands in for a page that is not part of this build yet: a plain label
// that says which page belongs here.
std::unique_ptr<Gtk::Widget> placeholder(const std::string& name, const std::string& text, int margin = 0) {
    auto box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->set_name(name);
    box->set_margin(margin);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name + "-label");
    label->set_wrap(true);
    label->set_hexpand(true);
    label->set_vexpand(true);
    box->append(*label);
    return box;
}

} // namespace

MyApp::MyApp() : Gtk::Box(Gtk::Orientation::VERTICAL) {
    set_name("root");
    set_hexpand(true);
    set_vexpand(true);
    state_.onRebuild = [this] { build(); };
    build();
    spawn(state_.initiateTheme(), "start-up");
}

MyApp::~MyApp() { live_.revoke(); }

void MyApp::state() { build(); }

std::function<void()> MyApp::refresher() const {
    auto* self = const_cast<MyApp*>(this);
    auto alive = live_.guard();
    return [self, alive] {
        Glib::signal_idle().connect_once([self, alive] {
            if (alive) self->state();
        });
    };
}

std::unique_ptr<Gtk::Widget> MyApp::homePage() const {
    switch (state_.home()) {
    case MyAppState::Home::CreateConfig:
        if (pageLinks().createConfigPage) return pageLinks().createConfigPage(state_.createConfigArg, refresher());
        // The backup page sits on a plain page with a 30-pixel margin.
        return placeholder("config-page", "Backup page (create-config mode) for " + state_.createConfigArg, 30);
    case MyAppState::Home::ApplyConfig:
        if (pageLinks().applyConfigPage) return pageLinks().applyConfigPage(state_.configZipPath, refresher());
        return placeholder("apply-config-page", "Apply-config page (unattended) for " + state_.configZipPath);
    case MyAppState::Home::Splash:
    case MyAppState::Home::Loading:
        break;
    }
    auto splash = std::make_unique<CheckValidity>();
    splash->set_name("splash");
    return splash;
}

void MyApp::build() {
    if (state_.home() == MyAppState::Home::Loading) {
        if (!shown_) {
            shown_ = Gtk::make_managed<Gtk::Box>();
            append(*shown_);
        }
        return;
    }
    // The frame takes the app theme of this moment.
    AppTheme::apply();
    if (frame_) return; // the home page is chosen once; the frame stays
    if (shown_) remove(*shown_);
    frame_ = Gtk::make_managed<AppFrame>();
    frame_->set_name("app-frame");
    auto page = homePage();
    auto* label = dynamic_cast<Gtk::Label*>(page->get_first_child());
    std::cout << "Home page: " << page->get_name() << " | " << (label ? label->get_text() : Glib::ustring("Splash"))
              << std::endl;
    frame_->setHome(std::move(page));
    append(*frame_);
    shown_ = frame_;
}

} // namespace torvia
