// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/nverspage/NVersPage.hpp"

#include "core/AppData.hpp"
#include "core/Easing.hpp"
#include "maintenance/effects/Drift.hpp"
#include "maintenance/nverspage/ReleaseCard.hpp"
#include "ui/Accessible.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GradientText.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <sigc++/adaptors/track_obj.h>

namespace torvia {

namespace {

using What = Drift::What;

// Fades in over a second from `at`.
Drift* fadeIn(Gtk::Widget* w, unsigned at) {
    // Before its first step a value holds that step's from, so the widget stays invisible until at
    // and reaches full opacity 1000 ms later, linearly.
    auto* d = Gtk::make_managed<Drift>(w);
    d->step(What::Opacity, at, 1000, 0, 1, &linear);
    return d;
}

// One line that never wraps.
Gtk::Label* oneLine(const std::string& t, TextOptions o) {
    auto* l = WidsManager::getText(t, o);
    l->set_wrap(false);
    // Baseline alignment keeps labels of different sizes in one row on a common text line.
    l->set_valign(Gtk::Align::BASELINE);
    return l;
}

} // namespace

// Layers from bottom to top: a background box, the release card, a cover that fades out at 6.5 s,
// and the version column; card and column are placed in size_allocate_vfunc.
NVersPage::NVersPage(bool skippable) : Glib::ObjectBase("TorviaNVersPage"), state(skippable) {
    set_name("new-version-page");
    layers_ = Gtk::make_managed<Gtk::Overlay>();
    setChild(layers_);
    auto* base = Gtk::make_managed<Gtk::Box>();
    if (auto bg = ui::paletteColor("bg"))
        base->add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    layers_->set_child(*base);

    // The card with the features, under the cover until 6.5 seconds.
    carousel_ = Gtk::make_managed<Gtk::Stack>();
    carousel_->set_transition_type(Gtk::StackTransitionType::SLIDE_UP);
    carousel_->set_transition_duration(slideMs);
    // Each feature becomes a stack page named "feature" plus its index, the name nextFeature
    // switches to.
    for (size_t i = 0; i < state.features.size(); ++i)
        carousel_->add(*buildFeature(state.features[i]), "feature" + std::to_string(i));
    card_ = Gtk::make_managed<ReleaseCard>(carousel_);
    card_->set_halign(Gtk::Align::START);
    card_->set_valign(Gtk::Align::START);
    layers_->add_overlay(*card_);
    // setPlain reads state.imgLink, so the first feature has to be shown in the state before it is
    // called.
    state.show(0);
    card_->setPlain(!state.imgLink, false);

    auto* cover = Gtk::make_managed<Gtk::Box>();
    cover->set_name("new-version-cover");
    if (auto bg = ui::paletteColor("bg"))
        cover->add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    // The 40-pixel bottom margin leaves the bottom strip uncovered, the same 40 pixels that
    // columnTop keeps free.
    cover->set_margin_bottom(40);
    auto* coverFade = Gtk::make_managed<Drift>(cover);
    // The cover fades from 1 to 0 between 6500 and 6800 ms.
    coverFade->step(What::Opacity, 6500, 300, 1, 0, &linear);
    cover_ = coverFade;
    layers_->add_overlay(*coverFade);
    // Once uncovered, the card takes the pointer.
    uncover_ = ui::afterWhileAlive(*coverFade, 6800, [coverFade] { coverFade->set_can_target(false); });

    // The column is placed by the page (size_allocate_vfunc): where it is
    // drawn is where it takes the pointer, also while it moves.
    column_ = buildColumn();
    column_->set_halign(Gtk::Align::CENTER);
    column_->set_valign(Gtk::Align::START);
    layers_->add_overlay(*column_);
    // After makeRoomAtMs, room_ runs from 0 to 1 over makeRoomMs and each frame queues an
    // allocation, so columnTop moves the column from centred to below the card; returning false
    // makes this timeout fire once.
    makeRoom_ = Glib::signal_timeout().connect(
        [this] {
            roomAnim_.start(
                makeRoomMs,
                [this](double t) {
                    room_ = t;
                    queue_allocate();
                },
                &easeOutCubic);
            return false;
        },
        makeRoomAtMs);

    // Autoplay only with two or more features; nextFeature refuses fewer as well.
    if (state.features.size() > 1)
        autoplay_ = ui::everyWhileAlive(*this, featureMs, [this] {
            nextFeature();
            return true;
        });
}

NVersPage::~NVersPage() {
    // The one-shot timeout is not tied to the widget, so it is disconnected here; otherwise it
    // could start roomAnim_ on a destroyed page.
    makeRoom_.disconnect();
    autoplay_.disconnect();
    uncover_.disconnect();
}

// Ownership of the new page goes to pushAndWait, and this completes when that call does.
Task<void> NVersPage::open(bool skippable) { co_await AppFrame::pushAndWait(std::make_unique<NVersPage>(skippable)); }

Gtk::Widget* NVersPage::buildColumn() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    col->set_name("new-version-column");

