// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/editor/ChangeColors.hpp"

#include "core/ThemeDt.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"
#include "theming/editor/ChangeColorsMenus.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/ColourPicker.hpp"
#include "ui/DynCss.hpp"
#include "ui/IconButton.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace torvia {

const std::string ChangeColors::invalidText = "The GTK Theme is invalid";
const std::string ChangeColors::infoText =
    "Possible foreground and background colours are specially highlighted. Named colours cannot be edited as of now.";
const std::string ChangeColors::updateFailedText = "Theme could not be updated.";

// state refers into shared_, which is declared before it and so is initialised first.
ChangeColors::ChangeColors(std::string cssPath, std::optional<bool> updateAppColours, std::optional<bool> keepSystem)
    : Glib::ObjectBase("TorviaChangeColors"),
      shared_(std::make_shared<ChangeColorsState>(std::move(cssPath), updateAppColours, keepSystem, stateHooks())),
      state(*shared_) {
    set_name("changeColors");
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    setChild(column_);
    set_hexpand(true);
    set_vexpand(true);
    // The message needs the page in its window.
    signal_map().connect([this] {
        // Mapping can come before or after loading ends; showLoaded covers the other order, and
        // showInvalidOnce keeps the message to one.
        if (state.invalidTheme) showInvalidOnce();
    });
    // The stylesheet is read (and its working copy made) on a worker: a big
    // one never holds up the window.
    spawn(state.reload(), "colour editor");
    // Built right away; while loading, buildBody gives an empty body, and showLoaded rebuilds it
    // when the load ends.
    refreshPage();
}

ChangeColorsState::Hooks ChangeColors::stateHooks() {
    // These closures capture this and are what the state calls from its actions; shown turns false
    // once the page has been popped.
    return {.refresh = [this](bool newPalette) { redraw(newPalette); },
            .loaded = [this] { showLoaded(); },
            .updateFailed =
                [this](std::string failure) {
                    WidsManager::showMessage(*this, updateFailedText + "\n\n" + failure, "Error");
                },
            .paletteNotTaken =
                [this](std::string failure) {
                    WidsManager::showMessage(*this,
                                             "The colours were written, but the app's colours could not be taken "
                                             "from this file.\n\n" +
                                                 failure,
                                             "Warning");
                },
            .notInHome = [this](std::string text) { WidsManager::showMessage(*this, text, "Info"); },
            .closeTop = [this] { closeTop(); },
            .shown = [this] { return !closed_; }};
}

void ChangeColors::showLoaded() {
    // Before the page has first been built there is nothing to rebuild; the constructor's
    // refreshPage builds it.
    if (bodyHolder_) refreshPage();
    // An unmapped page gets the message later from the map handler.
    if (state.invalidTheme && get_mapped()) showInvalidOnce();
}

void ChangeColors::showInvalidOnce() {
    if (invalidShown_) return;
    invalidShown_ = true;
    // Deferred to an idle moment, and dropped if the page is gone by then.
    ui::idleWhileAlive(*this, [this] { showInvalid(); });
}

ChangeColors::~ChangeColors() {
    // Tells the state first, then revokes alive_ so every guard taken from it reads false, and
    // hides an open colour dialog.
    state.pageGone();
    alive_.revoke();
    if (dialog_) dialog_->hide();
}

Task<void> ChangeColors::open(std::string cssPath, bool updateAppColours, bool keepSystem) {
    // The bools become set optionals, so a page opened this way never falls back to the defaults.
    co_await AppFrame::pushAndWait(std::make_unique<ChangeColors>(std::move(cssPath), updateAppColours, keepSystem));
}

void ChangeColors::showInvalid() {
    // "Close" closes the message and the page.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    // The guard lets the tap see whether the page was destroyed while the message was open.
    auto alive = alive_.guard();
    auto* close =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                        [this, dialog, alive] {
                                                            if (*dialog) (*dialog)->dismiss();
                                                            if (alive)
                                                                ui::idleWhileAlive(*this, [this] { closeTop(); });
                                                        },
                                                    .text = "Close"});
    close->set_name("invalidClose");
    close->set_halign(Gtk::Align::END);
    *dialog = WidsManager::showMessage(*this, invalidText, "Error", {.child = close});
}

int ChangeColors::windowWidth() const { return ui::windowWidth(*this); }

