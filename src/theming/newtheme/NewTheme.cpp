// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/newtheme/NewTheme.hpp"

#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "core/ThemeManager.hpp"
#include "theming/appearances/AppearancesLogic.hpp"
#include "theming/maker/AdvancedThemeMaker.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>

#include <memory>

namespace torvia {

const std::string NewTheme::successText = "Theme successfully created";

NewTheme::NewTheme(std::string base)
    : Glib::ObjectBase("TorviaNewTheme"), baseThemePath(std::move(base)) {
    set_name("newTheme");
    set_hexpand(true);
    set_vexpand(true);
    state.name = NewThemeLogic::proposedName(baseThemePath);
    state.modOf = baseThemePath;
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    setChild(column_);
    rebuild();
}

NewTheme::~NewTheme() { alive_.revoke(); }

Task<void> NewTheme::open(std::string baseThemePath) {
    co_await AppFrame::pushAndWait(std::make_unique<NewTheme>(std::move(baseThemePath)));
}

namespace {

std::string shown(const std::string& folder) {
    return folder == NewThemeLogic::notSet ? folder : text::lastSegment(folder);
}

std::vector<std::string> offered(NewTheme::Field field) {
    using F = NewTheme::Field;
    std::vector<std::string> keys;
    switch (field) {
    case F::ModOf:
    case F::Gtk3: keys = {"gtk3", "gtk4", "shell"}; break;
    case F::Gtk4: keys = {"gtk4"}; break;
    case F::Shell: keys = {"shell"}; break;
    }
    return NewThemeLogic::themesMarking(ThemeManager::GTKThemeList, ThemeManager::themeSupport, keys);
}

} // namespace

Gtk::Widget* NewTheme::choiceMenu(Field field, const std::string& label) {
    const std::string& value = field == Field::ModOf  ? state.modOf
                               : field == Field::Gtk3 ? state.gtk3
                               : field == Field::Gtk4 ? state.gtk4
                                                      : state.shell;
    auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto menu = std::make_shared<GetPopMenuButton*>(nullptr);
    for (const auto& folder : offered(field)) {
        auto* item = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                     [this, menu, field, folder] {
                                                                         if (*menu) (*menu)->close();
                                                                         ui::idleWhileAlive(*this, [this, field, folder] { choose(field, folder); });
                                                                     },
                                                                 .text = text::lastSegment(folder)});
        item->set_size_request(-1, 48);
        item->set_name("choice");
        items->append(*item);
    }
    auto* face = WidsManager::getText(shown(value));
    auto* button = Gtk::make_managed<GetPopMenuButton>(items, face, label + ": " + shown(value));
    button->set_name("menu-" + label);
    *menu = button;

    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    box->append(*WidsManager::getText(label));
    box->append(*button);
    ContainerOptions o;
    o.child = box;
    return WidsManager::getContainer(o);
}

void NewTheme::rebuild() {
    while (auto* c = column_->get_first_child()) column_->remove(*c);
    column_->append(*WidsManager::gtkAppBar(*this));
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    body->set_margin(18);
    column_->append(*body);
    auto* title = WidsManager::getText("Create a new theme", {.size = 25});
    title->set_halign(Gtk::Align::START);
    body->append(*title);

    auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    nameRow->append(*WidsManager::getText("Name"));
    TextBoxOptions o;
    o.hint = "Name";
    o.initialText = state.name;
    o.height = 60;
    // Only a submitted name counts; typing alone keeps the previous one.
    o.onDone = [this](const std::string& text) { state.name = text; };
    auto* name = Gtk::make_managed<GetTextBox>(o);
    name->set_name("themeName");
    nameRow->append(*name);
    body->append(*WidsManager::getContainer({.child = nameRow}));

    auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    choices->append(*choiceMenu(Field::ModOf, "MOD of"));
    choices->append(*choiceMenu(Field::Gtk3, "GTK-3.0"));
    choices->append(*choiceMenu(Field::Gtk4, "GTK-4.0"));
    choices->append(*choiceMenu(Field::Shell, "gnome-shell"));
    auto* hint = WidsManager::getText("Set each component of theme from here!", {.center = true});
    ContainerOptions filler;
    filler.child = hint;
    filler.height = 90;
    auto* fill = WidsManager::getContainer(filler);
    fill->set_hexpand(true);
    choices->append(*fill);
    body->append(*choices);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    buttons->set_halign(Gtk::Align::END);
    auto* advanced = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(advancedPressed(), "Advanced Mode"); }); }, .text = "Advanced Mode"});
    advanced->set_name("advancedMode");
    auto* create = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(createPressed(), "Create Theme"); }); }, .text = "Create Theme"});
    create->set_name("createTheme");
    buttons->append(*advanced);
    buttons->append(*create);
    body->append(*buttons);
}

void NewTheme::choose(Field field, const std::string& folder) {
    switch (field) {
    case Field::ModOf: state.modOf = folder; break;
    case Field::Gtk3: state.gtk3 = folder; break;
    case Field::Gtk4: state.gtk4 = folder; break;
    case Field::Shell: state.shell = folder; break;
    }
    rebuild();
}

Task<bool> NewTheme::generateTheme(bool report) {
    auto alive = alive_.guard();
    std::string failure;
    try {
        co_await NewThemeLogic::generateTheme(SystemInfo::homeDir, state);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!alive || closed_) co_return failure.empty();
    if (!failure.empty()) {
        WidsManager::showMessage(*this, failure, "Error");
        co_return false;
    }
    if (report) {
        // "Close" closes the message and the page.
        auto dialog = std::make_shared<MessageDialog*>(nullptr);
        auto* close = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                      [this, dialog, alive] {
                                                                          if (*dialog) (*dialog)->dismiss();
                                                                          if (!alive) return;
                                                                          ui::idleWhileAlive(*this, [this] {
                                                                              closed_ = true;
                                                                              if (auto* f = AppFrame::get(); f && f->top() == this)
                                                                                  f->pop();
                                                                          });
                                                                      },
                                                                  .text = "Close"});
        close->set_name("createdClose");
        close->set_halign(Gtk::Align::END);
        *dialog = WidsManager::showMessage(*this, successText, "Info", {.child = close});
    }
    co_return true;
}

Task<void> NewTheme::createPressed() { (void)co_await generateTheme(true); }

Task<void> NewTheme::advancedPressed() {
    auto alive = alive_.guard();
    const bool built = co_await generateTheme(false);
    if (!alive || !built) co_return;
    const std::string made = SystemInfo::homeDir + "/.themes/" + state.name;
    co_await AdvancedThemeMaker::open(state.modOf, made);
}

} // namespace torvia
