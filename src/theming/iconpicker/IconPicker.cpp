// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/iconpicker/IconPicker.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "theming/iconpicker/IconPickerLogic.hpp"
#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetIcons.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"
#include "ui/WindowWidth.hpp"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

namespace torvia {

namespace {

// The tiles in square cells, as many columns as the window's width gives
// (see IconPickerLogic::columns), 10 apart both ways. A cell is never
// narrower than its tile needs.
class IconGrid : public Gtk::Widget {
public:
    // The spacing in pixels between cells, both across and down.
    static constexpr int gap = 10;

    IconGrid() : Glib::ObjectBase("TorviaIconGrid") {
        set_name("iconGrid");
        set_hexpand(true);
        // Children go before the toolkit finalizes this widget.
        destroyConn_ = signal_destroy().connect([this] { clear(); });
    }
    // The destroy handler is disconnected first so it cannot call clear during destruction; clear
    // itself runs its body once at most, because of cleared_.
    ~IconGrid() override {
        destroyConn_.disconnect();
        clear();
    }
    // Also drops a pending idle resize, so it no longer reaches this widget.
    void clear() {
        if (cleared_) return;
        cleared_ = true;
        relayout_.disconnect();
        while (auto* c = get_first_child()) c->unparent();
    }
    // Children are laid out in the order they are added.
    void add(Gtk::Widget& tile) { tile.set_parent(*this); }

