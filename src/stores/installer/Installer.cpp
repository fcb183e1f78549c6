// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/installer/Installer.hpp"

#include "core/SystemInfo.hpp"
#include "stores/StoreWidgets.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/IconButton.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace torvia {

// An empty home means SystemInfo::homeDir. The state's change callback only queues a rebuild. The
// first rebuildNow runs at width 0 and so leaves an empty page until the watch reports a width.
Installer::Installer(std::function<void()> onClose, std::string home)
    : Gtk::Box(Gtk::Orientation::VERTICAL), onClose_(std::move(onClose)),
      state_(home.empty() ? SystemInfo::homeDir : home, [this] { rebuild(); }) {
    set_name("installer");
    set_hexpand(true);
    set_vexpand(true);
    if (auto bg = ui::paletteColor("bg"))
        add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) +
                                        "; border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;"));
    // A repeated width is ignored, so a layout that reports the same width again does not rebuild
    // forever.
    watch_ = Gtk::make_managed<ui::WidthWatch>([this](int width) {
        if (width == givenWidth_) return;
        givenWidth_ = width;
        rebuildNow();
    });
    watch_->set_hexpand(true);
    watch_->set_vexpand(true);
    append(*watch_);
    rebuildNow();
    state_.start();
}

// Revoking the guard makes pending install tasks and dialog buttons stop touching the installer.
Installer::~Installer() { alive_.revoke(); }

// One column per 120 px, at least one: a 700 px window gives 5.
int Installer::columns(int windowWidth) { return std::max(1, windowWidth / 120); }

// The rebuild is deferred to idle_ instead of rebuilding from inside the state's callback.
void Installer::rebuild() { idle_.queue(); }

// Each pass puts a fresh page into the watch, dropping the old one. At W = 900, the empty-folder
// text is 30 in size with a start margin of 257.
void Installer::rebuildNow() {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    watch_->setChild(page);
    // Laid out once the page has its width, and again at each new width.
    const int W = givenWidth_;
    if (W <= 0) return;
    page->append(*topBar(W));
    if (state_.listing.size() == 0) {
        auto* empty = WidsManager::getText(InstallerLogic::emptyText, {.size = W / 30.0});
        empty->set_name("nothingHere");
        empty->set_margin_start(static_cast<int>(W / 3.5));
        empty->set_margin_top(40);
        page->append(*empty);
        return;
    }
    page->append(*grid(W));
}

Gtk::Widget* Installer::topBar(int width) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_valign(Gtk::Align::CENTER);
    auto* up = ui::iconButton("go-previous-symbolic", "Up one folder", "Up one folder", [this] { state_.back(); },
                              {.size = 10, .bubble = false, .rounded = true, .lighten = 1.23});
    row->append(*up);

    struct Place {
        const char* icon;
        const char* name;
    } places[] = {{"user-home-symbolic", "Home folder"},
                  {"folder-documents-symbolic", "Documents"},
                  {"folder-download-symbolic", "Downloads"},
                  {"system-lock-screen-symbolic", "Root folder"}};
    // The four buttons use indices 0 to 3 of places, and a border marks the current place.
    for (int i = 0; i < 4; ++i) {
        row->append(*ui::iconButton(
            places[i].icon, places[i].name, places[i].name, [this, i] { state_.place(i); },
            {.size = 16, .bubble = false, .rounded = true, .lighten = 1.25, .border = state_.atPlace(i)}));
    }
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    row->append(*spacer);
    const std::string filterTip = state_.filterOn ? "Show all folders" : "Show only themes and icon packs";
    const char* filterIcon = state_.filterOn ? "view-conceal-symbolic" : "view-reveal-symbolic";
    row->append(
        *ui::iconButton(filterIcon, filterTip, filterTip, [this] { state_.toggleFilter(); },
                        {.size = 10, .bubble = false, .rounded = true, .lighten = 1.23, .border = state_.filterOn}));
    row->append(*ui::iconButton("window-close-symbolic", "Close", "Close", [this] { closePressed(); },
                                {.size = 10, .bubble = false, .rounded = true, .lighten = 1.23}));

    // The path takes half the width, less where the buttons need the rest:
    // the bar never asks for more than the page's width.
    int buttons = 0, natural = 0, b1 = 0, b2 = 0;
    // The row is measured before the path box is inserted, so the buttons' minimum width is known.
    // For a width of 900 with 300 px of buttons, room is 900 - 300 - 16 - 20 - 8 - 4 = 552, and
    // the path gets min(450, 552) = 450.
    row->measure(Gtk::Orientation::HORIZONTAL, -1, buttons, natural, b1, b2);
    const int room = width - buttons - 2 * 8 - 2 * 10 - 8 - 4;
    auto* path = WidsManager::getText(state_.currentDir, {.maxLines = 1});
    path->set_name("currentDir");
    path->set_ellipsize(Pango::EllipsizeMode::START);
    auto* pathBox = WidsManager::getContainer(
        {.child = path, .width = std::clamp(width / 2.0, 0.0, double(std::max(room, 0))), .pad = 5, .blur = true});
    row->insert_child_after(*pathBox, *up);

    ui::BoxStyle s;
    s.height = 70;
    s.padX = 10;
    auto* inner = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    inner->setChild(row);
    auto* bar = Gtk::make_managed<AnimatedBlurryContainer>(inner, 50.0);
    bar->setClipRadius(10);
    bar->set_name("installerBar");
    bar->set_margin(8);
    return bar;
}

