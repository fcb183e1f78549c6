// SPDX-License-Identifier: GPL-3.0-or-later
// The extension store's home view: the two cards and the grid of tiles.
#include "stores/extensions/ExtsSurf.hpp"

#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Layout.hpp"
#include "ui/Palette.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/flowbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <glib.h>

#include <cmath>

namespace torvia {

namespace {

using Json = ExtsSurfState::Json;

// Resource path WebPicture falls back to when the fixed User Themes picture fails to load; it is
// set only when cardPicture reports userThemesFallback.
const char* const kUserThemesAsset = "/io/github/torvia/Torvia/assets/userthemes.png";

// g_utf8_strup upper-cases the whole UTF-8 string, non-ASCII letters included, into a new buffer,
// which is copied into the result and then freed.
std::string upper(const std::string& s) {
    gchar* u = g_utf8_strup(s.c_str(), -1);
    std::string out(u);
    g_free(u);
    return out;
}

// The palette's bg rising from the bottom over a picture, with the card's
// thin border.
Gtk::Widget* shade(double bottom, double middle, double middleAt, double radius) {
    // Without palette entries the shade falls back to opaque black and white. The gradient runs
    // from bg at the bottom opacity at 0%, through the middle opacity at middleAt, to transparent
    // at the top. For example, the card's shade(0.95, 0.6, 0.4, 15) gives 95% bg at the bottom and
    // 60% at 40% of the height.
    const Color bg = ui::paletteColor("bg").value_or(0xFF000000);
    const Color fg = ui::paletteColor("fg").value_or(0xFFFFFFFF);
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_hexpand(true);
    box->set_vexpand(true);
    box->add_css_class(ui::DynCss::klass(
        "background-image: linear-gradient(to top, " + ui::cssColor(ui::withOpacity(bg, bottom)) + " 0%, " +
        ui::cssColor(ui::withOpacity(bg, middle)) + " " + ui::cssNumber(middleAt * 100, 0) + "%, " +
        ui::cssColor(ui::withOpacity(bg, 0)) + " 100%); border: 1px solid " + ui::cssColor(ui::withOpacity(fg, 0.2)) +
        "; border-radius: " + ui::cssNumber(radius, 0) + "px;"));
    // Not a tap target, so taps on the shade reach the button that wraps the card or tile.
    box->set_can_target(false);
    return box;
}

} // namespace

// Returns nullptr when cardPicture has no address, so callers test the result before adding it.
// The radius of 15 matches the shade's border radius.
Gtk::Widget* ExtsSurf::picture(const Json& entry, double opacity, double blur) {
    const ExtsSurfState::Picture p = state_->cardPicture(entry);
    if (p.url.empty()) return nullptr;
    WebPictureOptions o{.fit = PictureFit::Cover, .radius = 15, .opacity = opacity, .blur = blur};
    if (p.userThemesFallback) o.fallback = kUserThemesAsset;
    auto* pic = Gtk::make_managed<WebPicture>(p.url, o);
    pic->set_hexpand(true);
    pic->set_vexpand(true);
    pic->set_can_target(false);
    return pic;
}

// The overlay stacks its layers in order: an empty base box that carries the size, a blurred copy
// of the picture under a sharp one, the shade, the bottom-left text column, and the badge for User
// Themes. Every layer refuses taps, so only the GetButtons wrapper takes them.
Gtk::Widget* ExtsSurf::card(const Json& entry, int width, int height, bool large) {
    const bool userThemes = ExtsSurfState::isUserThemes(entry);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_size_request(width, height);
    auto* base = Gtk::make_managed<Gtk::Box>();
    overlay->set_child(*base);
    if (auto* blurred = picture(entry, 1, 20)) overlay->add_overlay(*blurred);
    if (auto* sharp = picture(entry, 1, 0)) overlay->add_overlay(*sharp);
    overlay->add_overlay(*shade(0.95, 0.6, 0.4, 15));

    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    text->set_valign(Gtk::Align::END);
    text->set_halign(Gtk::Align::START);
    text->set_margin(18);
    auto* creator =
        WidsManager::getText(upper(ExtsSurfState::creator(entry)), {.fontWeight = 400, .opacity = 0.7, .size = 10});
    creator->set_halign(Gtk::Align::START);
    text->append(*creator);
    auto* title = WidsManager::getText(ExtsSurfState::cardTitle(entry),
                                       {.fontWeight = 400, .height = 1.15, .maxLines = 2, .size = 20});
    title->set_halign(Gtk::Align::START);
    title->set_xalign(0);
    title->set_wrap(true);
    // The title wraps within width / 1.6, so a 500 px card gives 312 px, with at most two lines.
    title->set_size_request(static_cast<int>(width / 1.6), -1);
    title->set_margin_top(3);
    text->append(*title);
    auto* sub =
        WidsManager::getText(ExtsSurfState::cardSubtitle(entry), {.fontWeight = 400, .opacity = 0.7, .size = 10});
    sub->set_halign(Gtk::Align::START);
    sub->set_margin_top(8);
    text->append(*sub);
    text->set_can_target(false);
    overlay->add_overlay(*text);

    if (userThemes) {
        ui::BoxStyle b;
        b.fill = ui::paletteColor("altbg");
        b.radius = 4;
        b.padX = b.padY = 5;
        auto* badge = Gtk::make_managed<ui::AnimatedBox>(b, 0u);
        badge->setChild(WidsManager::getText(" RECOMMENDED! ", {.size = 10}));
        badge->set_name("recommended");
        badge->set_halign(Gtk::Align::START);
        badge->set_valign(Gtk::Align::START);
        badge->set_margin(18);
        badge->set_can_target(false);
        overlay->add_overlay(*badge);
    }
    // value() gives an empty uuid when the entry has none. The lambda captures its own copy of
    // entry, so a tap still opens the right entry after a reload has replaced the home list.
    const std::string uuid = entry.value("uuid", "");
    auto* button = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this, uuid, copy = entry] { open(uuid, copy); }, .child = overlay});
    button->set_name(large ? "largeCard" : "smallCard");
    ui::setAccessibleLabel(*button, ExtsSurfState::name(entry));
    return button;
}

