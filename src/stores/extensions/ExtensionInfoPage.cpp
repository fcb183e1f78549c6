// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionInfoPage.hpp"

#include "stores/extensions/StorePieces.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <glib.h>

namespace torvia {

namespace {

// Makes an icon-theme image at the given pixel size and colours it with a generated CSS class for
// the named palette colour. A name the palette does not know falls back to 0xFFFFFFFF.
Gtk::Widget* symbol(const char* icon, const char* colour, int size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon);
    image->set_pixel_size(size);
    image->add_css_class(
        ui::DynCss::klass("color: " + ui::cssColor(ui::paletteColor(colour).value_or(0xFFFFFFFF)) + ";"));
    return image;
}

// A raised button of a symbol and a label.
GetButtons* actionButton(const char* icon, const std::string& label, std::function<void()> tap) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->append(*symbol(icon, "altfg", 16));
    row->append(*WidsManager::getText(label));
    auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = std::move(tap), .child = row, .lighten = true});
    // The label is also the accessible label and the widget name, so two buttons with the same
    // label share a name.
    ui::setAccessibleLabel(*b, label);
    b->set_name(label);
    return b;
}

} // namespace

Task<void> ExtensionInfoPage::openPrefs() {
    // The guard is taken before the await, so a page destroyed while the preferences run (the
    // destructor revokes life_) shows no message.
    auto alive = life_.guard();
    std::optional<std::string> failure = co_await state_->prefs();
    if (failure && alive) WidsManager::showMessage(*this, *failure, "info");
}

ExtensionInfoPage::ExtensionInfoPage(ExtensionInfoPageState::Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::make_unique<ExtensionInfoPageState>(std::move(options))) {
    set_name("extensionInfoPage");
    set_hexpand(true);
    set_vexpand(true);
    // Once the loaded values are on the page (shown_) and there is no error, a change only refills
    // the action area, so the rest of the layout stays, screenshot download included. Before that,
    // or after an error, the whole page is built again.
    state_->onChange = [this] {
        if (shown_ && !state_->hasError) fillAction();
        else rebuild();
    };
    rebuild();
    // Laid out again for the window's width once it is in the window and
    // on each change of the window's size.
    ui::followWindowSize(*this, [this] {
        // Only a real change of the page width or the window height rebuilds. A notification for
        // the size the layout already has does nothing.
        if (std::pair(ui::windowWidth(*this), ui::windowHeight(*this)) != laidOutFor_) rebuild();
    });
    // Runs the load detached. It reports back only through onChange, which has to be set before
    // this line.
    spawn(state_->fetchMapFromList(), "Loading the extension details");
}

ExtensionInfoPage::~ExtensionInfoPage() {
    // Revoking first makes the guards held by running coroutines false. Clearing onChange then
    // keeps a late change from calling into the destroyed page.
    life_.revoke();
    state_->onChange = nullptr;
}

// With the record passed in, the state takes the name, version and "installed" from it instead of
// from the website.
std::unique_ptr<ExtensionInfoPage> ExtensionInfoPage::forInstalled(std::string uuid, ExtensionRecord record) {
    return std::make_unique<ExtensionInfoPage>(ExtensionInfoPageState::Options{
        .uuid = std::move(uuid), .info = std::move(record), .website = ExtensionsWebsite::production()});
}

// The website entry is passed in, so the state skips the website info fetch and reads the entry
// directly.
std::unique_ptr<ExtensionInfoPage> ExtensionInfoPage::forStore(std::string uuid, nlohmann::ordered_json entry) {
    return std::make_unique<ExtensionInfoPage>(ExtensionInfoPageState::Options{
        .uuid = std::move(uuid), .storeEntry = std::move(entry), .website = ExtensionsWebsite::production()});
}