void ChangeColors::size_allocate_vfunc(int w, int h, int baseline) {
    ui::Bin::size_allocate_vfunc(w, h, baseline);
    // Crossing the very-wide width shows or hides the side panel; another
    // width changes the number of columns.
    if (veryWide() != wasVeryWide_) {
        wasVeryWide_ = veryWide();
        ui::idleWhileAlive(*this, [this] { refreshPage(); });
    } else if (grid_ && laidOutWidth_ >= 0 && laidOutWidth_ != windowWidth()) {
        // Not while the window lays itself out: at the next idle moment.
        ui::idleWhileAlive(*this, [this] {
            if (grid_) grid_->queue_resize();
        });
    }
    laidOutWidth_ = windowWidth();
}

std::vector<ColourTileGrid::Tile> ChangeColors::marks() const {
    std::vector<ColourTileGrid::Tile> tiles;
    // A palette colour that is missing counts as 0.
    const Color bg = ui::paletteColor("bg").value_or(0), fg = ui::paletteColor("fg").value_or(0);
    for (size_t i = 0; i < state.colours.size(); ++i) {
        const bool marked =
            std::find(state.editedIndex.begin(), state.editedIndex.end(), int(i)) != state.editedIndex.end();
        ColourTileGrid::Tile t;
        t.colour = state.colours[i];
        // With the filter on, the border and lightening mark the filter's group; with it off, only
        // the selected tile is bordered.
        t.border = state.filter.useFilter ? marked : int(i) == state.selectedIndex;
        t.lighten = state.filter.useFilter && marked;
        // Tiles equal to the palette's bg or fg get no hover inset.
        t.hoverInset = t.colour != bg && t.colour != fg;
        tiles.push_back(t);
    }
    return tiles;
}

void ChangeColors::refreshPage() {
    // Cleared first because the old grid leaves with the body; when buildBody returns early, grid_
    // stays null and refreshMarks and the resize skip it.
    grid_ = nullptr;
    // The bar and the holder are made once; later calls only replace the holder's content.
    if (!bodyHolder_) {
        column_->append(*buildAppBar());
        bodyHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        bodyHolder_->set_vexpand(true);
        column_->append(*bodyHolder_);
    }
    while (auto* c = bodyHolder_->get_first_child()) bodyHolder_->remove(*c);
    bodyHolder_->append(*buildBody());
    // Records the width class the new layout was built for, so size_allocate_vfunc compares
    // against it.
    wasVeryWide_ = veryWide();
}

void ChangeColors::refreshMarks() {
    if (grid_) grid_->setMarks(marks());
}

Gtk::Widget* ChangeColors::buildAppBar() {
    auto* bar =
        static_cast<ui::AnimatedBox*>(WidsManager::gtkAppBar(*this, {ui::paletteColor("bg"), ui::paletteColor("fg")}));
    auto* row = dynamic_cast<Gtk::Box*>(bar->child());
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    row->append(*spacer);
    filterMenu_ = ChangeColorsMenus::filterMenu(*this);
    hsvMenu_ = ChangeColorsMenus::hsvMenu(*this);
    row->append(*filterMenu_);
    row->append(*hsvMenu_);
    row->append(*ui::iconButton("dialog-information-symbolic", "Toggle colour codes", "toggleCodes", [this] {
        ui::idleWhileAlive(*this, [this] {
            // The flag flips at idle, outside the button's click handler, and the rebuilt tiles
            // show or hide their codes.
            state.showCodes = !state.showCodes;
            refreshPage();
        });
    }));
    // Only shown when narrow; the very wide layout has "Reset" in its panel.
    auto* reset = ui::iconButton("edit-undo-symbolic", "Reset changes", "resetChanges", [this] {
        ui::idleWhileAlive(*this, [this] { spawn(state.resetColors(), "Reset"); });
    });
    reset->set_name("resetChanges");
    // Kept so buildBody can hide it whenever the very-wide panel, which has its own Reset, is
    // shown.
    resetChanges_ = reset;
    row->append(*reset);
    return bar;
}

Gtk::Widget* ChangeColors::buildBody() {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    body->set_vexpand(true);
    if (resetChanges_) resetChanges_->set_visible(!veryWide());
    // While loading, or for an invalid theme, the body stays empty.
    if (state.invalidTheme || state.loading) return body;

    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    left->set_hexpand(true);
    left->set_margin(10);
    if (!veryWide()) left->append(*WidsManager::getText("Pick a colour to edit"));
    if (state.colours.empty()) {
        auto* none = WidsManager::getText("No colours found in this file.", {.center = true});
        none->set_vexpand(true);
        left->append(*none);
    } else {
        // Asked again on each layout, so columns follow the window: 1000 pixels without codes and
        // not very wide gives 1000 / 80 = 12, with codes 1000 / 200 = 5.
        auto cols = [this] { return ChangeColorsLogic::gridColumns(windowWidth(), state.showCodes, veryWide()); };
        grid_ = Gtk::make_managed<ColourTileGrid>(
            marks(), state.showCodes, cols, [this](int i) { ui::idleWhileAlive(*this, [this, i] { tileTapped(i); }); });
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroll->set_vexpand(true);
        scroll->set_child(*grid_);
        left->append(*scroll);
    }
    body->append(*left);
    // The side panel appears only in the very-wide layout and only when there are colours to pick.
    if (veryWide() && !state.colours.empty()) {
        auto* panel = colourPick();
        panel->set_size_request(480, -1);
        panel->set_hexpand(false);
        panel->set_margin(10);
        body->append(*panel);
    }
    return body;
}

