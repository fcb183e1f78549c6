// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/editor/ColourTileGrid.hpp"

#include "core/Color.hpp"
#include "theming/editor/ChangeColorsLogic.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Buttons.hpp"
#include "ui/WidsManager.hpp"

#include <algorithm>
#include <cmath>

namespace torvia {

namespace {

// The colour itself: a box with corners of radius 5, holding the code when
// codes are shown.
Gtk::Widget* swatch(Color c, bool showCode) {
    ui::BoxStyle s;
    s.fill = c;
    s.radius = 5;
    auto* box = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    box->set_hexpand(true);
    box->set_vexpand(true);
    if (showCode) {
        ContainerOptions o;
        o.child = WidsManager::getText(ChangeColorsLogic::hexCode(c), {.size = 11});
        o.pad = 4;
        o.borderRadius = 6;
        o.colour = "bg";
        auto* code = WidsManager::getContainer(o);
        code->set_halign(Gtk::Align::CENTER);
        code->set_valign(Gtk::Align::CENTER);
        box->setChild(code);
    }
    return box;
}

} // namespace

// Each entry of tiles becomes one GetButtons parented straight to this widget, and buttons_ keeps
// them in the same order, so that layout, setMarks and the index passed to onTap all refer to the
// same position.
ColourTileGrid::ColourTileGrid(const std::vector<Tile>& tiles, bool showCodes, std::function<int()> columns,
                               std::function<void(int)> onTap)
    : Glib::ObjectBase("TorviaColourTileGrid"), showCodes_(showCodes), columns_(std::move(columns)) {
    set_name("colourTiles");
    for (size_t i = 0; i < tiles.size(); ++i) {
        ButtonOptions o;
        const int index = int(i);
        // Each lambda holds its own copy of onTap and of its index, so tapping the fourth tile
        // calls onTap(3).
        o.onTap = [onTap, index] { onTap(index); };
        o.child = swatch(tiles[i].colour, showCodes);
        o.border = tiles[i].border;
        o.lighten = tiles[i].lighten;
        o.hoverInset = tiles[i].hoverInset;
        auto* b = Gtk::make_managed<GetButtons>(o);
        b->set_name("colourTile");
        ui::setAccessibleLabel(*b, ChangeColorsLogic::tileName(tiles[i].colour));
        b->set_parent(*this);
        buttons_.push_back(b);
    }
    // On destroy the buttons are unparented and the list is emptied, so the destructor's loop
    // finds nothing left to unparent.
    signal_destroy().connect([this] {
        for (auto* b : buttons_) b->unparent();
        buttons_.clear();
    });
}

// This covers buttons still held when no destroy signal has run before destruction.
ColourTileGrid::~ColourTileGrid() {
    for (auto* b : buttons_) b->unparent();
}

void ColourTileGrid::setMarks(const std::vector<Tile>& tiles) {
    // The loop stops at the shorter list: extra tiles are ignored, and buttons with no matching
    // tile keep their old marks.
    for (size_t i = 0; i < buttons_.size() && i < tiles.size(); ++i)
        buttons_[i]->setMarks(tiles[i].border, tiles[i].lighten);
}

// A missing callback, or one that returns 0 or less, gives one column, so the divisions in
// measuring and layout never divide by zero.
int ColourTileGrid::columns() const { return std::max(1, columns_ ? columns_() : 1); }

Gtk::SizeRequestMode ColourTileGrid::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void ColourTileGrid::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    if (o == Gtk::Orientation::HORIZONTAL) {
        min = 0;
        // The natural width is 80 per column and the minimum is 0, so the grid can shrink. Tiles
        // then get narrower, and they also get shorter because height follows width.
        nat = columns() * 80;
        return;
    }
    const int cols = columns();
    // forSize is not positive when no width is offered; the natural width stands in. For example,
    // 3 columns give 240, so each tile is 80 wide, and 40 high while codes are shown.
    const double width = forSize > 0 ? forSize : cols * 80.0;
    // The row count rounds up: 7 tiles in 3 columns make 3 rows. With 40-high tiles the height is
    // 120.
    const size_t rows = (buttons_.size() + size_t(cols) - 1) / size_t(cols);
    min = nat = int(std::ceil(rows * tileHeight(width / cols)));
}

void ColourTileGrid::size_allocate_vfunc(int w, int, int) {
    const int cols = columns();
    const double tw = double(w) / cols, th = tileHeight(tw);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int col = int(i % size_t(cols)), row = int(i / size_t(cols));
        // Each edge is rounded from the column or row position itself, so neighbouring tiles share
        // an edge and rounding errors do not add up. A width of 100 in 3 columns gives x = 0, 33,
        // 67 and widths 33, 34, 33.
        const int x = int(std::lround(col * tw)), y = int(std::lround(row * th));
        const int x2 = int(std::lround((col + 1) * tw)), y2 = int(std::lround((row + 1) * th));
        buttons_[i]->size_allocate(Gtk::Allocation(x, y, x2 - x, y2 - y), -1);
    }
}

} // namespace torvia
