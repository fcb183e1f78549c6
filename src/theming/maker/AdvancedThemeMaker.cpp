// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/maker/AdvancedThemeMaker.hpp"

#include "core/Text.hpp"
#include "core/ThemeManager.hpp"
#include "theming/appearances/AppearancesLogic.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/IconButton.hpp"
#include "ui/Layout.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <glibmm/main.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <memory>

namespace torvia {

using Part = AdvancedThemeMakerState::Part;

namespace {

// A section chip in the palette's "bg"; with a border once replaced.
Gtk::Widget* chip(const std::string& name, bool border) {
    ui::BoxStyle s;
    s.fill = ui::paletteColor("bg");
    s.radius = 8;
    s.padX = 10;
    s.padY = 5;
    if (border) {
        // Only replaced sections get the "fg" border, 1.5 wide.
        s.border = ui::paletteColor("fg");
        s.borderWidth = 1.5;
    }
    auto* box = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    box->setChild(WidsManager::getText(CSS::cleanName(name)));
    return box;
}

Gtk::FlowBox* chipRow() {
    auto* flow = ui::tapFlow(8, 4);
    // Up to 60 chips fit on a line, so the width of the row, rather than a count, decides where
    // lines wrap.
    flow->set_max_children_per_line(60);
    return flow;
}

Gtk::Widget* small(const std::string& text) {
    auto* l = WidsManager::getText(text, {.size = 10});
    l->set_halign(Gtk::Align::START);
    l->set_wrap(true);
    return l;
}

} // namespace

// The state lives in a shared_ptr, and state refers to it, so coroutines can keep it alive. The
// first rebuild draws the state as it stands before the stylesheets are read; fetchGTKs rebuilds
// again afterwards.
AdvancedThemeMaker::AdvancedThemeMaker(std::string oldPath, std::string newPath)
    : Glib::ObjectBase("TorviaAdvancedThemeMaker"),
      shared_(std::make_shared<AdvancedThemeMakerState>(std::move(oldPath), std::move(newPath))), state(*shared_) {
    set_name("advancedThemeMaker");
    set_hexpand(true);
    set_vexpand(true);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    setChild(column_);
    rebuild();
    spawn(fetchGTKs(), "Reading the stylesheets");
}

// After this, the coroutines below see their guard as false and leave the widgets alone.
AdvancedThemeMaker::~AdvancedThemeMaker() { alive_.revoke(); }

Task<void> AdvancedThemeMaker::open(std::string oldThemePath, std::string newThemePath) {
    co_await AppFrame::pushAndWait(
        std::make_unique<AdvancedThemeMaker>(std::move(oldThemePath), std::move(newThemePath)));
}

Task<void> AdvancedThemeMaker::fetchGTKs() {
    auto alive = alive_.guard();
    // The copied pointer keeps the state alive across the await, even if this page is destroyed
    // meanwhile.
    const auto keep = shared_;
    co_await keep->fetchGTKs();
    if (alive) rebuild();
}

Task<void> AdvancedThemeMaker::save() {
    auto alive = alive_.guard();
    const auto keep = shared_;
    // Each failure is added to the message after a blank line.
    const auto failures = co_await keep->save();
    // If the page is gone, there is no rebuild and no message.
    if (!alive) co_return;
    rebuild();
    if (!failures.empty()) {
        std::string text = "The theme could not be saved completely.";
        for (const auto& f : failures) text += "\n\n" + f;
        WidsManager::showMessage(*this, text, "Error");
    }
}

Task<void> AdvancedThemeMaker::chooseSource(Part part, std::string themeFolder) {
    auto alive = alive_.guard();
    const auto keep = shared_;
    co_await keep->chooseSource(part, std::move(themeFolder));
    if (alive) rebuild();
}

void AdvancedThemeMaker::rebuild() {
    while (auto* c = column_->get_first_child()) column_->remove(*c);
    auto* bar = static_cast<ui::AnimatedBox*>(WidsManager::gtkAppBar(*this));
    auto* row = dynamic_cast<Gtk::Box*>(bar->child());
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    row->append(*spacer);
    row->append(*ui::iconButton("document-save-symbolic", "Save", "saveTheme",
                                [this] { ui::idleWhileAlive(*this, [this] { spawn(save(), "Saving the theme"); }); }));
    column_->append(*bar);

    // While loading, the column holds only the bar and a spinner.
    if (state.loading) {
        auto* spin = Gtk::make_managed<Gtk::Spinner>();
        spin->set_name("loading");
        spin->set_size_request(60, 60);
        spin->set_hexpand(true);
        spin->set_vexpand(true);
        spin->set_halign(Gtk::Align::CENTER);
        spin->set_valign(Gtk::Align::CENTER);
        ui::setAccessibleLabel(*spin, "Reading the stylesheets");
        spin->start();
        column_->append(*spin);
        return;
    }
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 24);
    list->set_margin(18);
    // One block per part, in the order of AdvancedThemeMakerState::parts.
    for (Part p : AdvancedThemeMakerState::parts) list->append(*block(p));
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*list);
    column_->append(*scroll);
}