    auto* heading =
        oneLine("A new version is here!", {.center = true, .fontWeight = 400, .letterSpacing = -1.2, .size = 30});
    // Visible from the first frame; the Dy steps that follow are shares of the heading's height:
    // -0.8 to -0.3 during the first second, then -0.3 to 0 from 2 to 3 s.
    auto* headingDrift = fadeIn(heading, 0);
    // It sinks into its place: by half its height at once, by the last 0.3
    // of it at 2 seconds.
    headingDrift->step(What::Dy, 0, 1000, -0.8, -0.3, &easeOutCubic).step(What::Dy, 2000, 1000, -0.3, 0, &easeOutCubic);
    headingDrift->set_halign(Gtk::Align::CENTER);
    col->append(*headingDrift);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    row->set_halign(Gtk::Align::CENTER);
    row->append(*oneLine("(" + std::to_string(AppData::buildNumber) + ") ", {.fontWeight = 300, .size = 10}));
    // The current version appears at 2.3 s, moving from an offset of two thirds of its height to
    // its place.
    auto* old = fadeIn(oneLine(AppData::appVersion + " ", {.fontWeight = 100, .letterSpacing = -3, .size = 60}), 2300);
    old->step(What::Dy, 2300, 1000, 2.0 / 3, 0, &easeOutCubic);
    row->append(*old);
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name("go-next-symbolic");
    arrow->set_pixel_size(60);
    if (auto fg = ui::paletteColor("fg")) arrow->add_css_class(ui::DynCss::klass("color:" + ui::cssColor(*fg) + ";"));
    arrow->set_valign(Gtk::Align::CENTER);
    auto* arrowDrift = fadeIn(arrow, 3000);
    // The arrow appears at 3 s and slides in from one full width to the left.
    arrowDrift->step(What::Dx, 3000, 1000, -1, 0, &easeOutCubic);
    row->append(*arrowDrift);
    // The new version number is drawn in a gradient with stops at 0.2, 0.5 and 1.0 and appears at
    // 3.3 s.
    auto* fresh = Gtk::make_managed<GradientText>(
        " " + state.vers, TextOptions{.fontWeight = 500, .letterSpacing = -3, .size = 60},
        std::vector<std::pair<double, Color>>{{0.2, 0xFFFFFFFF}, {0.5, 0xFF64B5F6}, {1.0, 0xFF1976D2}}, 2);
    fresh->set_name("new-version-number");
    auto* freshDrift = fadeIn(fresh, 3300);
    freshDrift->step(What::Dy, 3300, 1000, 0.45, 0, &easeOutCubic);
    freshDrift->set_valign(Gtk::Align::CENTER);
    row->append(*freshDrift);
    row->append(*oneLine(" (" + std::to_string(state.versInt) + ")", {.fontWeight = 300, .size = 10}));
    // The row also fades in from 0, and the nested opacities multiply: the old version still waits
    // until 2.3 s, the arrow until 3 s.
    auto* rowDrift = fadeIn(row, 0);
    rowDrift->step(What::Dy, 0, 1000, 0.3, 0, &easeOutCubic);
    col->append(*rowDrift);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    buttons->set_halign(Gtk::Align::CENTER);
    // When the page cannot be skipped, the Skip button is only slightly lighter (1.04 against
    // 1.4); it still calls skipPressed, which leaves the decision to state.skip.
    auto* skip = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this] { skipPressed(); },
                                                             .text = " Skip Release ",
                                                             .lighten = true,
                                                             .lightenFactor = state.skippable ? 1.4 : 1.04});
    skip->set_name("Skip Release");
    ui::setAccessibleLabel(*skip, "Skip Release");
    buttons->append(*skip);
    auto* download = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this] { downloadPressed(); }, .text = " Download ", .lighten = true, .lightenFactor = 1.4});
    download->set_name("Download");
    ui::setAccessibleLabel(*download, "Download");
    buttons->append(*download);
    // The buttons fade in from 1 s.
    col->append(*fadeIn(buttons, 1000));
    return col;
}