Gtk::Widget* Installer::grid(int width) {
    auto* g = Gtk::make_managed<Gtk::Grid>();
    g->set_name("folders");
    g->set_column_spacing(8);
    g->set_row_spacing(8);
    g->set_column_homogeneous(true);
    g->set_margin(10);
    const int cols = columns(width);
    static const char* icons[] = {"folder-symbolic", "applications-graphics-symbolic", "view-app-grid-symbolic"};
    for (size_t i = 0; i < state_.listing.size(); ++i) {
        // The kind is clamped to 0..2 because it indexes both icons and kinds. Entry i goes to
        // column i % cols and row i / cols, so with 5 columns entry 7 sits at column 2, row 1.
        int kind = std::clamp(state_.listing.kinds[i], 0, 2);
        const std::string& name = state_.listing.names[i];
        auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        col->append(*ui::paletteIcon(icons[kind], 50));
        auto* label = WidsManager::getText(name, {.center = true, .maxLines = 2, .size = 10});
        label->set_ellipsize(Pango::EllipsizeMode::END);
        col->append(*label);
        col->set_margin(8);
        auto* tile = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this, i] { tap(i); }, .child = col});
        tile->set_name("folder-" + name);
        static const char* kinds[] = {"folder", "GTK theme", "icon theme"};
        ui::setAccessibleLabel(*tile, name + ", " + kinds[kind]);
        g->attach(*tile, static_cast<int>(i % cols), static_cast<int>(i / cols));
    }
    // A folder with fewer entries than columns keeps the columns' width:
    // the empty columns take their share.
    for (size_t c = state_.listing.size(); c < static_cast<size_t>(cols); ++c)
        g->attach(*Gtk::make_managed<Gtk::Box>(), static_cast<int>(c), 0);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*g);
    return scroll;
}

// The index is checked again because the listing may change between building the grid and the tap.
// A folder (kind 0) opens directly; any other kind asks for confirmation. dlg is filled only after
// showMessage, since the buttons must exist first, which is why they test it.
void Installer::tap(size_t index) {
    if (index >= state_.listing.size()) return;
    if (state_.listing.kinds[index] == 0) return state_.goTo(state_.listing.dirs[index]);
    auto dlg = std::make_shared<MessageDialog*>(nullptr);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* close = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                  [dlg] {
                                                                      if (*dlg) (*dlg)->dismiss();
                                                                  },
                                                              .text = "Close"});
    close->set_name("Close");
    auto alive = alive_.guard();
    auto* install =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                        [this, alive, dlg, index] {
                                                            if (*dlg) (*dlg)->dismiss();
                                                            if (alive) spawn(installConfirmed(index), "Local install");
                                                        },
                                                    .text = "Install",
                                                    .border = true});
    install->set_name("Install");
    row->append(*close);
    row->append(*install);
    *dlg = WidsManager::showMessage(*this, InstallerLogic::confirmText, "Info", {.child = row});
    (*dlg)->set_name("installQuestion");
}

// alive is checked after the install finishes because the installer may have been closed
// meanwhile.
Task<void> Installer::installConfirmed(size_t index) {
    auto alive = alive_.guard();
    bool ok = co_await state_.install(index);
    if (!alive) co_return;
    auto* done = ok ? WidsManager::showMessage(*this, InstallerLogic::successText, "Success!")
                    : WidsManager::showMessage(*this, InstallerLogic::failureText, "Error");
    done->set_name(ok ? "installSuccess" : "installFailure");
}

// onClose_ is copied into a local before the frame pops the page, so the close task holds its own
// callback.
void Installer::closePressed() {
    auto onClose = onClose_;
    if (auto* frame = AppFrame::get()) frame->pop();
    spawn(InstallerState::close(std::move(onClose)), "Local installer");
}

} // namespace torvia
