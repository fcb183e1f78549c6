// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/themestore/StoreHomeView.hpp"

#include "core/OnlineConfigs.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/StoreWidgets.hpp"
#include "stores/themestore/ThemeIconInstaller.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/overlay.h>

#include <algorithm>

namespace torvia {

namespace {

using nlohmann::ordered_json;

// Yields the empty string when the card is not an object, lacks the key or holds a non-string
// there, so a malformed card shows blank lines and opens a blank link instead of raising.
std::string field(const ordered_json& o, const char* key) {
    if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return "";
    return o[key].get<std::string>();
}

Gtk::Widget* picture(const std::string& address, int width, int height, double radius) {
    return StoreWidgets::webPicture(address, width, height, radius);
}

// A layer of a promoted card: its picture fitted to the card's width from
// the top, fading in over a second; options add the layer's blur, fade and
// clearing.
WebPicture* fittedLayer(const std::string& address, int width, int height, WebPictureOptions options) {
    options.width = width;
    options.height = height;
    options.fit = PictureFit::FitWidth;
    options.fadeMs = 1000;
    auto* layer = Gtk::make_managed<WebPicture>(address, std::move(options));
    layer->set_valign(Gtk::Align::START);
    return layer;
}

// One promoted card: the picture, a gradient of the page colour rising from
// the bottom, and the three lines at the bottom left.
Gtk::Widget* card(const ordered_json& c, bool main, int outerWidth) {
    // The button around the card takes 8 pixels on each side.
    const int width = std::max(outerWidth - 16, 100), height = 300 - 16;
    // Every layer shares this fixed size; in a 1000-pixel window the main card is 583 - 16 = 567
    // by 284 pixels.
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_size_request(width, height);
    const std::string thumbnail = field(c, "thumbnail");
    if (main) {
        // The picture fitted to the width, and over it a strongly blurred
        // copy that shows towards the bottom, under the text.
        overlay->set_child(*fittedLayer(thumbnail, width, height, {.clearingBlur = 6, .clearBlurMs = 3000}));
        auto* blurred = fittedLayer(thumbnail, width, height,
                                    {.blur = 30, .fade = VerticalFade{.from = 0.35, .top = 0, .bottom = 1}});
        blurred->set_can_target(false);
        overlay->add_overlay(*blurred);
    } else {
        // A blurred copy behind the sharp picture fitted to the width, which
        // fades out towards the bottom.
        overlay->set_child(*StoreWidgets::webPicture(thumbnail, width, height, 10, false, 12));
        overlay->add_overlay(*fittedLayer(
            thumbnail, width, height,
            {.fade = VerticalFade{.from = 0.3, .top = 1, .bottom = 0}, .clearingBlur = 6, .clearBlurMs = 3000}));
    }
    auto* shade = Gtk::make_managed<Gtk::Box>();
    // The gradient is added only when the palette has a page colour; otherwise the shade stays an
    // empty, transparent layer. The main card darkens its lower half through a 60 % stop at 20 %,
    // while the side card fades out more gently, up to 70 %.
    if (auto bg = ui::paletteColor("bg")) {
        std::string b = ui::cssColor(ui::withOpacity(*bg, 0.95)), m = ui::cssColor(ui::withOpacity(*bg, 0.6));
        std::string clear = ui::cssColor(ui::withOpacity(*bg, 0));
        shade->add_css_class(ui::DynCss::klass(
            main ? "background-image: linear-gradient(to top, " + b + " 0%, " + m + " 20%, " + clear + " 50%);"
                 : "background-image: linear-gradient(to top, " + b + " 0%, " + clear + " 70%);"));
    }
    // Overlays stack in the order they are added: the pictures, then the shade, then the text, so
    // the lines sit on the gradient that keeps them readable.
    overlay->add_overlay(*shade);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    lines->set_valign(Gtk::Align::END);
    lines->set_halign(Gtk::Align::START);
    lines->set_margin(20);
    lines->append(*WidsManager::getText(field(c, "toptext"), {.opacity = 0.7, .size = 10}));
    lines->append(*WidsManager::getText(field(c, "maintext"), {.height = 1.1, .size = 20}));
    // The main card shows lowtext and falls back to description. The side card shows description
    // only when its maintext is at most 35 bytes, so a 40-character headline there keeps two
    // lines.
    std::string low = main ? field(c, "lowtext") : std::string();
    if (low.empty() && (main || field(c, "maintext").size() <= 35)) low = field(c, "description");
    if (!low.empty()) lines->append(*WidsManager::getText(low, {.opacity = 0.7, .size = 10}));
    overlay->add_overlay(*lines);

    ui::BoxStyle frame;
    frame.radius = 10;
    frame.borderWidth = 1;
    if (auto fg = ui::paletteColor("fg")) frame.border = ui::withOpacity(*fg, 0.2);
    // Clipping the child keeps the pictures inside the frame's 10-pixel rounded corners.
    auto* framed = Gtk::make_managed<ui::AnimatedBox>(frame, 0u);
    framed->setClipChild(true);
    framed->setChild(overlay);
    const std::string link = field(c, "link");
    // The link is copied into the tap handler, so the card opens the address it was built with
    // even after the remote settings change.
    auto* b = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [link] { StoreWidgets::openLink(link); }, .child = framed});
    b->set_name(main ? "promotedMain" : "promotedSide");
    ui::setAccessibleLabel(*b, field(c, "maintext"));
    return b;
}

