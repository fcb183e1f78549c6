// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GetIcons.hpp"

#include "ui/Accessible.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WindowSize.hpp"

#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "platform/SvgRaster.hpp"
#include "platform/Worker.hpp"
#include "ui/Buttons.hpp"
#include "ui/FadeIn.hpp"
#include "ui/WidsManager.hpp"

#include <gdkmm/pixbuf.h>
#include <gtkmm/aspectframe.h>
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/picture.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace torvia {

using namespace ui;

namespace {

// There is one row per sample slot, in grid order. Within a row, the names are tried in turn and
// the first one found wins.
const std::vector<std::vector<std::string>>& sampleNames() {
    static const std::vector<std::vector<std::string>> rows = {
        {"org.gnome.files.svg", "org.gnome.Nautilus.svg", "org.gnome.Files.svg"},
        {"gnome-settings.svg"},
        {"org.gnome.weather.svg", "org.gnome.Weather.svg"},
        {"org.gnome.gedit.svg", "org.gnome.Gedit.svg"},
        {"org.gnome.totem.svg", "org.gnome.Totem.svg"},
        {"org.gnome.music.svg", "org.gnome.Music.svg"},
    };
    return rows;
}

} // namespace

// Runs on a worker. For each slot, each name is tried in every place before the next name is
// tried. If only the second name exists, under /64x64/apps/, the slot gets that file once all five
// places failed for the first name. A slot with no file keeps "NotFound".
GetIcons::Samples GetIcons::lookupSamples(const std::string& path) {
    static const char* places[] = {"/apps/scalable/", "/apps/24/", "/24x24/apps/", "/128x128/apps/", "/64x64/apps/"};
    Samples out;
    const auto& rows = sampleNames();
    for (size_t i = 0; i < rows.size(); ++i) {
        out[i] = "NotFound";
        for (const auto& name : rows[i]) {
            bool found = false;
            for (const char* place : places) {
                std::string file = path + place + name;
                if (FileIO::exists(file)) {
                    out[i] = file;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    return out;
}

// The tile is built at once with empty slots, and again when realized, since its sizes depend on
// the window; the lookup then runs in the background.
GetIcons::GetIcons(std::string path, std::function<void()> refresh)
    : Glib::ObjectBase("TorviaGetIcons"), path_(std::move(path)), refresh_(std::move(refresh)),
      palette_(ThemeDt::themeColors) {
    name_ = FileIO::baseName(path_);
    set_name("iconTile-" + name_);
    redraw();
    // Re-laid out once the window is known, for the window-relative sizes.
    signal_realize().connect([this] { redraw(); });
    spawn(load(), "icon samples");
}

// Pending tasks see their guards fail after this and stop without touching the tile.
GetIcons::~GetIcons() { liveness_.revoke(); }

Task<void> GetIcons::load() {
    auto alive = liveness_.guard();
    // A tile that goes before its turn on the pool comes is skipped.
    Samples found = co_await Worker::runUnless(alive.cancellable(), &GetIcons::lookupSamples, path_);
    if (!alive) co_return;
    samples_ = found;
    int missing = 0;
    for (const auto& s : found) missing += s == "NotFound";
    // Three or more missing slots mark the pack corrupt: with 3 of 6 not found, the tile shows a
    // warning in place of the grid.
    corrupt_ = missing >= 3;
    // ready_ lets redraw start the rasterising, which needs the found paths.
    ready_ = true;
    redraw();
}

// Runs on a worker. A failure is kept as the slot's message rather than thrown, so one bad file
// leaves the others drawn; missing slots get neither an image nor a message.
GetIcons::Drawn GetIcons::renderSamples(Samples samples, int width) {
    Drawn out;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].empty() || samples[i] == "NotFound") continue;
        try {
            out.images[i] = SvgRaster::render(samples[i], width);
        } catch (const std::exception& e) {
            out.failures[i] = e.what();
        }
    }
    return out;
}

void GetIcons::drawSamples(int width) {
    // One rendering runs at a time, and only for a width larger than the last one drawn, so
    // shrinking reuses the existing pictures. A request dropped while drawing is retried by the
    // redraw that ends the drawing.
    if (drawing_ || width <= drawnWidth_) return;
    drawing_ = true;
    spawn(draw(width), "icon samples");
}

Task<void> GetIcons::draw(int width) {
    auto alive = liveness_.guard();
    Drawn drawn = co_await Worker::run(&GetIcons::renderSamples, samples_, width);
    if (!alive) co_return;
    for (size_t i = 0; i < drawn.images.size(); ++i) {
        if (!drawn.failures[i].empty()) {
            // A failure is logged only the first time for its slot; the slot stays undrawable and
            // shows the missing icon from then on.
            if (!undrawable_[i]) std::cout << "Not drawing the icon sample: " << drawn.failures[i] << std::endl;
            undrawable_[i] = true;
            pictures_[i].reset();
        } else if (!drawn.images[i].empty()) {
            // An empty image with no failure leaves the slot's previous picture in place.
            pictures_[i] = Gdk::Texture::create_for_pixbuf(Glib::wrap(drawn.images[i].pixbuf(), true));
        }
    }
    // The width is recorded only after the pictures are in; the redraw below may ask again if the
    // cells grew meanwhile.
    drawnWidth_ = width;
    drawing_ = false;
    redraw();
}

void GetIcons::redraw() {
    PaletteScope scope(palette_);
    const int ww = ui::windowWidth(*this), wh = ui::windowHeight(*this);
    // Sizes follow the window: a 1000 by 600 window gives error icons of 32 pixels and cells of
    // 100, and below 160 wide the cell stays at 16.
    errorIconSize_ = (ww + wh) / 50.0;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    column->set_valign(Gtk::Align::FILL);
    if (corrupt_) {
        auto* warn = WidsManager::getText("Icon-pack may be corrupt.", {.size = 15});
        warn->set_name("iconTileCorrupt");
        warn->set_vexpand(true);
        column->append(*warn);
    } else {
        auto* grid = Gtk::make_managed<Gtk::Grid>();
        grid->set_name("iconTileGrid");
        grid->set_row_spacing(5);
        grid->set_column_spacing(5);
        int cell = std::max(16, ww / 10);
        // Six cells, three to a row: slot 4 goes to column 1 of row 1.
        for (int i = 0; i < 6; ++i) {
            Gtk::Widget* content = nullptr;
            const std::string& s = samples_[size_t(i)];
            // A sample that cannot be drawn shows as a missing one.
            if (s == "NotFound" || undrawable_[size_t(i)]) {
                auto* img = Gtk::make_managed<Gtk::Image>();
                img->set_from_icon_name("image-missing-symbolic");
                img->set_pixel_size(int(errorIconSize_));
                // The missing icon takes the palette's foreground through a generated class.
                if (auto fg = paletteColor("fg")) img->add_css_class(DynCss::klass("color:" + cssColor(*fg) + ";"));
                // Only a slot's first content fades in. shown_ outlives the rebuilds, so later
                // redraws show the slot at once.
                content = Gtk::make_managed<FadeIn>(img, !shown_[size_t(i)]);
                shown_[size_t(i)] = true;
                // cppcheck-suppress assignmentInCondition ; a reference tested for a picture
            } else if (auto& tex = pictures_[size_t(i)]) {
                auto* pic = Gtk::make_managed<Gtk::Picture>(tex);
                pic->set_can_shrink(true);
                content = Gtk::make_managed<FadeIn>(pic, !shown_[size_t(i)]);
                shown_[size_t(i)] = true;
            }
            // Square cells: a sample is drawn a tenth of the window wide, and
            // shrinks with its tile when a narrower grid cell holds it.
            auto* square = Gtk::make_managed<Gtk::AspectFrame>(0.5f, 0.5f, 1.0f, false);
            square->set_name("iconSample" + std::to_string(i));
            square->set_hexpand(true);
            square->set_size_request(16, 16);
            if (content) square->set_child(*content);
            grid->attach(*square, i % 3, i / 3);
        }
        column->append(*grid);
        // The pictures at the size shown, drawn on a worker; again when the
        // cells grew since.
        if (ready_ && ww > 0) drawSamples(std::min(cell, SvgRaster::maxWidth));
    }
    column->append(*WidsManager::getText(name_, {.size = 10}));
    // The applied mark compares the folder's base name with the name of the applied icon pack.
    const bool applied = name_ == ThemeDt::appliedIcon;
    if (tile_) {
        // The same button: its face moves to the palette and the mark of now.
        tile_->setContent(column);
        tile_->repaint();
        tile_->setMarks(applied, true);
        return;
    }
    // The first redraw makes the button, framed when this pack is applied, and sets it as the
    // holder's child.
    tile_ = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this] { tap(); },
                                                        .child = column,
                                                        .lighten = true,
                                                        .lightenFactor = 2.0,
                                                        .border = applied,
                                                        .hoverInset = true});
    setAccessibleLabel(*tile_, name_);
    setChild(tile_);
}

