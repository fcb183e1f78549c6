// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/aboutpage/AboutPage.hpp"

#include "core/AppData.hpp"
#include "core/Easing.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/dialogs/FramedDialog.hpp"
#include "maintenance/effects/Drift.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/KeptControls.hpp"
#include "ui/Palette.hpp"
#include "ui/ShimmerText.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"
#include "ui/WindowWidth.hpp"

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include <iostream>

namespace torvia {

namespace {

constexpr const char* iconResource = "/io/github/torvia/Torvia/assets/iconfile.png";

// The program's icon, 150 pixels, fading in over 0.3 seconds, over its glow:
// the icon at 200 pixels, blurred, at 22 %, shifted up and to the left by
// about a seventh of its size, fading in over a second after 0.3 seconds.
class IconGroup : public Gtk::Widget {
public:
    // The texture is loaded from the bundled resource once per widget, and both the glow and the
    // sharp icon draw it.
    IconGroup() : Glib::ObjectBase("TorviaAboutIcon"), texture_(Gdk::Texture::create_from_resource(iconResource)) {
        ui::setAccessibleLabel(*this, "Torvia");
        // Once: the icon stays on the page across its rebuilds.
        signal_map().connect([this] {
            // Mapping happens again whenever the page re-parents the icon during a rebuild, so
            // shown_ lets the fades play only on the first map.
            if (shown_) return;
            shown_ = true;
            // The sharp icon's opacity goes linearly from 0 to 1 over 300 ms. The glow's goes over
            // 1000 ms, starting after a 300 ms delay given by the last argument.
            sharp_.start(
                300,
                [this](double t) {
                    sharpOpacity_ = t;
                    queue_draw();
                },
                &linear);
            glow_.start(
                1000,
                [this](double t) {
                    glowOpacity_ = t;
                    queue_draw();
                },
                &linear, 300);
        });
    }

protected:
    // A fixed 150 by 150 size with no baseline. The glow spills past these bounds and is not
    // counted.
    void measure_vfunc(Gtk::Orientation, int, int& min, int& nat, int& minB, int& natB) const override {
        minB = natB = -1;
        min = nat = 150;
    }
    // The glow is pushed as opacity and then blur, and popped in reverse order. At full fade its
    // opacity is 0.22 and its blur radius 35. It covers -28 to 172, so its centre sits at 72
    // against the icon's 75. The sharp icon is then drawn on top at its own opacity.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        GtkSnapshot* s = snap->gobj();
        gtk_snapshot_push_opacity(s, 0.22 * glowOpacity_);
        gtk_snapshot_push_blur(s, 35);
        graphene_rect_t glow = GRAPHENE_RECT_INIT(-28, -28, 200, 200);
        gtk_snapshot_append_texture(s, texture_->gobj(), &glow);
        gtk_snapshot_pop(s);
        gtk_snapshot_pop(s);
        gtk_snapshot_push_opacity(s, sharpOpacity_);
        graphene_rect_t icon = GRAPHENE_RECT_INIT(0, 0, 150, 150);
        gtk_snapshot_append_texture(s, texture_->gobj(), &icon);
        gtk_snapshot_pop(s);
    }

private:
    Glib::RefPtr<Gdk::Texture> texture_;
    // Both opacities start at 0, so nothing is drawn until the animators run after the first map.
    double sharpOpacity_ = 0, glowOpacity_ = 0;
    bool shown_ = false;
    ui::Animator sharp_{*this}, glow_{*this};
};

// An empty box that only requests a width, used as a gap between chips; its height stays natural.
Gtk::Widget* spacer(int w) {
    auto* b = Gtk::make_managed<Gtk::Box>();
    b->set_size_request(w, -1);
    return b;
}

// Builds the panel content the release notes dialog shows; its two ints and callback are unused
// here.
Gtk::Widget* releaseNotesPanel(int, int, std::function<void()>) {
    auto* notes = WidsManager::getText(AppData::getReleaseNotes());
    notes->set_wrap(true);
    notes->set_halign(Gtk::Align::START);
    notes->set_valign(Gtk::Align::START);
    notes->set_selectable(true);
    notes->set_name("release-notes-text");
    // The dialog's first focus selects a selectable label's whole text: the
    // notes open with nothing selected.
    notes->signal_map().connect([notes] { ui::idleWhileAlive(*notes, [notes] { notes->select_region(0, 0); }); });
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Horizontal scrolling is off so the notes wrap to the panel's width; a vertical scrollbar
    // appears only when they run longer.
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_child(*notes);
    scroll->set_vexpand(true);
    scroll->set_name("release-notes");
    return WidsManager::getContainer({.child = scroll, .width = 500, .height = 400, .blur = true});
}

} // namespace

