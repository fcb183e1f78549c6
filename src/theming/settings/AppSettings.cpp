// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/settings/AppSettings.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/Async.hpp"
#include "theming/settings/AppSettingsLogic.hpp"
#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/IconButton.hpp"
#include "ui/Layout.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"
#include "ui/WindowWidth.hpp"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace torvia {

const std::string AppSettings::resetText = "All related settings reset. Torvia will close now.";

namespace {

// The space around the cards inside the page.
constexpr int columnMargin = 10;

// A row: the label at the left, the control at the right, width wide.
Gtk::Box* row(const std::string& label, Gtk::Widget* control, int width) {
    // The width request is never negative. The label takes the spare width, so the control sits at
    // the row's right edge.
    auto* r = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    r->set_size_request(std::max(0, width), -1);
    auto* text = WidsManager::getText(label);
    text->set_hexpand(true);
    text->set_halign(Gtk::Align::START);
    r->append(*text);
    if (control) {
        control->set_valign(Gtk::Align::CENTER);
        r->append(*control);
    }
    return r;
}

// A row that is tapped as a whole, with a chevron pointing right.
Gtk::Widget* chevronRow(const std::string& label, bool filled, int width, const std::string& name,
                        std::function<void()> onTap) {
    // The whole content, chevron included, is requested 16 narrower than width, never below 0.
    // filled becomes the button's lighten option.
    auto* content = row(label, ui::paletteIcon("go-next-symbolic", 16, "fg"), std::max(0, width - 16));
    auto* b =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = std::move(onTap), .child = content, .lighten = filled});
    b->set_name(name);
    ui::setAccessibleLabel(*b, label);
    return b;
}

} // namespace

// The hooks connect the state back to this page: rebuild lays the page out again, message and
// resetMessage show dialogs over it, and refresh is passed through from the caller.
AppSettings::AppSettings(std::function<void()> refresh) : Glib::ObjectBase("TorviaAppSettings") {
    AppSettingsState::Hooks hooks;
    hooks.rebuild = [this] { rebuild(); };
    hooks.refresh = std::move(refresh);
    hooks.message = [this](const std::string& text, const std::string& title) {
        WidsManager::showMessage(*this, text, title);
    };
    hooks.resetMessage = [this] {
        auto* empty = Gtk::make_managed<Gtk::Box>();
        WidsManager::showMessage(*this, resetText, "Info", {.child = empty});
    };
    // state_ must exist before the first rebuild, which reads its cacheSize and wires every tap to
    // it.
    state_ = std::make_unique<AppSettingsState>(SystemInfo::homeDir, std::move(hooks));
    set_name("appSettings");
    set_hexpand(true);
    set_vexpand(true);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column_->set_margin(columnMargin);
    scroll->set_child(*column_);
    setChild(scroll);
    // The first build uses whatever cacheSize the state starts with. The measurement spawned below
    // replaces it later.
    rebuild();
    // The cards follow the window's width: laid out again once the page is
    // in the window and on each change of its size.
    ui::followWindowSize(*this, [this] { rebuild(); });
    // When du answers, the state stores the size and calls the rebuild hook, so the clear-cache
    // row then shows the measured size.
    spawn(state_->measure(), "Measuring the cache");
}

AppSettings::~AppSettings() = default;

int AppSettings::windowWidth() const { return ui::windowWidth(*this); }

int AppSettings::cardWidth() const {
    // Inside the column's margins.
    return WindowWidth::fixedContent(windowWidth(), columnMargin);
}

GetToggleButton* AppSettings::switchFor(const std::string& key, const std::string& label, std::function<void()> onTap) {
    // A switch kept from the last build is reused with the tap callback it was made with, and
    // onTap is dropped. That callback captures only this page and the same key, so it does the
    // same work.
    if (GetToggleButton* kept = switches_.take(key)) return kept;
    // A new switch starts at the stored value. switches_ records it under its key so the next
    // build can take it back.
    auto* toggle = switches_.add(key, Gtk::make_managed<GetToggleButton>(AppData::boolSetting(key), std::move(onTap)));
    toggle->set_name("switch-" + key);
    ui::setAccessibleLabel(*toggle, label);
    return toggle;
}

