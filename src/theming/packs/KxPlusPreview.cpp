// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/packs/KxPlusPreview.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "theming/packs/PackLook.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/DynCss.hpp"
#include "ui/Layout.hpp"
#include "ui/LocalPicture.hpp"
#include "ui/Palette.hpp"
#include "ui/ShimmerText.hpp"
#include "ui/WidsManager.hpp"

#include <gdkmm/texture.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/picture.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

namespace torvia {

namespace {

using ui::AnimatedBox;
using ui::BoxStyle;

// Lays its one child out centred, no wider than maxWidth.
class WidthClamp : public ui::Bin {
public:
    WidthClamp(Gtk::Widget* child, double maxWidth) : Glib::ObjectBase("TorviaWidthClamp"), max_(maxWidth) {
        setChild(child);
    }

protected:
    // The child's height depends on the width it gets, so the vertical measure must be asked at
    // the width that size_allocate will really give it.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override {
        // No baseline is reported, and without a child the clamp asks for no space.
        minB = natB = -1;
        min = nat = 0;
        if (!child_) return;
        int a = -1, b = -1;
        if (o == Gtk::Orientation::HORIZONTAL) {
            child_->measure(o, forSize, min, nat, a, b);
            // The natural width is cut to max_ but never below the child's minimum. With max_ 900,
            // a child with min 300 and nat 1200 reports 900, and a child with min 1000 reports
            // 1000.
            nat = std::max(min, std::min(nat, int(max_)));
        } else {
            // The height is measured at the same width that size_allocate computes: at most
            // forSize, and at most max_ unless the child's minimum is larger. A forSize of -1
            // stays -1, meaning any width.
            int fs = forSize < 0 ? -1 : std::min(forSize, std::max(int(max_), minWidth()));
            child_->measure(o, fs, min, nat, a, b);
        }
    }
    void size_allocate_vfunc(int w, int h, int) override {
        if (!child_) return;
        int cw = std::min(w, std::max(int(max_), minWidth()));
        // The child is centred by splitting the spare width. With w 1200 and max_ 900, cw is 900
        // and x is 150. When w is below max_, cw equals w and x is 0.
        Gtk::Allocation a((w - cw) / 2, 0, cw, h);
        child_->size_allocate(a, -1);
    }

private:
    // The child's minimum width is measured afresh on each call, so the measure and the allocation
    // agree on the same figure.
    int minWidth() const {
        int min = 0, nat = 0, a = -1, b = -1;
        child_->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, a, b);
        return min;
    }
    double max_;
};

Gtk::Widget* versionBox(const nlohmann::json& descriptor) {
    ContainerOptions o;
    auto* text = WidsManager::getText(PackLook::versionText(descriptor));
    text->set_name("packVersion");
    o.child = text;
    o.pad = 5;
    o.borderRadius = 7;
    // The version shows as a padded, rounded container centred vertically against the title beside
    // it.
    auto* box = WidsManager::getContainer(o);
    box->set_valign(Gtk::Align::CENTER);
    return box;
}

Gtk::Widget* tagChips(const nlohmann::json& descriptor) {
    auto* flow = ui::tapFlow(8, 8);
    flow->set_name("packTags");
    // A cap of 50 chips per line leaves the wrapping to the available width in practice.
    flow->set_max_children_per_line(50);
    flow->set_can_focus(false);
    for (const std::string& tag : PackLook::tags(descriptor)) {
        TextOptions t;
        t.size = 11;
        auto* label = WidsManager::getText(tag, t);
        auto* chip = Gtk::make_managed<AnimatedBox>(BoxStyle{}, 0u);
        BoxStyle s;
        s.fill = ui::paletteColor("altbg");
        // The chip gets a border colour only when the palette has "fg", set to that colour at 20 %
        // opacity.
        if (auto fg = ui::paletteColor("fg")) s.border = ui::withOpacity(*fg, 0.2);
        s.borderWidth = 1;
        s.radius = 8;
        s.padX = 8;
        s.padY = 4;
        chip->setStyle(s, false);
        chip->setChild(label);
        chip->set_name("packTag");
        ui::setAccessibleLabel(*chip, tag);
        flow->append(*chip);
        // The flow box wraps each chip in a child of its own. That wrapper is made unfocusable
        // too, so keyboard focus passes over the tags.
        if (auto* child = chip->get_parent()) child->set_can_focus(false);
    }
    return flow;
}