Gtk::Widget* NVersPage::buildFeature(const ReleaseFeature& f) {
    auto* view = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    view->set_name("feature");
    // Without a picture the feature is centred text only; with one, the picture sits above a
    // left-aligned title and description, pushed to the bottom.
    if (!f.imgLink) {
        view->set_margin(20);
        view->set_valign(Gtk::Align::CENTER);
        auto* title =
            WidsManager::getText(f.title, {.center = true, .fontWeight = 500, .letterSpacing = -0.8, .size = 25});
        auto* desc = WidsManager::getText(
            f.desc, {.center = true, .fontWeight = 300, .height = 1, .letterSpacing = -0.05, .size = 15.45});
        desc->set_wrap(true);
        view->append(*title);
        view->append(*desc);
        return view;
    }
    view->set_margin(10);
    view->set_valign(Gtk::Align::END);
    view->append(*ReleaseCard::picture(*f.imgLink));
    auto* title = WidsManager::getText(f.title, {.size = 20});
    title->set_margin_top(10);
    title->set_halign(Gtk::Align::START);
    auto* desc = WidsManager::getText(f.desc, {.size = 10});
    desc->set_halign(Gtk::Align::START);
    desc->set_wrap(true);
    view->append(*title);
    view->append(*desc);
    return view;
}

// share 0 keeps the column centred in the area and 1 moves it to clear; e.g. with centred 280 and
// clear 500, share 0.5 gives 280 + 110 = 390.
int NVersPage::columnTop(int pageHeight, int columnHeight, int cardTop, double share) {
    // The area above the 40-pixel strip at the bottom.
    const int area = std::max(0, pageHeight - 40);
    const int centred = std::max(0, (area - columnHeight) / 2);
    // Below the card with a gap, but never past the area's bottom.
    const int clear = std::max(centred, std::min(cardTop + ReleaseCard::height + 10, area - columnHeight));
    return centred + int(std::lround((clear - centred) * share));
}

void NVersPage::size_allocate_vfunc(int width, int height, int baseline) {
    // The card's left edge at half the width less 300, its top at half the
    // height less 300; higher where the column would find no room under it.
    int colMin = 0, colH = 0, a = 0, b = 0;
    column_->measure(Gtk::Orientation::VERTICAL, -1, colMin, colH, a, b);
    // (A measured size includes the margins this places it with.)
    colH -= column_->get_margin_top() + column_->get_margin_bottom();
    int left = std::max(0, width / 2 - 300);
    // Half the height less 300, pulled up so that card, 10-pixel gap, column and the 40-pixel
    // strip all fit, and never above 0.
    int top = std::max(0, std::min(height / 2 - 300, height - 40 - colH - 10 - ReleaseCard::height));
    int colTop = columnTop(height, colH, top, room_);
    // New margins are applied later in an idle callback rather than during this allocation; the
    // comparison stops each allocation from queueing another once the margins match.
    if (card_->get_margin_start() != left || card_->get_margin_top() != top || column_->get_margin_top() != colTop) {
        ui::idleWhileAlive(*this, [this, left, top, colTop] {
            card_->set_margin_start(left);
            card_->set_margin_top(top);
            column_->set_margin_top(colTop);
        });
    }
    // The overlay is allocated with the margins as they stand, so changed margins take effect on
    // the following allocation.
    ui::Bin::size_allocate_vfunc(width, height, baseline);
}

void NVersPage::nextFeature() {
    if (state.features.size() < 2) return;
    // Wraps around: with 3 features, index 2 goes back to 0.
    shown_ = (shown_ + 1) % state.features.size();
    carousel_->set_visible_child("feature" + std::to_string(shown_));
    state.show(shown_);
    card_->setPlain(!state.imgLink, true);
}

void NVersPage::skipPressed() {
    // The page stays unless state.skip accepts.
    if (!state.skip()) return;
    // Without a frame from AppFrame::get, nothing is popped.
    if (auto* f = AppFrame::get()) f->pop();
}

void NVersPage::downloadPressed() { state.download(); }

} // namespace torvia