void ChangeColors::tileTapped(int index) {
    state.tapTile(index);
    // Only the marks change; the grid itself is kept.
    refreshMarks();
    // In filter mode a tap only changes the group; no picker opens.
    if (state.filter.useFilter) return;
    if (veryWide()) {
        // The panel starts from the selected colour.
        refreshPage();
        return;
    }
    openColourDialog();
}

Gtk::Widget* ChangeColors::colourPick() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    column->set_name("colourPanel");
    // The index is used only when colours exist; with none, the picker starts from opaque black.
    const size_t i = size_t(std::clamp(state.selectedIndex, 0, int(state.colours.size()) - 1));
    auto* picker =
        Gtk::make_managed<ColourPicker>(state.colours.empty() ? 0xFF000000u : state.colours[i], veryWide() ? 480 : 356);
    picker->set_vexpand(true);
    // Each picked colour is written at once through the state.
    picker->signalPicked().connect([this](Color c) { spawn(state.pickColor(c), "Colour change"); });
    column->append(*picker);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    buttons->set_halign(Gtk::Align::END);
    // Only the dialog form gets a Close button; the side panel has none.
    if (!veryWide())
        buttons->append(*ui::iconButton("window-close-symbolic", "Close", "closeColourDialog",
                                        [this] { ui::idleWhileAlive(*this, [this] { closeTop(); }); }));
    buttons->append(*ui::iconButton("dialog-information-symbolic", "About the colours", "colourInfo",
                                    [this] { WidsManager::showMessage(*this, infoText, "Info"); }));
    auto* reset = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(state.resetColors(), "Reset"); }); },
                      .text = "Reset",
                      .border = true});
    reset->set_name("resetColours");
    buttons->append(*reset);
    auto* apply = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { ui::idleWhileAlive(*this, [this] { spawn(state.applySystem(), "Apply (System)"); }); },
        .text = "Apply (System)",
        .border = true});
    apply->set_name("applySystem");
    buttons->append(*apply);
    column->append(*buttons);
    return column;
}

void ChangeColors::openColourDialog() {
    // Any earlier dialog is hidden, then destroyed when the new one replaces it.
    if (dialog_) dialog_->hide();
    dialog_ = std::make_unique<Gtk::Window>();
    dialog_->set_name("colourDialog");
    dialog_->set_title("Pick a colour");
    dialog_->set_decorated(false);
    dialog_->set_modal(true);
    dialog_->set_default_size(380, 600);
    // Kept above and modal to the page's window when its root is a window.
    if (auto* root = dynamic_cast<Gtk::Window*>(get_root())) dialog_->set_transient_for(*root);
    if (auto bg = ui::paletteColor("bg"))
        dialog_->add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    auto* panel = colourPick();
    panel->set_margin(12);
    dialog_->set_child(*panel);
    dialog_->present();
}

void ChangeColors::closeTop() {
    // An open dialog closes first; only when none is visible does the page close.
    if (dialog_ && dialog_->get_visible()) {
        dialog_->hide();
        // Deleted once the handler that closed it has returned.
        auto gone = std::shared_ptr<Gtk::Window>(std::move(dialog_));
        // The idle callback holds the last reference, so the window is destroyed at the next idle
        // moment and dialog_ is already null.
        ui::idleWhileAlive(*this, [gone]() mutable { gone.reset(); });
        return;
    }
    // Makes the shown hook report false from here on.
    closed_ = true;
    // Pops only when this page is the frame's top page.
    if (auto* f = AppFrame::get(); f && f->top() == this) f->pop();
}

void ChangeColors::redraw(bool newPalette) {
    if (newPalette) {
        // Made again in the new palette, the bar too.
        while (auto* c = column_->get_first_child()) column_->remove(*c);
        // Nulling bodyHolder_ makes refreshPage build the bar again as well as the body.
        bodyHolder_ = nullptr;
    }
    // An open dialog's picker stays; its colours follow on the next opening.
    refreshPage();
}

} // namespace torvia