void ExtensionInfoPage::rebuild() {
    while (auto* c = get_first_child()) remove(*c);
    action_ = nullptr;
    progress_ = nullptr;
    append(*WidsManager::gtkAppBar(*this));
    const auto& s = *state_;
    if (s.hasError) {
        auto* text =
            WidsManager::getText("There was an error while loading this page.\n\n" + s.errorText, {.center = true});
        text->set_name("extensionError");
        text->set_wrap(true);
        text->set_size_request(500, -1);
        text->set_max_width_chars(60);
        text->set_halign(Gtk::Align::CENTER);
        text->set_valign(Gtk::Align::CENTER);
        text->set_vexpand(true);
        append(*text);
        return;
    }
    // An incompatible extension counts as loaded even without an install state.
    const bool loaded = s.installState.has_value() || s.incompatible;
    shown_ = loaded;
    const int width = ui::windowWidth(*this);
    laidOutFor_ = {width, ui::windowHeight(*this)};
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    // At a width of 700 there is a top margin of 30 and sides of 60. At 550 there is no top margin
    // and the sides are 60. Below 500 the sides are 20.
    if (width > 600) column->set_margin_top(30);
    column->set_margin_start(width >= 500 ? 60 : 20);
    column->set_margin_end(width >= 500 ? 60 : 20);
    column->append(*head());
    // The screenshot is fetched for the window's height, once there is one.
    if (s.screenshotUrl && laidOutFor_.second > 0) {
        auto* shot = screenshot();
        shot->set_margin_top(23);
        column->append(*shot);
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*column);
    append(*scroll);
    fillAction();
}

Gtk::Widget* ExtensionInfoPage::information() {
    const auto& s = *state_;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    Gtk::Widget* icon = nullptr;
    // The website picture is used only for a non-generic icon. A missing or generic one gets the
    // addon symbol at the same 30 pixels.
    if (s.iconUrl && !s.genericIcon())
        icon = Gtk::make_managed<WebPicture>(*s.iconUrl,
                                             WebPictureOptions{.width = 30, .height = 30, .fit = PictureFit::Contain});
    else icon = symbol("application-x-addon-symbolic", "altfg", 30);
    // Each value goes into a FutureWid with whether it is loaded and a width and height, e.g.
    // 30x30 for the icon.
    top->append(*Gtk::make_managed<FutureWid>(icon, s.iconUrl.has_value(), 30, 30));
    const int width = ui::windowWidth(*this);
    auto* name = WidsManager::getText(s.name.value_or(""), {.size = width >= 600 ? 24.0 : 18.0});
    name->set_name("extensionTitle");
    // Allows 30 pixels per character, and g_utf8_strlen counts characters, not bytes. A
    // 25-character name needs 750 pixels, so it wraps in a 700-pixel window.
    if (s.name && width < 30 * static_cast<int>(g_utf8_strlen(s.name->c_str(), -1))) {
        name->set_wrap(true);
        name->set_size_request(200, -1);
    }
    top->append(*Gtk::make_managed<FutureWid>(name, s.name.has_value(), 150, 30));
    auto* version = StorePieces::badge(s.version.value_or(""), 12, 6, 0.1);
    top->append(*Gtk::make_managed<FutureWid>(version, s.version.has_value(), 20, 30));
    box->append(*top);

    auto* creator = WidsManager::getText(s.creator.value_or(""), {.size = 13});
    creator->set_name("extensionCreator");
    auto* creatorSlot = Gtk::make_managed<FutureWid>(creator, s.creator.has_value(), 100, 10);
    creatorSlot->set_margin_top(10);
    creatorSlot->set_halign(Gtk::Align::START);
    box->append(*creatorSlot);

    // Newlines become spaces so the two-line preview flows as one paragraph. The full text opens
    // through showDescription.
    std::string oneLine = s.description.value_or("");
    for (char& c : oneLine)
        if (c == '\n') c = ' ';
    auto* desc = WidsManager::getText(oneLine, {.maxLines = 2, .size = 11});
    desc->set_wrap(true);
    desc->set_xalign(0);
    // At a window width of 800, the preview asks for 400 pixels.
    desc->set_size_request(width / 2, -1);
    auto* descButton =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this] { showDescription(); }, .child = desc});
    descButton->set_name("extensionDescription");
    // An empty or still-loading description gets the fixed label "Description".
    ui::setAccessibleLabel(*descButton, oneLine.empty() ? "Description" : oneLine);
    auto* descSlot = Gtk::make_managed<FutureWid>(descButton, s.description.has_value(), 100, 10);
    descSlot->set_margin_top(5);
    descSlot->set_halign(Gtk::Align::START);
    box->append(*descSlot);
    return box;
}

