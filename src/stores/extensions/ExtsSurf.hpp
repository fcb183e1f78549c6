// SPDX-License-Identifier: GPL-3.0-or-later
// The extension store: the extensions website's first page for this GNOME
// Shell with User Themes in front (two cards and a grid of tiles), and the
// results of a search with its history. Every extension opens its details
// page.
#pragma once

#include "stores/extensions/ExtsSurfState.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>

#include <memory>

namespace torvia::ui {
class WidthWatch;
}

namespace torvia {

class ExtsSurf : public Gtk::Box {
public:
    explicit ExtsSurf(ExtsSurfState::Options options);
    ~ExtsSurf() override;
    // The store of this build.
    static std::unique_ptr<ExtsSurf> production();

    ExtsSurfState& state() { return *state_; }
    void rebuild();
    // The details page of an extension of the website.
    void open(const std::string& uuid, const ExtsSurfState::Json& entry);

private:
    Gtk::Widget* appBar();
    Gtk::Widget* body();
    Gtk::Widget* homeCards(int width);
    Gtk::Widget* card(const ExtsSurfState::Json& entry, int width, int height, bool large);
    Gtk::Widget* grid(int width, int height);
    Gtk::Widget* tile(const ExtsSurfState::Json& entry, int width);
    Gtk::Widget* results(int width, int height);
    Gtk::Widget* picture(const ExtsSurfState::Json& entry, double opacity, double blur);

    std::unique_ptr<ExtsSurfState> state_;
    // Holds the body for the life of the page and tells when the page's
    // width changes; the body is laid out for builtWidth_.
    ui::WidthWatch* watch_ = nullptr;
    int builtWidth_ = -1;
    // The window's height the results area was sized for.
    int builtHeight_ = -1;
    // The width the watch last gave (0 before the page is in a window).
    int givenWidth_ = 0;
    // Whether the search view shows "No results found..." (then without
    // the idle hint).
    bool noResultsShown() const;
    Gtk::Widget* bar_ = nullptr;
};

} // namespace torvia