    // The count follows the window's width, not the width given to the grid.
    int currentColumns() const {
        int ww = ui::windowWidth(*this);
        return IconPickerLogic::columns(ww, WindowWidth::isWide(ww));
    }
    int laidOutColumns() const { return laidOutColumns_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override {
        minB = natB = -1;
        int cols = currentColumns();
        // Recorded (hence mutable) so that size_allocate_vfunc can tell whether its column count
        // differs from the one used here.
        measuredColumns_ = cols;
        if (o == Gtk::Orientation::HORIZONTAL) {
            // The minimum width fits cols copies of the widest tile plus the gaps between them: 4
            // columns of tiles at most 150 wide need 4·150 + 3·10 = 630.
            min = cols * tileMinWidth() + (cols - 1) * gap;
            nat = min;
            return;
        }
        // A negative forSize means no width is known, and the minimum width is used instead.
        int width = forSize >= 0 ? forSize : cols * tileMinWidth() + (cols - 1) * gap;
        int cell = cellSize(width, cols);
        // The row count rounds up. With no tiles there are 0 rows and the height is 0.
        int rows = (count() + cols - 1) / cols;
        // Cells stay square unless some tile needs more height at that width.
        int rowH = std::max(cell, tileMinHeight(cell));
        min = nat = rows > 0 ? rows * rowH + (rows - 1) * gap : 0;
    }

    void size_allocate_vfunc(int width, int, int) override {
        // The column count follows the window's width, which every change
        // of the window's size brings here; when it differs from the one
        // the height was measured for, the grid is measured again.
        int cols = currentColumns();
        // Only one idle callback is pending at a time. The resize is queued from the idle callback
        // instead of in the middle of this allocation.
        if (cols != measuredColumns_ && !relayout_.connected())
            relayout_ = Glib::signal_idle().connect([this] {
                queue_resize();
                // Returning false removes the idle source after it runs once.
                return false;
            });
        laidOutColumns_ = cols;
        int cell = cellSize(width, cols);
        int rowH = std::max(cell, tileMinHeight(cell));
        int i = 0;
        for (auto* c = get_first_child(); c; c = c->get_next_sibling(), ++i) {
            int col = i % cols, row = i / cols;
            // Cells sit at steps of cell plus gap from the left edge: with a cell of 150, column 2
            // starts at x = 320. Any width left over stays on the right.
            Gtk::Allocation a(col * (cell + gap), row * (rowH + gap), cell, rowH);
            c->size_allocate(a, -1);
        }
    }

private:
    // Counted by walking the siblings, so the cost grows with the number of tiles on every call.
    int count() const {
        int n = 0;
        for (auto* c = get_first_child(); c; c = c->get_next_sibling()) ++n;
        return n;
    }
    // The largest minimum width among the tiles; 0 when there are none.
    int tileMinWidth() const {
        int most = 0;
        for (auto* c = get_first_child(); c; c = c->get_next_sibling()) {
            int min = 0, nat = 0, a = -1, b = -1;
            c->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, a, b);
            most = std::max(most, min);
        }
        return most;
    }
    // The largest minimum height among the tiles at the given width.
    int tileMinHeight(int width) const {
        int most = 0;
        for (auto* c = get_first_child(); c; c = c->get_next_sibling()) {
            int min = 0, nat = 0, a = -1, b = -1;
            c->measure(Gtk::Orientation::VERTICAL, width, min, nat, a, b);
            most = std::max(most, min);
        }
        return most;
    }
    int cellSize(int width, int cols) const {
        // The width minus the gaps, shared equally among the columns: 640 across 4 columns gives
        // (640 − 30) / 4 = 152. The result is then raised to the widest tile's minimum, so the row
        // can be wider than width.
        int cell = (width - (cols - 1) * gap) / std::max(cols, 1);
        return std::max(cell, tileMinWidth());
    }
    sigc::connection relayout_;
    int laidOutColumns_ = 0;
    mutable int measuredColumns_ = 0;
    sigc::connection destroyConn_;
    bool cleared_ = false;
};

// A 100-pixel warning icon, tinted only when the palette has an "fg" colour.
Gtk::Image* warningSign() {
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name("dialog-warning-symbolic");
    img->set_pixel_size(100);
    img->set_name("iconWarning");
    if (auto fg = ui::paletteColor("fg")) img->add_css_class(ui::DynCss::klass("color:" + ui::cssColor(*fg) + ";"));
    return img;
}

Gtk::Widget* spacer() {
    auto* s = Gtk::make_managed<Gtk::Box>();
    s->set_vexpand(true);
    return s;
}

} // namespace

// The hooks are built before the state, because start may begin reading at once. shown redraws the
// page from the new data and fades it in.
IconPicker::IconPicker(std::function<void()> r) : Gtk::Box(Gtk::Orientation::VERTICAL), refresh_(std::move(r)) {
    set_name("iconPicker");
    set_hexpand(true);
    set_vexpand(true);
    IconPickerState::Hooks hooks;
    hooks.refresh = deferredRefresh();
    hooks.shown = [this] {
        rebuild();
        fadeTo(1);
    };
    state_ = std::make_unique<IconPickerState>(SystemInfo::homeDir, std::move(hooks));
    // Transparent until the icon data has been read, when it is read now.
    state_->start();
    // 0 while the icon data is still being read, 1 when it was already known.
    set_opacity(state_->pageOpacity);
    rebuild();
}

IconPicker::~IconPicker() = default;

// Animates from the current opacity, so a fade that starts mid-way continues without a jump; the
// value is interpolated linearly in t.
void IconPicker::fadeTo(double opacity) {
    double from = get_opacity();
    fade_.start(ThemeDt::d, [this, from, opacity](double t) { set_opacity(from + (opacity - from) * t); });
}

int IconPicker::columns() const {
    int ww = ui::windowWidth(*this);
    return IconPickerLogic::columns(ww, WindowWidth::isWide(ww));
}

// The tiles and the scroller of the last build are set aside before the children are removed, so
// buildGrid can reuse them instead of making new ones.
void IconPicker::rebuild() {
    grid_ = nullptr;
    tiles_.takeAll();
    keptScroll_ = ui::takeOut(scroll_);
    scroll_ = nullptr;
    while (auto* c = get_first_child()) remove(*c);
    // The view depends on the process-wide icon data: a missing folder takes precedence over an
    // empty list.
    switch (IconPickerLogic::view(ThemeDt::iconFolderFound, ThemeManager::iconPathList)) {
    case IconPickerLogic::View::NoIconFolder: append(*buildMessage(true)); break;
    case IconPickerLogic::View::NoIcons: append(*buildMessage(false)); break;
    case IconPickerLogic::View::Grid: append(*buildGrid()); break;
    }
    // The kept tiles are in the window again: their marks and colours move.
    for (auto& [folder, tile] : tiles_.shown())
        if (tiles_.wasKept(folder)) tile->restyle();
    tiles_.end();
    // Releases the page's hold on the old scroller, whether or not buildGrid put it back into the
    // page.
    if (keptScroll_) keptScroll_->unreference();
    keptScroll_ = nullptr;
}

Gtk::Widget* IconPicker::buildMessage(bool noFolder) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->set_name(noFolder ? "noIconFolder" : "noIcons");
    // The message box has a fixed minimum size and is centred in the page.
    box->set_size_request(200, 220);
    box->set_halign(Gtk::Align::CENTER);
    box->set_valign(Gtk::Align::CENTER);
    box->set_hexpand(true);
    box->set_vexpand(true);