// hooks.redraw is replaced before the hooks move into the state, so the state's redraw requests
// reach this page.
AboutPage::AboutPage(AboutPageState::Hooks hooks) : Glib::ObjectBase("TorviaAboutPage") {
    set_name("about-page");
    hooks.redraw = [this] { redraw(); };
    state_ = std::make_unique<AboutPageState>(std::move(hooks));
    // The parts go before the toolkit finalizes the page.
    destroyConn_ = signal_destroy().connect([this] { unparentAll(); });
    // Every visit to the tab asks again.
    spawn(state_->check(), "update check");
}

// The destroy handler is disconnected before unparenting here. unparentAll clears items_, so
// running it a second time does nothing.
AboutPage::~AboutPage() {
    alive_.revoke();
    destroyConn_.disconnect();
    unparentAll();
}

// After the widgets go, the raw pointers into them are nulled. redraw and the report fade check
// these pointers first, so later calls touch nothing.
void AboutPage::unparentAll() {
    for (auto& item : items_) item.widget->unparent();
    items_.clear();
    icon_ = nullptr;
    chip_ = nullptr;
    buildLine_ = nullptr;
    report_ = nullptr;
    tagline_ = nullptr;
}

// A negative widthClass_ means the page has not been laid out yet, so nothing is built before the
// first relayout. A rebuild happens only if the palette changed; the chip and build line are
// refreshed either way.
void AboutPage::rebuild() {
    if (widthClass_ >= 0 && !(ui::paletteNow() == palette_)) buildForClass();
    redraw();
}

// Parents the widget to the page and records which AboutPlace of the layout it follows;
// size_allocate looks it up in drawn_.
void AboutPage::place(Gtk::Widget* w, AboutPlace AboutLayout::*where) {
    w->set_parent(*this);
    items_.push_back({w, where});
}

Gtk::Widget* AboutPage::buildIcon() {
    auto* icon = Gtk::make_managed<IconGroup>();
    icon->set_name("about-icon");
    icon->set_valign(Gtk::Align::START);
    return icon;
}

// Class 2 is very wide: the version chip takes its very-wide form there, and the "public-alpha"
// channel chip is left out.
Gtk::Widget* AboutPage::buildChips() {
    const bool veryWide = widthClass_ == 2;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    row->set_name("about-chips");
    row->set_halign(Gtk::Align::CENTER);

    // The stack crossfades between the version chip and the Update button over 300 ms. It is not
    // homogeneous, so its size follows the visible child.
    chip_ = Gtk::make_managed<Gtk::Stack>();
    chip_->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    chip_->set_transition_duration(300);
    chip_->set_hhomogeneous(false);
    chip_->set_vhomogeneous(false);
    const std::string version = AboutPageState::versionChip(veryWide);
    // The shimmer key includes the version, so a different version string gets a fresh shimmer
    // instead of reusing the kept one. It waits 2000 ms and sweeps over 1000 ms.
    auto* versionText = shimmer("version " + version, version, TextOptions{}, 2000, 1000);
    versionText->set_valign(Gtk::Align::CENTER);
    auto* versionBox = WidsManager::getContainer({.child = versionText});
    auto* versionChip = WidsManager::getTooltip(versionBox, "Click to read Release Notes");
    versionChip->set_name("version-chip");
    versionChip->set_cursor("pointer");
    ui::setAccessibleLabel(*versionChip, version);
    versionChip->set_focusable(true);
    // The click is acted on at release; together with the pointer cursor and focus, the chip works
    // like a button that opens the release notes.
    auto tap = Gtk::GestureClick::create();
    tap->signal_released().connect([this](int, double, double) { showReleaseNotes(); });
    versionChip->add_controller(tap);
    chip_->add(*versionChip, "version");

    auto* updateText = WidsManager::getText("Update", {.center = true, .color = "fg"});
    ui::BoxStyle face;
    face.radius = 10;
    face.padX = face.padY = 9.9;
    face.width = 90;
    auto* updateFace = Gtk::make_managed<ui::AnimatedBox>(face, 0u);
    updateFace->setChild(updateText);
    updateFace->add_css_class(ui::DynCss::klass(
        "background-image: radial-gradient(circle farthest-corner at 0 0, #FFFFFF 0%, #64B5F6 20%, #1976D2 40%, "
        "#27447A 100%); border-radius: 10px;"));
    auto* update = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { state_->update(); }, .child = updateFace, .text = "Update"});
    update->set_name("Update");
    chip_->add(*update, "update");
    chip_->set_valign(Gtk::Align::CENTER);
    // The initial child comes from the state, and redraw keeps it in step afterwards.
    chip_->set_visible_child(state_->isLatest ? "version" : "update");
    row->append(*chip_);

    if (!veryWide) {
        row->append(*spacer(8));
        auto* alphaText = WidsManager::getText("public-alpha");
        alphaText->set_wrap(false);
        auto* alpha = WidsManager::getContainer({.child = alphaText});
        alpha->set_name("channel-chip");
        alpha->set_valign(Gtk::Align::CENTER);
        row->append(*alpha);
    }
    row->append(*spacer(8));
    auto* patreonText = shimmer("patreon", "Patreon", TextOptions{}, 3000, 1000);
    patreonText->set_valign(Gtk::Align::CENTER);
    patreonText->set_halign(Gtk::Align::CENTER);
    auto* patreon = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { supporterPressed(); }, .child = patreonText, .text = "Patreon", .border = true});
    patreon->set_name("Patreon");
    patreon->set_valign(Gtk::Align::CENTER);
    row->append(*patreon);
    return row;
}