// The two widgets sit side by side with 20 pixels between them in a wide window and are stacked
// otherwise.
Gtk::Box* pair(Gtk::Widget* a, Gtk::Widget* b, bool wide) {
    auto* row = Gtk::make_managed<Gtk::Box>(wide ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL, 20);
    row->append(*a);
    row->append(*b);
    return row;
}

// One group card: its heading and one row per item.
Gtk::Widget* groupCard(ThemeIconInstaller& page, size_t g, int width) {
    // Headings depend only on the index: group 0 gets fixed texts and any other group shows its
    // own name. state.suggestionData[g] must hold one entry per item, because it is indexed in
    // step with group.items.
    auto& state = page.state();
    const auto& group = state.groups[g];
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    col->append(*WidsManager::getText(g == 0 ? "MY FAVOURITES" : "COLOUR MAGIC", {.opacity = 0.5, .size = 10}));
    col->append(*WidsManager::getText(g == 0 ? "Handpicked themes for you" : group.name, {.size = 20}));
    for (size_t i = 0; i < group.items.size(); ++i) {
        const auto& [name, item] = group.items[i];
        const auto& record = state.suggestionData[g][i];
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        row->append(*picture(field(item, "icon"), 40, 40, 5));
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        text->append(
            *WidsManager::getText(ThemeIconInstallerLogic::suggestionTitle(name, page.type), {.fontWeight = 300}));
        // Without a record there is no description widget, and the FutureWid is given null and
        // false; a record that lacks a description reads "fetching...".
        Gtk::Widget* desc = nullptr;
        if (record)
            desc = WidsManager::getText(RepoRecord::text(*record, "description").value_or("fetching..."),
                                        {.maxLines = 1, .opacity = 0.6, .size = 11});
        text->append(*Gtk::make_managed<FutureWid>(desc, record.has_value(), 100, 11));
        row->append(*text);
        auto* b = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap =
                              [&page, g, i] {
                                  const auto& r = page.state().suggestionData[g][i];
                                  if (r) page.openRepository(*r);
                                  else spawn(WidsManager::notify(&page, StoreHomeView::waitText), "notification");
                              },
                          .child = row});
        b->set_name("suggestion-" + name);
        ui::setAccessibleLabel(*b, ThemeIconInstallerLogic::suggestionTitle(name, page.type));
        col->append(*b);
    }
    // The container takes the width chosen for this group, so the first and last groups differ in
    // width when the window is wide.
    auto* box = WidsManager::getContainer({.child = col, .width = double(width), .colour = "altbg", .pad = 16});
    box->set_name(g == 0 ? "suggestionsFirst" : "suggestionsLast");
    return box;
}

} // namespace

// Below 780 pixels every card spans the window less 40. Wider windows give the side card and the
// first group w / 2.8 each, and the rest goes to the others: for 1000, part is 357, main 583, side
// and first 357, last 503.
StoreHomeView::Widths StoreHomeView::widths(int w) {
    if (w < 780) return {w - 40, w - 40, w - 40, w - 40};
    int part = static_cast<int>(w / 2.8);
    return {w - part - 60, part, part, w - part - 140};
}

Gtk::Widget* StoreHomeView::promotedCards(int windowWidth) {
    const auto& vid = OnlineConfigs::vidSuggests;
    // The remote settings are read on each call, and no row is made unless both main and side
    // exist. The wide layout uses the same 780 threshold as widths.
    if (!vid.is_object() || !vid.contains("main") || !vid.contains("side")) return nullptr;
    Widths w = widths(windowWidth);
    auto* row = pair(card(vid["main"], true, w.main), card(vid["side"], false, w.side), windowWidth >= 780);
    row->set_name("promotedCards");
    return row;
}

Gtk::Widget* StoreHomeView::suggestionGroups(ThemeIconInstaller& page, int windowWidth) {
    // The two group cards index groups 0 and 1, so fewer than two groups gives nothing.
    if (page.state().groups.size() < 2) return nullptr;
    Widths w = widths(windowWidth);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    col->set_name("suggestions");
    col->append(*WidsManager::getText("More Suggestions", {.size = 20}));
    col->append(*pair(groupCard(page, 0, w.first), groupCard(page, 1, w.last), windowWidth >= 780));
    return col;
}

} // namespace torvia