Gtk::Widget* AdvancedThemeMaker::block(Part part) {
    auto& pair = state.pair(part);
    auto* b = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    auto* heading = WidsManager::getText(AdvancedThemeMakerState::heading(part), {.fontWeight = 500, .size = 20});
    heading->set_halign(Gtk::Align::START);
    b->append(*heading);

    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* modded =
        WidsManager::getText("Modded Theme (" + pair.modded.themeName + ")", {.fontWeight = 500, .size = 18});
    modded->set_halign(Gtk::Align::START);
    inner->append(*modded);
    if (pair.moddedFailure) {
        // The new theme lacks this stylesheet: nothing to replace in it.
        inner->append(*small("This theme has no " + AdvancedThemeMakerState::stylesheet("", part).substr(1) + "."));
    } else {
        inner->append(*small("No contents displayed if modded theme does not have matching definitions with another "
                             "theme."));
        auto* chips = chipRow();
        // One chip per section that both themes define; i indexes modded.namedParts.
        for (int i : AdvancedThemeMakerState::sharedSections(pair.modded, pair.source)) {
            const bool done = AdvancedThemeMakerState::edited(pair.modded, i);
            auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
            // Filled in only after the popover button exists, so the item callbacks made before it
            // can still close it.
            auto menu = std::make_shared<GetPopMenuButton*>(nullptr);
            auto* transfer = Gtk::make_managed<GetButtons>(
                ButtonOptions{.onTap =
                                  [this, menu, part, i] {
                                      if (*menu) (*menu)->close();
                                      // Deferred so that the popover closes and the tap returns
                                      // before the rebuild replaces these widgets.
                                      ui::idleWhileAlive(*this, [this, part, i] { chooseTransfer(part, i); });
                                  },
                              .text = "Choose transfer variable"});
            items->append(*transfer);
            auto* replace = Gtk::make_managed<GetButtons>(
                ButtonOptions{.onTap =
                                  [this, menu, part, i] {
                                      if (*menu) (*menu)->close();
                                      ui::idleWhileAlive(*this, [this, part, i] {
                                          state.replace(part, i);
                                          rebuild();
                                      });
                                  },
                              .text = done ? "Replacement done." : "Replace variable..."});
            items->append(*replace);
            auto* button = Gtk::make_managed<GetPopMenuButton>(items, chip(pair.modded.namedParts[size_t(i)], done),
                                                               "Click to replace");
            ui::setAccessibleLabel(*button->menuButton(), CSS::cleanName(pair.modded.namedParts[size_t(i)]));
            button->set_name("section");
            *menu = button;
            chips->append(*button);
        }
        inner->append(*chips);
    }

    // The source theme, with the themes that have this part.
    auto* sources = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto sourceMenu = std::make_shared<GetPopMenuButton*>(nullptr);
    // The source choices are the themes in GTKThemeList whose support includes this part's key.
    for (const auto& folder : NewThemeLogic::themesMarking(ThemeManager::GTKThemeList, ThemeManager::themeSupport,
                                                           {AdvancedThemeMakerState::supportKey(part)})) {
        auto* item =
            Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                            [this, sourceMenu, part, folder] {
                                                                if (*sourceMenu) (*sourceMenu)->close();
                                                                ui::idleWhileAlive(*this, [this, part, folder] {
                                                                    spawn(chooseSource(part, folder), "Source theme");
                                                                });
                                                            },
                                                        .text = text::lastSegment(folder)});
        item->set_size_request(-1, 40);
        sources->append(*item);
    }
    auto* sourceButton = Gtk::make_managed<GetPopMenuButton>(
        sources, WidsManager::getText(pair.source.themeName, {.fontWeight = 500, .size = 18}));
    sourceButton->set_name("source-" + std::string(AdvancedThemeMakerState::supportKey(part)));
    sourceButton->set_halign(Gtk::Align::START);
    *sourceMenu = sourceButton;
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 10);
    inner->append(*gap);
    inner->append(*sourceButton);
    inner->append(*small("No contents displayed if original theme does not have any extra definitions."));
    auto* extras = chipRow();
    // The source's extra sections are shown as plain chips, with no border and no action.
    for (const auto& name : AdvancedThemeMakerState::extraSections(pair.modded, pair.source))
        extras->append(*chip(name, false));
    inner->append(*extras);
    b->append(*WidsManager::getContainer({.child = inner}));
    return b;
}

// Lists every section of the source theme; tapping section j makes it replace the modded section
// i, and the page is rebuilt.
void AdvancedThemeMaker::chooseTransfer(Part part, int i) {
    auto& pair = state.pair(part);
    // Set once showMessage returns, so the chips, built before the dialog, can dismiss it.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    auto* flow = chipRow();
    flow->set_margin(8);
    for (size_t j = 0; j < pair.source.namedParts.size(); ++j) {
        auto* c = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                  [this, dialog, part, i, j] {
                                                                      if (*dialog) (*dialog)->dismiss();
                                                                      ui::idleWhileAlive(*this, [this, part, i, j] {
                                                                          state.replace(part, i, int(j));
                                                                          rebuild();
                                                                      });
                                                                  },
                                                              .text = CSS::cleanName(pair.source.namedParts[j])});
        flow->append(*c);
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // The chips wrap to the panel's width, rows of them, never one column.
    scroll->set_hexpand(true);
    scroll->set_vexpand(true);
    scroll->set_child(*flow);
    // The panel is the window's height divided by 1.1: 880 gives 800.
    const int height = int(ui::windowHeight(*this) / 1.1);
    *dialog =
        WidsManager::showMessage(*this, "Select one of the following vars to continue.", "Select Variable",
                                 {.child = scroll, .height = double(height), .icoSize = 20.0, .isDismisible = true});
}

} // namespace torvia