// Rebuilds every part of the page for the current width class and palette.
void AboutPage::buildForClass() {
    // The icon (palette-free) and the shimmering texts stay, so their fade
    // and shimmers are not played again.
    Gtk::Widget* keptIcon = ui::takeOut(icon_);
    // This opens a pass in which shimmer() reuses kept shimmers by key; shimmers_.end() at the end
    // of this method closes it.
    shimmers_.takeAll();
    // Only widgets that still have a parent are unparented, since the icon may already have been
    // taken out.
    for (auto& item : items_)
        if (item.widget->get_parent()) item.widget->unparent();
    items_.clear();
    // Recording the palette here lets rebuild skip rebuilding until the palette changes again.
    palette_ = ui::paletteNow();
    const bool narrow = widthClass_ == 0;

    // Very wide, the icon keeps to the left of its place, beside the texts.
    icon_ = keptIcon ? keptIcon : buildIcon();
    icon_->set_halign(widthClass_ == 2 ? Gtk::Align::START : Gtk::Align::CENTER);
    place(icon_, &AboutLayout::icon);
    // The reference takeOut held is dropped only after place has parented the icon, so the icon is
    // never left without an owner.
    if (keptIcon) keptIcon->unreference();

    auto* name = shimmer("name", "T O R V I A", TextOptions{.size = 25}, 0, 2000);
    name->set_name("about-name");
    name->set_halign(Gtk::Align::CENTER);
    place(name, &AboutLayout::name);

    place(buildChips(), &AboutLayout::chips);

    tagline_ = WidsManager::getText("The powerful and modern alternative to Gnome Tweaks",
                                    {.center = narrow, .fontWeight = 400});
    tagline_->set_name("about-tagline");
    // 200 pixels wide, or the whole nominal width in the wide class.
    tagline_->set_size_request(widthClass_ == 1 ? -1 : 200, -1);
    // FILL in the wide class goes with the -1 width request above; elsewhere the 200-pixel label
    // is centred.
    tagline_->set_halign(widthClass_ == 1 ? Gtk::Align::FILL : Gtk::Align::CENTER);
    place(tagline_, &AboutLayout::tagline);

    auto* report = WidsManager::getText(state_->reportText(), {.center = true, .size = 10});
    report->set_wrap(true);
    report->set_justify(Gtk::Justification::CENTER);
    report->set_size_request(400, -1);
    report->set_max_width_chars(60);
    report->set_halign(Gtk::Align::CENTER);
    report->set_name("about-report");
    // A negative reportOpacity_ means no fade has set a target yet, so the opacity comes from
    // layout_. relayout sets layout_ before calling here for that reason.
    report->set_opacity(reportOpacity_ < 0 ? layout_.reportOpacity : reportOpacity_);
    report_ = report;
    place(report, &AboutLayout::report);

    auto* credit = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    credit->set_name("about-credit");
    auto* by = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    by->set_halign(Gtk::Align::CENTER);
    by->append(*WidsManager::getText("Designed by  "));
    auto* ruo = WidsManager::getText("R U O", {.color = "fg", .size = 15});
    auto style = WidsManager::textStyle({.color = "fg", .size = 15});
    style.family = AppFonts::credit;
    WidsManager::styleLabel(*ruo, style);
    by->append(*ruo);
    credit->append(*by);
    // buildLine_ is kept so redraw can refresh this text without a rebuild.
    auto* build = WidsManager::getText(AboutPageState::buildLine(), {.center = true, .size = 9});
    buildLine_ = build;
    build->set_wrap(false);
    build->set_halign(Gtk::Align::CENTER);
    credit->append(*build);
    place(credit, &AboutLayout::credit);
    shimmers_.end();
}