    const std::string& home = SystemInfo::homeDir;
    TextOptions t;
    t.size = 10;
    t.center = true;
    auto* text = WidsManager::getText(
        noFolder ? IconPickerLogic::noIconFolderText(home) : IconPickerLogic::noIconsText(home), t);
    text->set_name("iconMessage");
    text->set_justify(Gtk::Justification::CENTER);
    text->set_wrap(true);

    ButtonOptions b;
    b.text = noFolder ? "Create icon folder" : "Refresh";
    // Both actions read the icon data again; when the reading ends, the shown hook rebuilds this
    // page.
    b.onTap = noFolder ? std::function<void()>([this] { state_->createIconFolder(); })
                       : std::function<void()>([this] { state_->reread(); });
    auto* button = Gtk::make_managed<GetButtons>(b);
    button->set_name(noFolder ? "createIconFolder" : "refreshIcons");
    ui::setAccessibleLabel(*button, b.text);
    button->set_halign(Gtk::Align::CENTER);
    button->set_margin_top(10);

    auto* sign = warningSign();
    // The no-icons layout below simply stacks its items and separates them with margins.
    if (noFolder) {
        // Items spread evenly over the box.
        box->append(*spacer());
        box->append(*sign);
        box->append(*spacer());
        box->append(*text);
        box->append(*spacer());
        box->append(*button);
        box->append(*spacer());
    } else {
        text->set_margin_top(5);
        box->append(*sign);
        box->append(*text);
        box->append(*button);
    }
    return box;
}

Gtk::Widget* IconPicker::buildGrid() {
    // The page is a header row (the title and the undo button) above the scroller that holds the
    // grid.
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    page->set_name("iconPage");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    TextOptions h;
    h.fontWeight = ThemeDt::boldText;
    h.size = 20;
    auto* title = WidsManager::getText("Icons", h);
    title->set_name("iconsHeader");
    title->set_hexpand(true);
    title->set_xalign(0);
    header->append(*title);
    auto* undo = Gtk::make_managed<Gtk::Button>();
    undo->set_name("iconUndo");
    undo->set_icon_name("edit-undo-symbolic");
    undo->set_has_frame(false);
    undo->set_tooltip_text("Undo");
    ui::setAccessibleLabel(*undo, "Undo");
    if (auto fg = ui::paletteColor("fg")) undo->add_css_class(ui::DynCss::klass("color:" + ui::cssColor(*fg) + ";"));
    // Undo applies the theme held in IconPickerLogic::undoIconTheme, then asks for the deferred
    // main-window refresh.
    undo->signal_clicked().connect([this] { state_->undo(); });
    header->append(*undo);
    page->append(*header);

    auto* grid = Gtk::make_managed<IconGrid>();
    // One tile per folder, in the order of iconPathList. A tile kept from the last build for the
    // same folder is reused; otherwise a new one is made and given the refresh hook.
    for (const std::string& folder : ThemeManager::iconPathList) {
        GetIcons* tile = tiles_.take(folder);
        if (!tile) tile = tiles_.add(folder, Gtk::make_managed<GetIcons>(folder, state_->refresh()));
        grid->add(*tile);
    }
    grid_ = grid;
    // The scroller of the last build, so the tiles keep their scroll
    // position.
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(keptScroll_);
    // On the first build, or when no scroller was kept, a new scroller is made.
    if (!scroll) {
        scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_name("iconScroll");
        scroll->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
        scroll->set_vexpand(true);
    }
    // Putting the new grid in the scroller replaces the grid of the last build.
    scroll->set_child(*grid);
    page->append(*scroll);
    scroll_ = scroll;
    return page;
}

std::function<void()> IconPicker::deferredRefresh() {
    // The window's rebuild may discard this page and its tiles.
    return [this] {
        // With no refresh callback, nothing is scheduled.
        if (!refresh_) return;
        // The idle callback captures a copy of refresh_, not this, so running it does not reach
        // into the page, which the refresh may discard.
        ui::idleWhileAlive(*this, [r = refresh_] {
            auto refresh = r; // outlives the call when the refresh ends this page
            refresh();
        });
    };
}

} // namespace torvia
