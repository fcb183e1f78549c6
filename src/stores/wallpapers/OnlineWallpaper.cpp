// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/OnlineWallpaper.hpp"

#include "core/JsonNumber.hpp"
#include "core/JsonText.hpp"
#include "platform/Failure.hpp"
#include "platform/UrlLauncher.hpp"
#include "stores/wallpapers/PexelsKey.hpp"
#include "stores/wallpapers/Viewonlinewall.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/Layout.hpp"
#include "ui/Palette.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include "core/WebServices.hpp"
#include "ui/WidgetTimers.hpp"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

namespace torvia {

namespace {

using Json = OnlineWallpaperState::Json;

// Gives the photo's integer member as text, or "?" when the photo is not an object, the key is
// absent or the value is not an integer: a photo with width 6000 and no height shows "6000 * ?".
std::string numberOf(const Json& photo, const char* key) {
    if (!photo.is_object() || !photo.contains(key)) return "?";
    const auto n = JsonNumber::integer<long long>(photo[key]);
    return n ? std::to_string(*n) : "?";
}

// Reads the URL of one size from the photo's src object; if any level is missing, the result is an
// empty text.
std::string picture(const Json& photo, const char* size) {
    if (!photo.is_object() || !photo.contains("src") || !photo["src"].is_object()) return {};
    return JsonText::member(photo["src"], size);
}

// Builds a pager button with an icon tinted in the palette's fg colour; name serves as tooltip,
// widget name and accessible label.
Gtk::Widget* chevron(const char* icon, const char* name, std::function<void()> tap) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon);
    image->add_css_class(
        ui::DynCss::klass("color: " + ui::cssColor(ui::paletteColor("fg").value_or(0xFFFFFFFF)) + ";"));
    auto* b = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = std::move(tap), .child = image, .lighten = true, .lightenFactor = 1.4, .opacity = 0.2});
    b->set_tooltip_text(name);
    b->set_name(name);
    ui::setAccessibleLabel(*b, name);
    return b;
}

} // namespace

// The key is stored first; if that throws, the message is shown only on a live page and the dialog
// stays open for another try.
Task<void> OnlineWallpaper::saveKey(std::string key, std::shared_ptr<MessageDialog*> dialog) {
    auto alive = life_.guard();
    try {
        co_await PexelsKey::save(key);
    } catch (const std::exception& e) {
        if (alive) WidsManager::showMessage(*this, e.what(), "Error");
        co_return;
    }
    // Dismissed even when the page has gone, as long as the dialog is still shown; its hide
    // handler empties the shared pointer.
    if (*dialog) (*dialog)->dismiss();
    if (!alive) co_return;
    auto& s = *state_;
    // With a search on screen, the same query and page are fetched again using the new key; with
    // none, nothing is fetched.
    if (!s.query.empty()) co_await s.fetch(s.query, s.currentPage);
}

OnlineWallpaper::Addresses OnlineWallpaper::Addresses::production() {
    return {WebServices::production().pexelsHomeUrl, WebServices::production().pexelsKeyUrl};
}

OnlineWallpaper::OnlineWallpaper(OnlineWallpaperState::Options options, Addresses addresses)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::make_unique<OnlineWallpaperState>(std::move(options))),
      addresses_(std::move(addresses)) {
    set_name("onlineWallpapers");
    set_hexpand(true);
    set_vexpand(true);
    // onChange is assigned only after fLaunch, so whatever fLaunch loads is drawn by the explicit
    // rebuild below.
    state_->fLaunch();
    state_->onChange = [this] { rebuild(); };
    rebuild();
    // The tiles are laid out for the window's width once the page is in it
    // and again on each change of its size.
    ui::followWindowSize(*this, [this] {
        // Only a width different from the one the tiles were laid out for lays them out again; a
        // height change alone does nothing.
        if (ui::windowWidth(*this) != gridWidth_) fillGrid();
    });
}

OnlineWallpaper::~OnlineWallpaper() {
    // The revoke stops saveKey's steps after its awaits; clearing onChange keeps the state,
    // destroyed after this body, from calling rebuild on this page.
    life_.revoke();
    state_->onChange = nullptr;
}

