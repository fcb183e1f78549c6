// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/newtheme/NewTheme.hpp"

#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <memory>

namespace torvia {

const std::string NewTheme::successText = "Theme successfully created";

// The three callbacks capture this. They are safe to hold only because state_ is a member and dies
// with the page.
NewTheme::NewTheme(std::string base)
    : Glib::ObjectBase("TorviaNewTheme"), state_(std::move(base), SystemInfo::homeDir,
                                                 {.rebuild = [this] { rebuild(); },
                                                  .failed = [this](std::string failure) { showFailure(failure); },
                                                  .created = [this] { showCreated(); }}) {
    set_name("newTheme");
    set_hexpand(true);
    set_vexpand(true);
    // column_ is the page's single child. It stays in place while rebuild replaces everything
    // inside it.
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    setChild(column_);
    rebuild();
}

// Revoking makes every guard handed to the success message's "Close" report the page as gone, so a
// later tap does nothing (see the check before idleWhileAlive there).
NewTheme::~NewTheme() { alive_.revoke(); }

Task<void> NewTheme::open(std::string baseThemePath) {
    co_await AppFrame::pushAndWait(std::make_unique<NewTheme>(std::move(baseThemePath)));
}

namespace {

// "Not Set" is shown as it is; any other folder is shown by its last path segment only.
std::string shown(const std::string& folder) {
    return folder == NewThemeLogic::notSet ? folder : text::lastSegment(folder);
}

} // namespace

Gtk::Widget* NewTheme::choiceMenu(Field field, const std::string& label) {
    const std::string& value = state_.chosen(field);
    auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    // The slot is filled once the button exists, after the loop, because the items' handlers are
    // built before it. Each handler reads the slot only when tapped.
    auto menu = std::make_shared<GetPopMenuButton*>(nullptr);
    for (const auto& folder : NewThemeState::offered(field)) {
        auto* item = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap =
                              [this, menu, field, folder] {
                                  if (*menu) (*menu)->close();
                                  // The choice runs on idle, after this tap handler has returned,
                                  // and only while the page is still alive.
                                  ui::idleWhileAlive(*this, [this, field, folder] { state_.choose(field, folder); });
                              },
                          .text = text::lastSegment(folder)});
        item->set_size_request(-1, 48);
        item->set_name("choice");
        items->append(*item);
    }
    auto* face = WidsManager::getText(shown(value));
    // The face and the text both show the current value, for example "MOD of: Not Set".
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
    o.initialText = state_.choices.name;
    o.height = 60;
    // Only a submitted name counts; typing alone keeps the previous one.
    o.onDone = [this](const std::string& text) { state_.setName(text); };
    auto* name = Gtk::make_managed<GetTextBox>(o);
    name->set_name("themeName");
    nameRow->append(*name);
    body->append(*WidsManager::getContainer({.child = nameRow}));

    auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    // The four menus share choiceMenu. They differ only in the field they set and in their label,
    // which also names the button ("menu-" plus the label).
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
        .onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(state_.advancedPressed(), "Advanced Mode"); }); },
        .text = "Advanced Mode"});
    advanced->set_name("advancedMode");
    auto* create = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(state_.createPressed(), "Create Theme"); }); },
        .text = "Create Theme"});
    create->set_name("createTheme");
    buttons->append(*advanced);
    buttons->append(*create);
    body->append(*buttons);
}

void NewTheme::showFailure(const std::string& failure) {
    // closed_ is set only by the success message's "Close". Any outcome that arrives after that is
    // not shown.
    if (closed_) return;
    WidsManager::showMessage(*this, failure, "Error");
}

void NewTheme::showCreated() {
    if (closed_) return;
    // "Close" closes the message and the page.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    auto* close =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                        [this, dialog, alive = alive_.guard()] {
                                                            // The message is dismissed before the liveness
                                                            // check, so the dialog closes even when the page is
                                                            // already gone.
                                                            if (*dialog) (*dialog)->dismiss();
                                                            if (!alive) return;
                                                            ui::idleWhileAlive(*this, [this] {
                                                                closed_ = true;
                                                                // Pops only when this page is still on top, so a
                                                                // page pushed above it in the meantime stays.
                                                                if (auto* f = AppFrame::get(); f && f->top() == this)
                                                                    f->pop();
                                                            });
                                                        },
                                                    .text = "Close"});
    close->set_name("createdClose");
    close->set_halign(Gtk::Align::END);
    *dialog = WidsManager::showMessage(*this, successText, "Info", {.child = close});
}

} // namespace torvia