// The first two entries of the home list become the cards, and grid starts at index 2. With c =
// width / 2.5, a width of 1000 gives c = 400 and h = 333, so the large card is 1000 - 400 - 54 =
// 546 wide and the small one 400. A width of 500 gives c = 200, which is narrow, so both cards are
// 468 by 200 and stack.
Gtk::Widget* ExtsSurf::homeCards(int width) {
    const auto& list = state_->extensions;
    auto* flow = ui::tapFlow(18, 10);
    flow->set_name("storeCards");
    const double c = width / 2.5;
    const bool narrow = c < 220;
    const int h = narrow ? 200 : static_cast<int>(c / 1.2);
    // A card's button takes some pixels around it: a full-width card leaves
    // them room.
    const int full = width - 32;
    if (list.size() >= 1) flow->append(*card(list[0], narrow ? full : static_cast<int>(width - c - 54), h, true));
    if (list.size() >= 2) flow->append(*card(list[1], narrow ? full : static_cast<int>(c), h, false));
    return flow;
}

// A tile is width / 3 tall. A fixed User Themes picture is shown fully opaque with blur 40; a
// website picture is faded to 0.2 and left sharp.
Gtk::Widget* ExtsSurf::tile(const Json& entry, int width) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_size_request(width, width / 3);
    overlay->set_child(*Gtk::make_managed<Gtk::Box>());
    const bool fixed = state_->cardPicture(entry).userThemesFallback;
    if (auto* pic = picture(entry, fixed ? 1 : 0.2, fixed ? 40 : 0)) overlay->add_overlay(*pic);
    // 242/255 and 153/255 are about 0.95 and 0.6, the same shade the cards use.
    overlay->add_overlay(*shade(242.0 / 255, 153.0 / 255, 0.4, 15));
    auto* creator = WidsManager::getText(upper(ExtsSurfState::creator(entry)), {.opacity = 0.7, .size = 10});
    creator->set_halign(Gtk::Align::START);
    creator->set_valign(Gtk::Align::START);
    creator->set_margin(14);
    creator->set_can_target(false);
    overlay->add_overlay(*creator);
    auto* title = WidsManager::getText(ExtsSurfState::cardTitle(entry),
                                       {.height = 1.0, .maxLines = 1, .opacity = 0.9, .size = 16});
    title->set_halign(Gtk::Align::START);
    title->set_valign(Gtk::Align::END);
    title->set_margin(14);
    title->set_size_request(160, -1);
    title->set_ellipsize(Pango::EllipsizeMode::END);
    title->set_xalign(0);
    title->set_can_target(false);
    overlay->add_overlay(*title);
    const std::string uuid = entry.value("uuid", "");
    auto* button = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this, uuid, copy = entry] { open(uuid, copy); }, .child = overlay});
    button->set_name("storeTile");
    ui::setAccessibleLabel(*button, ExtsSurfState::name(entry));
    return button;
}

// There is one column per started 300 px, and at least one. For a width of 1000 that is ceil(3.33)
// = 4 columns, and each tile is (1000 - 24) / 4 - 8 = 236 wide, using integer division. The grid
// scrolls only vertically and asks for half the given height.
Gtk::Widget* ExtsSurf::grid(int width, int height) {
    const auto& list = state_->extensions;
    const int columns = std::max(1, static_cast<int>(std::ceil(width / 300.0)));
    const int tileWidth = (width - (columns - 1) * 8) / columns - 8;
    auto* flow = ui::tileRows(columns);
    // A tile takes a little more than its width (its button's padding): the
    // rows may wrap rather than ask for more than the page's width, which
    // would widen the window and lay the page out again, wider each time.
    flow->set_min_children_per_line(1);
    for (size_t i = 2; i < list.size(); ++i) flow->append(*tile(list[i], tileWidth));
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_child(*flow);
    scroll->set_size_request(width, height / 2);
    scroll->set_name("storeGrid");
    return scroll;
}

} // namespace torvia
