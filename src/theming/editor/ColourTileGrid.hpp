// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's tiles: one styled button per colour, laid out in a
// fixed number of columns, each tile twice as wide as high while the codes
// are shown and square otherwise. Marks change in place, so a filter step
// redraws the tiles without building them again.
#pragma once

#include "core/Color.hpp"

#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace torvia {

class GetButtons;

class ColourTileGrid : public Gtk::Widget {
public:
    struct Tile {
        Color colour;
        bool border = false;  // the selection (or group) mark
        bool lighten = false; // a member of the group, filter on
        bool hoverInset = false;
    };
    ColourTileGrid(const std::vector<Tile>& tiles, bool showCodes, std::function<int()> columns,
                   std::function<void(int)> onTap);
    ~ColourTileGrid() override;

    // New marks for the tiles, same count and order.
    void setMarks(const std::vector<Tile>& tiles);
    GetButtons* tile(int index) const { return buttons_.at(size_t(index)); }
    size_t size() const { return buttons_.size(); }
    int columns() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    double tileHeight(double tileWidth) const { return showCodes_ ? tileWidth / 2 : tileWidth; }
    std::vector<GetButtons*> buttons_;
    bool showCodes_;
    std::function<int()> columns_;
};

} // namespace torvia