void AppSettings::rebuild() {
    // The switches outlive the rows they sit in, so they slide to their new
    // values rather than appearing there.
    switches_.takeAll();
    while (auto* c = column_->get_first_child()) column_->remove(*c);
    // W is the card width for the current window. The rows inside use inner, which is 24 less and
    // never below 0.
    const int W = cardWidth();
    const int inner = std::max(0, W - 24);

    std::vector<Gtk::Widget*> app;
    for (const auto& sw : AppSettingsLogic::appSwitches) {
        const std::string key = sw.key;
        auto* toggle =
            switchFor(key, sw.label, [this, key] { ui::idleWhileAlive(*this, [this, key] { state_->toggle(key); }); });
        app.push_back(row(sw.label, toggle, inner));
    }
    // The label carries the size last measured, for example "Clear cache (12.34 MB)". Tapping it
    // at size 0 does nothing.
    app.push_back(chevronRow(AppSettingsLogic::clearCacheLabel(state_->cacheSize), true, inner, "clearCache",
                             [this] { ui::idleWhileAlive(*this, [this] { state_->clearCache(); }); }));
    app.push_back(chevronRow("Custom Bash Scripts", true, inner, "customScripts", [this] {
        ui::idleWhileAlive(*this, [this] { spawn(customScriptsTapped(), "Custom scripts"); });
    }));
    column_->append(*WidsManager::gtkColumn(
        app, {.title = WidsManager::cardTitle("App Settings", "App specific settings. These do not affect the system."),
              .width = double(W)}));
    column_->append(*ui::gap(25));

    std::vector<Gtk::Widget*> theme;
    const auto& fp = AppSettingsLogic::flatpakSwitch;
    auto* flatpak =
        switchFor(fp.key, fp.label, [this] { ui::idleWhileAlive(*this, [this] { state_->toggle("FLATPAK"); }); });
    theme.push_back(row(fp.label, flatpak, inner));
    theme.push_back(chevronRow("Make Default Shell Editable", false, inner, "shellEditable",
                               [this] { ui::idleWhileAlive(*this, [this] { makeShellEditable(); }); }));
    column_->append(*WidsManager::gtkColumn(
        theme, {.title = WidsManager::cardTitle("Theme Settings", "System level changes. May require admin privileges"),
                .width = double(W)}));
    column_->append(*ui::gap(24));

    auto* reset = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(state_->reset(), "Reset Settings"); }); },
        .text = "Reset Settings",
        .lighten = true,
        .rounded = true});
    reset->set_name("resetSettings");
    // On a very wide window the button is centred. Otherwise it is pushed to the end of a row
    // exactly W wide.
    reset->set_halign(WindowWidth::isVeryWide(windowWidth()) ? Gtk::Align::CENTER : Gtk::Align::END);
    reset->set_size_request(-1, -1);
    auto* bottom = Gtk::make_managed<Gtk::Box>();
    // bottom is W wide and starts at the left, so an END-aligned button lines up with the cards'
    // right edge.
    bottom->set_size_request(W, -1);
    bottom->set_halign(Gtk::Align::START);
    reset->set_hexpand(true);
    bottom->append(*reset);
    column_->append(*bottom);

    // The kept switches are placed: they move to their values now; the
    // page's references go (a switch no longer shown goes with them).
    for (auto& [key, toggle] : switches_.shown()) toggle->setValue(AppData::boolSetting(key));
    switches_.end();
}

Task<void> AppSettings::customScriptsTapped() { co_await pageLinks().openCustomScripts(*this); }

void AppSettings::makeShellEditable() {
    // The buttons are made before the dialog they close, so both share this slot. It stays null
    // until showMessage returns the dialog.
    auto first = std::make_shared<MessageDialog*>(nullptr);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    buttons->set_halign(Gtk::Align::END);
    auto* exit = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [first] {
                                                                     if (*first) (*first)->dismiss();
                                                                 },
                                                             .text = "Exit"});
    auto* go = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap =
            [this, first] {
                // The first dialog is dismissed before the name dialog is opened on idle, so the
                // name dialog comes up after it.
                if (*first) (*first)->dismiss();
                ui::idleWhileAlive(*this, [this] {
                    auto named = std::make_shared<MessageDialog*>(nullptr);
                    TextBoxOptions o;
                    o.hint = "Name of the copy";
                    // onDone hands named on, so the copy can close the name dialog once it
                    // succeeds.
                    o.onDone = [this, named](const std::string& name) { makeCopy(name, named); };
                    auto* box = Gtk::make_managed<GetTextBox>(o);
                    box->set_name("shellCopyName");
                    *named = WidsManager::showMessage(*this, "Enter a name for the copy. (eg : Adwaita-Copy)",
                                                      "Set-up Theme", {.child = box, .isDismisible = true});
                    // Gone once closed, whoever closed it.
                    (*named)->signal_hide().connect([named] { *named = nullptr; });
                });
            },
        .text = "Continue"});
    buttons->append(*exit);
    buttons->append(*go);
    *first = WidsManager::showMessage(*this, "Copy the original GNOME Shell theme to make it editable.", "Info",
                                      {.child = buttons});
}

void AppSettings::makeCopy(const std::string& name, std::shared_ptr<MessageDialog*> nameDialog) {
    // Called only while the page is there.
    std::function<void(bool)> made = [this, nameDialog](bool usedLight) {
        // On failure the state shows an error and never calls this, so the name dialog stays open
        // for another name.
        if (*nameDialog) (*nameDialog)->dismiss();
        if (usedLight)
            WidsManager::showMessage(*this,
                                     "This GNOME Shell has no dark stylesheet, so the copy holds its main one, "
                                     "gnome-shell.css.",
                                     "Info");
    };
    // The state copies the system bundle. made runs only when the copy succeeded and the state
    // still exists.
    spawn(state_->makeCopy(name, std::move(made)), "Shell copy");
}

} // namespace torvia