Gtk::Widget* colourBars(const nlohmann::json& descriptor) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    row->set_name("packColourBars");
    // Each bar gets an equal share of the row, whatever the number of colours.
    row->set_homogeneous(true);
    // The colours come from the descriptor, with the theme's current colours passed along.
    for (Color c : PackLook::previewColors(descriptor, ThemeDt::themeColors)) {
        BoxStyle s;
        s.fill = c;
        s.border = PackLook::barFrame(c);
        s.borderWidth = 5;
        s.height = 30; // 20 of colour inside the 5-wide frame
        auto* bar = Gtk::make_managed<AnimatedBox>(s, 0u);
        bar->set_name("packColourBar");
        bar->set_hexpand(true);
        row->append(*bar);
    }
    return row;
}

// The preview's frame: the picture once loaded, an empty space of the
// picture's share while it loads, the missing-picture icon when it cannot
// be shown.
Gtk::Widget* previewPicture(const std::string& file, const Glib::RefPtr<Gdk::Texture>& texture, bool failed) {
    BoxStyle s;
    s.radius = 10;
    auto* frame = Gtk::make_managed<AnimatedBox>(s, 0u);
    // The child is clipped so the picture keeps the frame's rounded corners of radius 10.
    frame->setClipChild(true);
    frame->set_name("packPreview");
    if (texture) {
        auto* pic = Gtk::make_managed<Gtk::Picture>(texture);
        pic->set_name("previewPicture");
        pic->set_tooltip_text(file);
        pic->set_can_shrink(true);
        pic->set_keep_aspect_ratio(true);
        pic->set_alternative_text("Preview");
        ui::setAccessibleLabel(*pic, "Preview");
        frame->setChild(pic);
    } else if (failed) {
        auto* broken = Gtk::make_managed<Gtk::Image>();
        broken->set_from_icon_name("image-missing");
        broken->set_pixel_size(64);
        broken->set_name("previewMissing");
        broken->set_tooltip_text(file);
        ui::setAccessibleLabel(*broken, "Preview not found");
        frame->setChild(broken);
    } else {
        auto* waiting = Gtk::make_managed<Gtk::Box>();
        waiting->set_name("previewLoading");
        // The placeholder holds 200 pixels of height so the page does not collapse while the
        // picture is still loading.
        waiting->set_size_request(-1, 200);
        frame->setChild(waiting);
    }
    return frame;
}

} // namespace

KxPlusPreview::KxPlusPreview(nlohmann::json d, int n)
    : Gtk::Box(Gtk::Orientation::VERTICAL), descriptor(std::move(d)), number(n),
      state_(std::make_unique<KxPlusPreviewState>(descriptor, SystemInfo::homeDir, [this] { rebuild(); })) {
    set_name("kxPlusPreview");
    set_hexpand(true);
    set_vexpand(true);
    // The picture is loaded once the page is on a screen, at that screen's
    // scale.
    if (!state_->pictureFile().empty())
        signal_realize().connect(
            [this] { state_->loadPicture(std::max(1, get_scale_factor()), pictureBoxWidth, pictureBoxHeight); });
    // The first view is built now, with the placeholder or the colours. The realize handler asks
    // for the picture only once a scale factor exists, clamped to at least 1, and the state
    // ignores every request after the first, so realizing again does not reload.
    rebuild();
}

KxPlusPreview::~KxPlusPreview() = default;

Task<void> KxPlusPreview::open(nlohmann::json descriptor, int number) {
    // Without an app frame nothing is shown and the task ends at once.
    if (!AppFrame::get()) co_return;
    // The frame takes ownership of the page, and the task waits until the page is popped.
    co_await AppFrame::pushAndWait(std::make_unique<KxPlusPreview>(std::move(descriptor), number));
}