// A shimmer kept under the same key is repainted and returned, keeping its running sweep.
// Otherwise a new one is made with the given delay and a single sweep lasting durationMs.
ShimmerText* AboutPage::shimmer(const std::string& key, const std::string& text, const TextOptions& style,
                                unsigned delayMs, unsigned durationMs) {
    if (ShimmerText* kept = shimmers_.take(key)) {
        kept->repaint();
        return kept;
    }
    return shimmers_.add(key, Gtk::make_managed<ShimmerText>(text, style, delayMs,
                                                             std::vector<ShimmerText::Sweep>{{"bg", 1, durationMs}}));
}

// Both pointers can be null before the first build or after unparentAll, because the state may
// call this through its hook at any time.
void AboutPage::redraw() {
    if (chip_) chip_->set_visible_child(state_->isLatest ? "version" : "update");
    if (buildLine_) buildLine_->set_text(AboutPageState::buildLine());
}

// Runs the dialog as a spawned task with a transparent backdrop; tapping outside closes it.
void AboutPage::showReleaseNotes() {
    spawn(FramedDialog::run(*this, &releaseNotesPanel,
                            {.title = "Release Notes", .backdropCss = "background: none;", .tapOutsideCloses = true}),
          "release notes");
}

void AboutPage::supporterPressed() { state_->openSupporterPage(); }

// The page asks for no size; its parts are placed from whatever size it is given.
void AboutPage::measure_vfunc(Gtk::Orientation, int, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    min = nat = 0;
}

// The width class comes from the window's width rather than this allocation: 0 narrow, 1 wide, 2
// very wide. The parts are rebuilt only when the class changes.
void AboutPage::relayout(int width, int height) {
    auto [ww, wh] = ui::windowOrOwnSize(*this);
    (void)wh;
    const bool isWide = WindowWidth::isWide(ww), isVeryWide = WindowWidth::isVeryWide(ww);
    int cls = isVeryWide ? 2 : (isWide ? 1 : 0);
    AboutLayout target = AboutLayout::compute(width, height, isWide, isVeryWide);
    const bool first = widthClass_ < 0;
    width_ = width;
    height_ = height;
    if (cls != widthClass_) {
        widthClass_ = cls;
        layout_ = target;
        buildForClass();
    }
    // Glide from where everything is drawn now to the new places.
    from_ = first ? target : drawn_;
    layout_ = target;
    if (first) drawn_ = target;
    glide_.start(
        first ? 0 : ThemeDt::d,
        [this](double t) {
            // Linear mix of x, y and width. With x going from 0 to 100 at t = 0.5, the result is
            // 50.
            auto mix = [t](const AboutPlace& a, const AboutPlace& b) {
                return AboutPlace{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t};
            };
            for (auto part : {&AboutLayout::icon, &AboutLayout::name, &AboutLayout::chips, &AboutLayout::tagline,
                              &AboutLayout::report, &AboutLayout::credit})
                drawn_.*part = mix(from_.*part, layout_.*part);
            queue_allocate();
        },
        &easeOutCubic);
    // The report fades only when its target opacity changes. It starts from the widget's current
    // opacity, so an interrupted fade carries on smoothly.
    if (report_ && reportOpacity_ != target.reportOpacity) {
        double a = report_->get_opacity(), b = target.reportOpacity;
        reportOpacity_ = b;
        reportFade_.start(
            ThemeDt::d,
            [this, a, b](double t) {
                if (report_) report_->set_opacity(a + (b - a) * t);
            },
            &easeOutCubic);
    }
}

void AboutPage::size_allocate_vfunc(int width, int height, int) {
    if (width != width_ || height != height_) {
        // Rebuilding or restarting the glide waits for the next idle moment.
        ui::idleWhileAlive(*this, [this, width, height] {
            if (width != width_ || height != height_) relayout(width, height);
        });
    }
    for (auto& item : items_) {
        const AboutPlace& p = drawn_.*(item.where);
        int min = 0, nat = 0, a = -1, b = -1;
        item.widget->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, a, b);
        // A part is never narrower than its minimum width; its height is its natural height at
        // that width.
        int w = std::max(min, int(p.width));
        int hmin = 0, hnat = 0;
        item.widget->measure(Gtk::Orientation::VERTICAL, w, hmin, hnat, a, b);
        // Extra width is split evenly to both sides, so the part stays centred on its place. For
        // example, x 100, width 200 and minimum 260 give x 70.
        double x = p.x - (w - p.width) / 2;
        Gtk::Allocation alloc(int(x), int(p.y), w, hnat);
        item.widget->size_allocate(alloc, -1);
    }
}

} // namespace torvia
