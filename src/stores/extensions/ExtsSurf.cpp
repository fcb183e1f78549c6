// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtsSurf.hpp"

#include "stores/extensions/ExtensionInfoPage.hpp"
#include "stores/extensions/StorePieces.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include "core/WebServices.hpp"

#include <gtkmm/image.h>

#include <algorithm>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

namespace torvia {

namespace {

// A pill's outline: a thin ring in "fg" at alpha, fully rounded, around child.
Gtk::Widget* ringed(Gtk::Widget* child, double alpha) {
    ui::BoxStyle s;
    // The palette's "fg" at the given alpha; the literal is used when the palette has no "fg".
    s.border = ui::withOpacity(ui::paletteColor("fg").value_or(0xFFFFFFFF), alpha);
    s.borderWidth = 1;
    s.radius = 100;
    auto* ring = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    ring->setChild(child);
    ring->set_name("pillRing");
    ring->set_hexpand(true);
    ring->set_vexpand(true);
    return ring;
}

// A 17-pixel icon in the palette's foreground colour, set through a generated CSS class, inside a
// faint ring on a 50×40 button. The name serves as tooltip, widget name and accessible label.
Gtk::Widget* circleButton(const char* icon, const char* name, std::function<void()> tap) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon);
    image->set_pixel_size(17);
    image->set_halign(Gtk::Align::CENTER);
    image->set_valign(Gtk::Align::CENTER);
    image->add_css_class(
        ui::DynCss::klass("color: " + ui::cssColor(ui::paletteColor("fg").value_or(0xFFFFFFFF)) + ";"));
    auto* b = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = std::move(tap), .child = ringed(image, 0.1), .rounded = true});
    b->set_size_request(50, 40);
    b->set_tooltip_text(name);
    b->set_name(name);
    ui::setAccessibleLabel(*b, name);
    return b;
}

} // namespace

ExtsSurf::ExtsSurf(ExtsSurfState::Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::make_unique<ExtsSurfState>(std::move(options))) {
    set_name("extensionStore");
    set_hexpand(true);
    set_vexpand(true);
    // The callback is set before start() below, so every change the state reports rebuilds this
    // page.
    state_->onChange = [this] { rebuild(); };
    // The layout follows the page's width; the first one may have been made
    // before the page was in a window.
    watch_ = Gtk::make_managed<ui::WidthWatch>([this](int width) {
        // Only a width different from the last one given triggers a rebuild.
        if (width == givenWidth_) return;
        givenWidth_ = width;
        rebuild();
    });
    watch_->set_vexpand(true);
    // The watch is appended first; rebuild prepends the bar, so the bar sits above the body.
    append(*watch_);
    // The results area is as high as the window allows.
    ui::followWindowSize(*this, [this] {
        // The results area's height comes from the window, so a window height different from the
        // one last built for triggers a rebuild.
        if (ui::windowHeight(*this) != builtHeight_) rebuild();
    });
    rebuild();
    state_->start();
}

// With the callback cleared, the state, destroyed after this body runs, can no longer call rebuild
// on this page.
ExtsSurf::~ExtsSurf() { state_->onChange = nullptr; }

std::unique_ptr<ExtsSurf> ExtsSurf::production() {
    return std::make_unique<ExtsSurf>(ExtsSurfState::Options{
        .website = ExtensionsWebsite::production(), .userThemesPicture = WebServices::production().userThemesPicture});
}

void ExtsSurf::open(const std::string& uuid, const ExtsSurfState::Json& entry) {
    // Nothing opens when no AppFrame exists.
    if (auto* frame = AppFrame::get()) frame->push(ExtensionInfoPage::forStore(uuid, entry));
}

void ExtsSurf::rebuild() {
    // Until the page has its width it shows only its bar: a layout made for
    // a guessed width would ask the window for that width.
    builtWidth_ = givenWidth_;
    builtHeight_ = ui::windowHeight(*this);
    // Each rebuild replaces the bar, so the search box and buttons reflect the state's current
    // view.
    if (bar_) remove(*bar_);
    bar_ = appBar();
    prepend(*bar_);
    watch_->setChild(body());
}

Gtk::Widget* ExtsSurf::appBar() {
    // This relies on gtkAppBar returning an AnimatedBox whose child is a Box.
    auto* bar = static_cast<ui::AnimatedBox*>(WidsManager::gtkAppBar(*this));
    auto* row = static_cast<Gtk::Box*>(bar->child());
    row->set_spacing(8);
    const int width = builtWidth_;
    ExtsSurfState* st = state_.get();
    // The search box is a third-and-a-bit of the width: at 700 it is 200 wide. Submitting stores
    // the text in tx, so the next rebuilt bar starts with it.
    auto* search = Gtk::make_managed<GetTextBox>(TextBoxOptions{.onDone =
                                                                    [st](const std::string& text) {
                                                                        st->tx = text;
                                                                        st->submit(text);
                                                                    },
                                                                .width = std::max(width, 0) / 3.5,
                                                                .height = 40,
                                                                .hint = "Search extensions",
                                                                .kind = "src",
                                                                .initialText = st->tx});
    search->set_name("extensionSearch");
    search->set_valign(Gtk::Align::CENTER);
    row->append(*search);
    // The home view offers the suggested terms; any other view offers the history, refresh and
    // home buttons.
    if (st->homeView()) {
        // The terms give way to a narrow window rather than widen it.
        auto* terms = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* room = Gtk::make_managed<Gtk::ScrolledWindow>();
        // EXTERNAL scrolls without a scroll bar and without the row asking for the width of all
        // its pills.
        room->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
        room->set_hexpand(true);
        room->set_child(*terms);
        row->append(*room);
        for (const std::string& term : st->suggestions) {
            auto* label = WidsManager::getText("  " + term + "  ", {.size = 11});
            label->set_valign(Gtk::Align::CENTER);
            // A term stays on one line: the row scrolls instead.
            label->set_wrap(false);
            auto* pill = Gtk::make_managed<GetButtons>(ButtonOptions{
                .onTap = [st, term] { st->quickSearch(term); }, .child = ringed(label, 0.2), .rounded = true});
            pill->set_name("quickSearch");
            ui::setAccessibleLabel(*pill, term);
            pill->set_size_request(-1, 40);
            pill->set_valign(Gtk::Align::CENTER);
            terms->append(*pill);
        }
    } else {
        row->append(*circleButton("go-previous-symbolic", "Back in history", [st] { st->back(); }));
        row->append(*circleButton("go-next-symbolic", "Forward in history", [st] { st->forward(); }));
        // The refresh task is spawned, so the click does not wait for it.
        row->append(*circleButton("view-refresh-symbolic", "Refresh", [st] { spawn(st->refresh(), "Refresh"); }));
        row->append(*circleButton("go-home-symbolic", "Home", [st] { st->home(); }));
    }
    return bar;
}