std::unique_ptr<OnlineWallpaper> OnlineWallpaper::production() {
    return std::make_unique<OnlineWallpaper>(
        OnlineWallpaperState::Options{.client = PexelsClient::production(), .apiKey = &PexelsKey::load},
        Addresses::production());
}

// Every child is removed and made again from the state on each change, which is why hover flags
// and the submitted query are kept there.
void OnlineWallpaper::rebuild() {
    while (auto* c = get_first_child()) remove(*c);
    append(*WidsManager::gtkAppBar(*this));
    append(*header());
    const auto& s = *state_;
    auto* below = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    below->set_vexpand(true);
    // The gap under the header appears only when an answer is held.
    if (!s.result.empty()) below->set_margin_top(8);
    if (s.loading) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("searching");
        bar->add_css_class(ui::DynCss::klass("min-height: 10px; border-radius: 20px; background-color: " +
                                                 ui::cssColor(ui::paletteColor("fg").value_or(0xFFFFFFFF)) + ";",
                                             " progress"));
        bar->set_pulse_step(0.1);
        // Pulses every 100 ms while the bar exists, giving an indeterminate progress display for
        // as long as loading holds.
        ui::everyWhileAlive(*bar, 100, [bar] {
            bar->pulse();
            return true;
        });
        below->append(*bar);
    }
    // A key hint, for a missing or refused key, comes with a button that opens the key dialog.
    if (!s.keyHint.empty()) {
        auto* hint = WidsManager::getText(s.keyHint, {.center = true});
        hint->set_name("keyHint");
        hint->set_wrap(true);
        hint->set_margin_top(30);
        below->append(*hint);
        auto* add = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap = [this] { askForKey(); }, .text = "Add API key", .lighten = true});
        add->set_halign(Gtk::Align::CENTER);
        add->set_margin_top(10);
        below->append(*add);
    }
    if (s.photos().empty()) {
        // The invitation to search appears only with no photos and no key hint, so it never
        // competes with the key message.
        if (s.keyHint.empty()) {
            auto* empty = WidsManager::getText("Search for anything! Results will show up here.", {.center = true});
            empty->set_name("emptyResults");
            empty->set_margin_top(208);
            below->append(*empty);
        }
    }
    // A fresh slot on each rebuild; fillGrid puts the tiles in it now, and again on width changes
    // without redrawing the rest.
    gridSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    gridSlot_->set_vexpand(true);
    below->append(*gridSlot_);
    append(*below);
    fillGrid();
}

void OnlineWallpaper::fillGrid() {
    if (!gridSlot_) return;
    while (auto* c = gridSlot_->get_first_child()) gridSlot_->remove(*c);
    // Recorded even when it is 0, so the first real width differs from it and the size callback
    // then fills the grid.
    gridWidth_ = ui::windowWidth(*this);
    // A page not yet in the window has no width to lay tiles out for: they
    // come once it has one.
    if (!state_->photos().empty() && gridWidth_ > 0) gridSlot_->append(*grid(gridWidth_));
}