void KxPlusPreview::rebuild() {
    while (auto* c = get_first_child()) remove(*c);
    // While the pack is applied, only the shimmering text is shown and the app bar is not
    // appended.
    if (state_->loading) {
        // Four sweeps: in the palette's "bg" at 90 % for 6 seconds, in white
        // for 6, in "bg" for 6 and in white for 7; then the plain text.
        auto* text = Gtk::make_managed<ShimmerText>(
            waitingText, TextOptions{}, 0,
            std::vector<ShimmerText::Sweep>{{"bg", 0.9, 6000}, {"", 1, 6000}, {"bg", 0.9, 6000}, {"", 1, 7000}},
            ShimmerText::Band{1.0 / 3, 1.0 / 3});
        text->set_name("waitingText");
        text->set_hexpand(true);
        text->set_vexpand(true);
        text->set_halign(Gtk::Align::CENTER);
        text->set_valign(Gtk::Align::CENTER);
        append(*text);
        return;
    }
    append(*WidsManager::gtkAppBar(*this));
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // The body never scrolls sideways, because the clamp keeps it within the width. It scrolls
    // vertically when it is taller than the page.
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    // The body is at most maxSide (900) wide and is centred in wider windows.
    scroll->set_child(*Gtk::make_managed<WidthClamp>(buildBody(), maxSide));
    append(*scroll);
}

Gtk::Widget* KxPlusPreview::buildBody() {
    // The name is read once and used both for the title and for the large-letter preview.
    const std::string name = PackLook::text(descriptor, "theme_name");
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    body->set_name("packBody");
    body->set_margin(20);

    // Name, version, description and tags at the left; the button at the right.
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    info->set_hexpand(true);
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    TextOptions titleStyle;
    titleStyle.size = 20;
    titleStyle.fontWeight = 400;
    auto* title = WidsManager::getText(name, titleStyle);
    title->set_name("packName");
    title->set_wrap(true);
    title->set_xalign(0);
    titleRow->append(*title);
    titleRow->append(*versionBox(descriptor));
    info->append(*titleRow);
    TextOptions descStyle;
    descStyle.size = 11;
    descStyle.fontWeight = 200;
    auto* desc = WidsManager::getText(PackLook::text(descriptor, "description"), descStyle);
    desc->set_name("packDescription");
    desc->set_wrap(true);
    desc->set_xalign(0);
    info->append(*desc);
    info->append(*tagChips(descriptor));
    top->append(*info);

    auto* apply = Gtk::make_managed<Gtk::Button>("Apply Theme-Pack");
    apply->set_name("applyPackButton");
    // The button stays at the top of the row instead of stretching to the height of the info
    // column.
    apply->set_valign(Gtk::Align::START);
    apply->set_margin_start(10);
    // Drawn in the palette (an elevated face on "altbg"), not the toolkit's.
    if (auto face = ui::paletteColor("altbg"), fg = ui::paletteColor("fg"); face && fg)
        apply->add_css_class(ui::DynCss::klass(
            "background-image: none; background-color: " + ui::cssColor(*face) + "; color: " + ui::cssColor(*fg) +
            "; border: 1px solid " + ui::cssColor(ui::withOpacity(*fg, 0.2)) +
            "; border-radius: 8px; box-shadow: 0 2px 4px rgba(0, 0, 0, 0.3); padding: 8px 16px; text-shadow: none;"));
    // When the palette lacks "altbg" or "fg", no class is added and the button keeps the toolkit's
    // look.
    ui::setAccessibleLabel(*apply, "Apply Theme-Pack");
    // A click only starts the apply; the page learns of its progress through the state's rebuilds.
    apply->signal_clicked().connect(sigc::mem_fun(*this, &KxPlusPreview::applyPressed));
    top->append(*apply);
    body->append(*top);

    // The preview: the picture, or the name in large letters over the colours.
    auto* preview = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    preview->set_margin_top(15);
    // Having a picture file picks the branch. Within it, the texture and the failure flag pick the
    // loaded picture, the missing icon or the placeholder.
    if (!state_->pictureFile().empty()) {
        preview->append(*previewPicture(state_->pictureFile(), state_->picture(), state_->pictureFailed()));
    } else {
        TextOptions big;
        big.size = 120;
        big.fontWeight = 600;
        // The negative spacing pulls the large letters closer together.
        big.letterSpacing = -5;
        auto* bigName = WidsManager::getText(name, big);
        bigName->set_name("packBigName");
        bigName->set_wrap(true);
        bigName->set_xalign(0);
        preview->append(*bigName);
        preview->append(*colourBars(descriptor));
    }
    body->append(*preview);
    return body;
}

// The apply runs detached under a label, with this page's own number and descriptor. A click while
// an apply runs does nothing, because the state checks loading first.
void KxPlusPreview::applyPressed() { spawn(state_->apply(number, descriptor), "Applying the theme pack"); }

} // namespace torvia