Gtk::Widget* ExtsSurf::body() {
    const auto& s = *state_;
    if (builtWidth_ <= 0) return Gtk::make_managed<Gtk::Box>();
    if (s.loading) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("storeLoading");
        spinner->set_size_request(48, 48);
        spinner->set_halign(Gtk::Align::CENTER);
        spinner->set_valign(Gtk::Align::CENTER);
        spinner->set_vexpand(true);
        spinner->start();
        return spinner;
    }
    // The page's width less its margins and the scroll bar's room.
    const int width = builtWidth_ - 36 - 16;
    const int height = builtHeight_;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->set_margin(18);
    if (s.homeView()) {
        // A home error replaces both the cards and the grid. The results area below still comes,
        // but as a hidden hint in the home view.
        if (!s.homeError.empty()) {
            auto* error = WidsManager::getText("The extensions could not be loaded: " + s.homeError, {.center = true});
            error->set_name("storeError");
            error->set_wrap(true);
            column->append(*error);
        } else {
            column->append(*homeCards(width));
            auto* g = grid(width, height);
            g->set_margin_top(20);
            column->append(*g);
        }
    } else if (noResultsShown()) {
        auto* none = WidsManager::getText("No results found. Try searching something else.", {.center = true});
        none->set_name("noResults");
        none->set_margin_bottom(10);
        column->append(*none);
    }
    column->append(*results(width, height));
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*column);
    return scroll;
}

// True only in a search view with terms given, no search running and the class-wide results map
// empty.
bool ExtsSurf::noResultsShown() const {
    const auto& s = *state_;
    return !s.homeView() && !s.tx.empty() && !s.searching && ExtsSurfState::results.empty();
}

Gtk::Widget* ExtsSurf::results(int width, int height) {
    if (ExtsSurfState::query.empty()) {
        auto* hint = WidsManager::getText("Search for extensions and results will appear here...", {.opacity = 0.5});
        hint->set_name("searchHint");
        // The no-results line takes its place after a search that found
        // nothing: one of the two shows.
        hint->set_visible(!state_->homeView() && !noResultsShown());
        return hint;
    }
    std::vector<Gtk::Widget*> rows;
    const auto& found = ExtsSurfState::results;
    auto addRow = [&](const std::string& uuid, const ExtsSurfState::Json* entry) {
        const bool has = entry != nullptr;
        auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        auto* name = WidsManager::getText(has ? ExtsSurfState::name(*entry) : "", {.color = "altfg", .size = 15});
        name->set_halign(Gtk::Align::START);
        auto* creator = WidsManager::getText(has ? ExtsSurfState::creator(*entry) : "", {.opacity = 0.5, .size = 11});
        creator->set_halign(Gtk::Align::START);
        col->append(*Gtk::make_managed<FutureWid>(name, has, 200, 15));
        col->append(*Gtk::make_managed<FutureWid>(creator, has, 100, 11));
        // The entry is copied into the tap handler, so the button keeps its data after the results
        // map changes.
        ExtsSurfState::Json copy = has ? *entry : ExtsSurfState::Json();
        auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                  [this, has, uuid, copy] {
                                                                      if (has) open(uuid, copy);
                                                                  },
                                                              .child = col});
        b->set_name("searchResult");
        b->set_size_request(width - 40, -1);
        ui::setAccessibleLabel(*b, has ? ExtsSurfState::name(*entry) : "Loading result");
        rows.push_back(b);
    };
    // While no results exist, ten placeholder rows are shown; their FutureWid gets has false, and
    // a tap on them does nothing.
    if (found.empty())
        for (int i = 0; i < 10; ++i) addRow("", nullptr);
    for (const auto& item : found.items()) addRow(item.key(), &item.value());
    auto* list = WidsManager::gtkColumn(rows, {.width = static_cast<double>(width)});
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_child(*list);
    // Example: a height of 600 gives a 448-high results list, and any height under 252 gives the
    // minimum of 100.
    scroll->set_size_request(width, std::max(100, height - 152));
    ui::BoxStyle st;
    st.fill = ui::paletteColor("altbg");
    st.radius = 10;
    auto* area = Gtk::make_managed<ui::AnimatedBox>(st, 0u);
    // Clipping keeps the scrolled rows inside the rounded corners.
    area->setClipChild(true);
    area->setChild(scroll);
    area->set_name("searchResults");
    area->set_halign(Gtk::Align::CENTER);
    return area;
}

} // namespace torvia