Gtk::Widget* OnlineWallpaper::header() {
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    header->set_name("wallpaperHeader");
    header->add_css_class(
        ui::DynCss::klass("background-image: url(\"resource:///io/github/torvia/Torvia/assets/bg-pexels.png\"); "
                          "background-size: cover;"));
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    inner->set_margin(30);
    header->append(*inner);
    // The callbacks below capture the state pointer: search and pager act on the state, whose
    // change then rebuilds the page.
    OnlineWallpaperState* st = state_.get();
    // initialText puts the submitted query back in the box after each rebuild.
    auto* search =
        Gtk::make_managed<GetTextBox>(TextBoxOptions{.onDone = [st](const std::string& text) { st->submit(text); },
                                                     .height = 50,
                                                     .hint = "Search wallpapers",
                                                     .kind = "src",
                                                     .initialText = st->query});
    search->set_name("wallpaperSearch");
    inner->append(*search);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    // Copied into the lambda so the credit button holds its own address.
    const std::string home = addresses_.home;
    auto* credit = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                   [home] {
                                                                       try {
                                                                           // A launch failure is reported rather than thrown
                                                                           // out of the click handler.
                                                                           UrlLauncher::launch(home);
                                                                       } catch (const std::exception& e) {
                                                                           reportFailure("Opening the web page", e);
                                                                       }
                                                                   },
                                                               .text = "Photos provided by Pexels",
                                                               .textColor = "bg",
                                                               .opacity = 0.15});
    credit->set_name("pexelsCredit");
    row->append(*credit);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    row->append(*spacer);

    auto* keyIcon = Gtk::make_managed<Gtk::Image>();
    keyIcon->set_from_icon_name("dialog-password-symbolic");
    auto* key = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { askForKey(); }, .child = keyIcon, .lighten = true, .lightenFactor = 1.4, .opacity = 0.2});
    key->set_name("pexelsKey");
    key->set_tooltip_text("Pexels API key");
    ui::setAccessibleLabel(*key, "Pexels API key");
    key->set_margin_end(10);
    row->append(*key);

    row->append(*chevron("go-previous-symbolic", "Previous page", [st] { st->previous(); }));
    // The number is the state's current page at this rebuild; next and previous call changed, so
    // it updates at once.
    auto* label = WidsManager::getText("  page: " + std::to_string(st->currentPage) + "   ");
    label->set_name("pageNumber");
    label->set_margin(13);
    auto* frosted = Gtk::make_managed<AnimatedBlurryContainer>(label, 15.0, true);
    frosted->setClipRadius(10);
    frosted->set_margin_start(5);
    frosted->set_margin_end(5);
    row->append(*frosted);
    row->append(*chevron("go-next-symbolic", "Next page", [st] { st->next(); }));
    inner->append(*row);
    return header;
}

// Builds one photo tile: the small picture cut to width by height, an info overlay, and a button
// around them that opens the photo.
Gtk::Widget* OnlineWallpaper::tile(size_t index, int width, int height) {
    const Json& photo = state_->photos()[index];
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_size_request(width, height);
    overlay->set_child(*Gtk::make_managed<WebPicture>(
        picture(photo, "small"),
        WebPictureOptions{.width = width, .height = height, .fit = PictureFit::Cover, .radius = 10}));
    // Shown while the pointer is over the tile.
    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    info->add_css_class(
        ui::DynCss::klass("background-image: linear-gradient(to top, black, transparent); border-radius: 10px;"));
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    text->set_valign(Gtk::Align::END);
    text->set_vexpand(true);
    text->set_margin(10);
    text->append(*WidsManager::getText(numberOf(photo, "width") + " * " + numberOf(photo, "height"), {.size = 10}));
    auto* alt = WidsManager::getText(JsonText::member(photo, "alt"), {.maxLines = 3, .size = 10});
    alt->set_wrap(true);
    alt->set_xalign(0);
    // At least 60 pixels wide: a 70 pixel tile gives 60 rather than 50.
    alt->set_size_request(std::max(60, width - 20), -1);
    // A photo without a description shows (and tells assistive
    // technologies) no empty text.
    alt->set_visible(!JsonText::member(photo, "alt").empty());
    text->append(*alt);
    text->append(*WidsManager::getText(JsonText::member(photo, "photographer")));
    for (auto* c = text->get_first_child(); c; c = c->get_next_sibling()) c->set_halign(Gtk::Align::START);
    info->append(*text);
    // Visibility is restored from the state's hover flag, so a tile under the pointer keeps its
    // info across a rebuild.
    info->set_visible(index < state_->hovered.size() && state_->hovered[index]);
    // The info layer takes no pointer input, so the pointer and clicks pass through it to the tile
    // beneath.
    info->set_can_target(false);
    overlay->add_overlay(*info);

    auto motion = Gtk::EventControllerMotion::create();
    OnlineWallpaperState* st = state_.get();
    motion->signal_enter().connect([st, info, index](double, double) {
        // The index checks guard against a hover list resized by a newer answer.
        if (index < st->hovered.size()) st->hovered[index] = true;
        info->set_visible(true);
    });
    motion->signal_leave().connect([st, info, index] {
        if (index < st->hovered.size()) st->hovered[index] = false;
        info->set_visible(false);
    });
    overlay->add_controller(motion);

    auto* b =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this, index] { openPhoto(index); }, .child = overlay});
    b->set_name("photoTile");
    const std::string alt_ = JsonText::member(photo, "alt");
    // Without a description the label is numbered from 1: the first tile reads "Photo 1".
    ui::setAccessibleLabel(*b, alt_.empty() ? "Photo " + std::to_string(index + 1) : alt_);
    return b;
}