void GetIcons::restyle() {
    // The palette is re-read from the theme, since the tile keeps its own copy from construction.
    palette_ = ThemeDt::themeColors;
    redraw();
}

void GetIcons::apply() {
    // The name and the callback are copied first, so the calls below read nothing from the tile's
    // members.
    std::string name = name_;
    auto refresh = refresh_;
    ThemeDt::setIcon(name);
    ThemeDt::appliedIcon = name;
    if (refresh) refresh();
}

void GetIcons::tap() {
    // A pack not marked corrupt applies on tap; a corrupt one asks first.
    if (!corrupt_) {
        apply();
        return;
    }
    // The dialog slot is filled only after showMessage returns. Both buttons go through it, and
    // they do nothing to a dialog not yet set.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    auto guard = liveness_.guard();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->set_halign(Gtk::Align::END);
    auto* cancel = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                   [dialog] {
                                                                       if (*dialog) (*dialog)->dismiss();
                                                                   },
                                                               .text = "Cancel",
                                                               .lighten = true});
    cancel->set_name("iconCancel");
    auto* ok = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                               [this, dialog, guard] {
                                                                   if (guard) apply();
                                                                   if (*dialog) (*dialog)->dismiss();
                                                               },
                                                           .text = "Apply",
                                                           .lighten = true});
    ok->set_name("iconApply");
    row->append(*cancel);
    row->append(*ok);
    *dialog = WidsManager::showMessage(*this,
                                       "The icon pack you are trying to apply may be corrupted. Some system icons may "
                                       "not show after applying.",
                                       "Warning", {.child = row, .icon = "dialog-warning-symbolic"});
}

} // namespace torvia
