// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/newscript/UserInt.hpp"

#include "maintenance/newscript/NewTextField.hpp"
#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/IconButton.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/window.h>

namespace torvia {

// The state's redraw callback is this form's redraw, so a path picked through state.chooseFile is
// copied back into txt, the buffer the path field uses as its controller.
UserInt::UserInt(std::function<void()> done)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state([this] { redraw(); }), txt(Gtk::EntryBuffer::create()),
      done_(std::move(done)) {
    // Typing into the path field copies its text into state.txt, so addScript sees the typed path
    // as well as a chosen one.
    pathConn_ = txt->property_text().signal_changed().connect([this] { state.txt = std::string(txt->get_text()); });
    set_name("newScriptForm");
    set_vexpand(true);

    auto* heading = WidsManager::getText("New Script", {.center = true, .fontWeight = 500, .size = 15});
    heading->set_margin_top(8);
    heading->set_halign(Gtk::Align::CENTER);
    append(*heading);

    auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    fields->set_vexpand(true);
    fields->set_valign(Gtk::Align::CENTER);
    // The name field keeps its own buffer; its text reaches state.scriptName only through this
    // change callback.
    fields->append(*Gtk::make_managed<NewTextField>("Name", [this](const std::string& t) { state.scriptName = t; }));
    auto* pathRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* path = Gtk::make_managed<NewTextField>("Path to script", nullptr, txt);
    path->set_hexpand(true);
    pathRow->append(*path);
    auto* pick = ui::flatIconButton("document-open-symbolic", "Choose a script file");
    pick->set_name("choose-script");
    pick->set_valign(Gtk::Align::CENTER);
    pick->signal_clicked().connect([this] { choosePressed(); });
    pathRow->append(*pick);
    fields->append(*pathRow);
    append(*fields);

    auto* add = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this] { addPressed(); },
                                                            .child = WidsManager::getText("Add Script"),
                                                            .lighten = true,
                                                            .rounded = true});
    add->set_name("Add Script");
    ui::setAccessibleLabel(*add, "Add Script");
    add->set_halign(Gtk::Align::CENTER);
    add->set_margin(8);
    append(*add);
}

UserInt::~UserInt() { pathConn_.disconnect(); }

void UserInt::addPressed() {
    // The dialog closes only when addScript accepted a non-empty path; with an empty path the form
    // stays open.
    if (state.addScript() && done_) done_();
}

// The chooser gets the form's window as parent when the root is a window; otherwise the
// dynamic_cast passes null.
void UserInt::choosePressed() { spawn(state.chooseFile(dynamic_cast<Gtk::Window*>(get_root())), "choosing a script"); }

void UserInt::redraw() {
    // The comparison prevents a loop: set_text fires the path handler, which writes state.txt
    // back; when both already match nothing is set.
    if (std::string(txt->get_text()) != state.txt) txt->set_text(state.txt);
}

} // namespace torvia