Gtk::Widget* OnlineWallpaper::grid(int pageWidth) {
    const int width = pageWidth - 16;
    // One column per 200 pixels, never fewer than one: a 1000 pixel window gives width 984 and 4
    // columns.
    const int columns = std::max(1, width / 200);
    // Room for the margins, the scroll bar and the buttons' frames, so the
    // tiles never widen the window they are measured from.
    const int tileWidth = std::max(40, (width - 40 - (columns - 1) * 8) / columns - 16);
    // Tiles keep a 1.4 aspect: at 1000 pixels, (984 - 40 - 3 * 8) / 4 - 16 = 214 wide, and 214 /
    // 1.4 truncates to 152 high.
    const int tileHeight = static_cast<int>(tileWidth / 1.4);
    auto* flow = ui::tileRows(columns);
    flow->set_name("photoGrid");
    flow->set_margin(8);
    for (size_t i = 0; i < state_->photos().size(); ++i) flow->append(*tile(i, tileWidth, tileHeight));
    // The tiles never hold the window at the width they were laid out for:
    // a narrower window lays them out again.
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*flow);
    return scroll;
}

void OnlineWallpaper::openPhoto(size_t index) {
    // An index past the photos, as after a newer answer, opens nothing; without an app frame
    // nothing is pushed either.
    if (index >= state_->photos().size()) return;
    if (auto* frame = AppFrame::get()) frame->push(std::make_unique<Viewonlinewall>(state_->photos()[index]));
}

void OnlineWallpaper::askForKey() {
    // The dialog pointer is shared so buttons built before the dialog exists can reach it; it is
    // set after showMessage and emptied on hide.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    auto* entry =
        Gtk::make_managed<GetTextBox>(TextBoxOptions{.width = 320, .height = 50, .hint = "API key", .obscure = true});
    entry->set_name("apiKeyEntry");
    ui::setAccessibleLabel(*entry->entry(), "API key");
    box->append(*entry);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->set_halign(Gtk::Align::END);
    const std::string keys = addresses_.keys;
    row->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [keys] {
                                                                     try {
                                                                         UrlLauncher::launch(keys);
                                                                     } catch (const std::exception& e) {
                                                                         reportFailure("Opening the web page", e);
                                                                     }
                                                                 },
                                                             .text = "Get a key"}));
    row->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [dialog] {
                                                                     // After the dialog has hidden, the pointer is empty
                                                                     // and the tap does nothing.
                                                                     if (*dialog) (*dialog)->dismiss();
                                                                 },
                                                             .text = "Cancel"}));
    row->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [this, dialog, entry] {
                                                                     // Save acts only while the dialog is shown; the key
                                                                     // saved is the entry's text at the moment of the
                                                                     // tap.
                                                                     if (*dialog)
                                                                         spawn(saveKey(entry->text(), dialog),
                                                                               "Saving the API key");
                                                                 },
                                                             .text = "Save",
                                                             .lighten = true}));
    box->append(*row);
    *dialog = WidsManager::showMessage(*this,
                                       "Searching Pexels needs a free API key of your own. It is kept in your keyring.",
                                       "Info", {.child = box, .height = 380});
    (*dialog)->set_name("apiKeyDialog");
    (*dialog)->signal_hide().connect([dialog] { *dialog = nullptr; });
}

} // namespace torvia
