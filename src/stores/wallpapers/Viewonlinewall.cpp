// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/Viewonlinewall.hpp"

#include "core/JsonText.hpp"
#include "core/SystemInfo.hpp"
#include "stores/wallpapers/PhotoApply.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/Buttons.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <gtkmm/overlay.h>

namespace torvia {

namespace {

// "" when the photo has no such size or it is not a string; the pictures get that as their
// address.
std::string src(const nlohmann::ordered_json& photo, const char* size) {
    if (!photo.is_object() || !photo.contains("src") || !photo["src"].is_object()) return {};
    const auto& s = photo["src"];
    return s.contains(size) && s[size].is_string() ? s[size].get<std::string>() : std::string();
}

} // namespace

Viewonlinewall::Viewonlinewall(nlohmann::ordered_json photo)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      state_(std::move(photo), SystemInfo::homeDir,
             {.readyChanged = [this] { fillButton(); },
              .showError = [this](std::string message) { WidsManager::showMessage(*this, message, "Error"); }}) {
    set_name("photoPage");
    set_hexpand(true);
    set_vexpand(true);
    // followWindowSize calls fitRow on window size changes, so the row switches between beside and
    // stacked as the window is resized.
    rebuild();
    ui::followWindowSize(*this, [this] { fitRow(); });
}

void Viewonlinewall::fitRow() {
    // Before the first rebuild row_ is null, so an early size callback does nothing.
    if (!row_) return;
    // The margins, the 500-pixel picture and the 200-pixel text column with
    // its 10-pixel margin.
    constexpr int besideWidth = 2 * 18 + 500 + 200 + 10;
    // An 800-pixel window puts the column beside the picture; a 700-pixel one stacks them with 20
    // pixels between and the pictures centred.
    const bool beside = ui::windowWidth(*this) >= besideWidth;
    row_->set_orientation(beside ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
    row_->set_spacing(beside ? 0 : 20);
    pictures_->set_halign(beside ? Gtk::Align::FILL : Gtk::Align::CENTER);
}

Viewonlinewall::~Viewonlinewall() = default;

void Viewonlinewall::rebuild() {
    const auto& photo = state_.photo();
    while (auto* c = get_first_child()) remove(*c);
    append(*WidsManager::gtkAppBar(*this));
    auto* page = Gtk::make_managed<Gtk::Overlay>();
    page->set_vexpand(true);
    // The small picture, blurred and faint, behind everything.
    auto* backdrop = Gtk::make_managed<WebPicture>(
        src(photo, "small"), WebPictureOptions{.fit = PictureFit::Cover, .opacity = 0.1, .blur = 50});
    page->set_child(*backdrop);

    // row_ and pictures_ point at widgets owned by the page's widget tree; each rebuild repoints
    // them to the new ones.
    auto* row = row_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    row->set_name("photoRow");
    row->set_margin(18);
    row->set_valign(Gtk::Align::CENTER);
    auto* pictures = Gtk::make_managed<Gtk::Overlay>();
    pictures_ = pictures;
    // The blurred small picture lies beneath; the large one is laid over it with a 1000 ms fade.
    pictures->set_child(*Gtk::make_managed<WebPicture>(
        src(photo, "small"), WebPictureOptions{.width = 500, .height = 320, .radius = 10, .blur = 5}));
    auto* large = Gtk::make_managed<WebPicture>(
        src(photo, "large"), WebPictureOptions{.width = 500, .height = 320, .radius = 10, .fadeMs = 1000});
    large->set_name("photoLarge");
    const std::string altText = JsonText::member(photo, "alt");
    // Assistive technologies get "Photo" when the photo has no description.
    ui::setAccessibleLabel(*large, altText.empty() ? "Photo" : altText);
    pictures->add_overlay(*large);
    row->append(*pictures);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    row->append(*spacer);

    auto* side = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    side->set_halign(Gtk::Align::END);
    side->set_valign(Gtk::Align::CENTER);
    side->set_size_request(-1, 150);
    side->set_margin_end(10);
    button_ = Gtk::make_managed<Gtk::Box>();
    button_->set_halign(Gtk::Align::END);
    side->append(*button_);
    auto* who = WidsManager::getText(JsonText::member(photo, "photographer"), {.size = 20});
    who->set_name("photographer");
    who->set_halign(Gtk::Align::END);
    who->set_margin_top(20);
    side->append(*who);
    auto* alt = WidsManager::getText(altText, {.right = true});
    alt->set_wrap(true);
    alt->set_size_request(200, -1);
    alt->set_max_width_chars(28);
    alt->set_halign(Gtk::Align::END);
    alt->set_name("photo-alt");
    // A photo without a description shows (and tells assistive
    // technologies) no empty text.
    alt->set_visible(!altText.empty());
    side->append(*alt);
    row->append(*side);
    page->add_overlay(*row);
    append(*page);
    // Both run last so the new row matches the current window width and the button the current
    // apply state.
    fitRow();
    fillButton();
}

void Viewonlinewall::fillButton() {
    // Null until rebuild has made the button's box.
    if (!button_) return;
    while (auto* c = button_->get_first_child()) button_->remove(*c);
    auto* b = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { state_.apply(); }, .text = "Apply Wallpaper", .lighten = true});
    b->set_name("applyWallpaper");
    // Rebuilt on each readiness change, so the wrapper is always given the value current at that
    // moment, with a 100 by 40 size.
    button_->append(*Gtk::make_managed<FutureWid>(b, ViewonlinewallState::applyReady(), 100, 40));
}

} // namespace torvia