Gtk::Widget* ExtensionInfoPage::head() {
    action_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    action_->set_name("extensionAction");
    action_->set_margin_top(18);
    action_->set_valign(Gtk::Align::START);
    const bool wide = ui::windowWidth(*this) >= 600;
    auto* headBox = Gtk::make_managed<Gtk::Box>(wide ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
    auto* info = information();
    info->set_hexpand(true);
    headBox->append(*info);
    headBox->append(*action_);
    return headBox;
}

void ExtensionInfoPage::fillAction() {
    // With no action area (error page, or before head() ran) there is nothing to fill. Old
    // children are removed because this runs again on every state change.
    if (!action_) return;
    while (auto* c = action_->get_first_child()) action_->remove(*c);
    const auto& s = *state_;
    // Install and Uninstall capture the state object. The preferences tap captures the page,
    // because openPrefs belongs to it.
    ExtensionInfoPageState* st = state_.get();
    // Incompatible takes precedence over any install state.
    if (s.incompatible) {
        ui::BoxStyle pill;
        pill.fill = ui::withOpacity(0xFFFF0000, 0.7);
        pill.radius = 100;
        pill.padX = pill.padY = 10;
        auto* box = Gtk::make_managed<ui::AnimatedBox>(pill, 0u);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        row->append(*symbol("dialog-error-symbolic", "fg", 16));
        row->append(*WidsManager::getText(" Incompatible"));
        box->setChild(row);
        box->set_name("incompatible");
        ui::setAccessibleLabel(*box, "Incompatible");
        action_->append(*box);
        return;
    }
    // An unset installState means loading, or install or uninstall running (busy()), so a
    // placeholder stands in for the button.
    if (!s.installState) {
        action_->append(*Gtk::make_managed<FutureWid>(nullptr, false, 100, 30));
        return;
    }
    // "installed" gets Uninstall and Preferences. Any other value gets Install.
    if (*s.installState == "installed") {
        action_->append(
            *actionButton("user-trash-symbolic", "Uninstall", [st] { spawn(st->uninstall(), "Uninstall"); }));
        auto* prefs =
            Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this] { spawn(openPrefs(), "Preferences"); },
                                                        .child = symbol("emblem-system-symbolic", "altfg", 16),
                                                        .lighten = true});
        prefs->set_name("preferences");
        prefs->set_tooltip_text("Preferences");
        ui::setAccessibleLabel(*prefs, "Preferences");
        action_->append(*prefs);
        return;
    }
    action_->append(*actionButton("folder-download-symbolic", "Install", [st] { spawn(st->install(), "Install"); }));
}

Gtk::Widget* ExtensionInfoPage::screenshot() {
    auto* holder = Gtk::make_managed<Gtk::Overlay>();
    // The screenshot is half the window height, e.g. 400 pixels in an 800-pixel window, and it
    // fits the width.
    WebPictureOptions o{.height = ui::windowHeight(*this) / 2, .fit = PictureFit::FitWidth, .radius = 8};
    progress_ = Gtk::make_managed<Gtk::ProgressBar>();
    Gtk::ProgressBar* bar = progress_;
    o.progress = [bar](std::uint64_t got, std::optional<std::uint64_t> total) {
        // Shows got over total, capped at 1: 300 of 1200 bytes is 0.25. An unknown or zero total
        // shows a full bar.
        bar->set_fraction(total && *total > 0 ? std::min(1.0, double(got) / double(*total)) : 1.0);
    };
    // The bar is hidden when the download ends.
    o.onDone = [bar] { bar->set_visible(false); };
    auto* picture = Gtk::make_managed<WebPicture>(*state_->screenshotUrl, o);
    picture->set_name("extensionScreenshot");
    ui::setAccessibleLabel(*picture, "Screenshot");
    holder->set_child(*picture);
    // Sits 200 pixels below the top of the picture, centred, 200 pixels wide.
    bar->set_margin_top(200);
    bar->set_size_request(200, -1);
    bar->set_halign(Gtk::Align::CENTER);
    bar->set_valign(Gtk::Align::START);
    bar->add_css_class(ui::DynCss::klass("background-color: white; min-height: 4px;", " progress"));
    holder->add_overlay(*bar);
    return holder;
}

void ExtensionInfoPage::showDescription() {
    // Does nothing until the description is loaded.
    if (!state_->description) return;
    // The message height is the window height divided by 1.2, e.g. 500 for a 600-pixel window.
    WidsManager::showMessage(*this, *state_->description, "Info",
                             {.height = ui::windowHeight(*this) / 1.2, .isDismisible = true});
}

} // namespace torvia
