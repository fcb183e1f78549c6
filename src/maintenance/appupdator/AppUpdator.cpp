// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/appupdator/AppUpdator.hpp"

#include "core/SystemInfo.hpp"
#include "maintenance/appupdator/UpdateProgressBar.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

namespace torvia {

// The link member is copied from the parameter before the body moves that parameter into the
// state, so the member keeps the address.
AppUpdator::AppUpdator(std::string link, std::string sha256, AppUpdatorState::Hooks hooks)
    : Glib::ObjectBase("TorviaAppUpdator"), link(link) {
    set_name("updater-page");
    if (auto bg = ui::paletteColor("bg"))
        add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->set_valign(Gtk::Align::CENTER);
    column->set_margin(18);
    setChild(column);
    // Leaving the page (only possible once the update failed, or when the
    // program closes) stops a download still running; the install steps
    // are never cut short.
    auto alive = alive_.guard();
    // The hook holds a guard, so progress that arrives after the page is destroyed does not touch
    // its widgets.
    hooks.redraw = [this, alive] {
        if (alive) redraw();
    };
    hooks.download.cancellable = alive.cancellable();
    state_ =
        std::make_shared<AppUpdatorState>(SystemInfo::homeDir, std::move(link), std::move(sha256), std::move(hooks));

    title_ = WidsManager::getText("Downloading Update", {.center = true, .size = 30});
    title_->set_name("updater-title");
    column->append(*title_);
    bar_ = Gtk::make_managed<UpdateProgressBar>();
    bar_->set_halign(Gtk::Align::CENTER);
    bar_->set_margin_top(20);
    column->append(*bar_);
    note_ = WidsManager::getText(waitText, {.center = true});
    note_->set_margin_top(18);
    note_->set_justify(Gtk::Justification::CENTER);
    column->append(*note_);
    failure_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    failure_->set_margin_top(18);
    column->append(*failure_);
    // The title, bar and note must already exist, because redraw dereferences them; this first
    // call shows the waiting state.
    redraw();
    // The update starts last, once the state and every widget are in place.
    spawn(run(), "update");
}

AppUpdator::~AppUpdator() { alive_.revoke(); }

Task<void> AppUpdator::open(std::string link, std::string sha256) {
    co_await AppFrame::pushAndWait(std::make_unique<AppUpdator>(std::move(link), std::move(sha256)));
}

Task<void> AppUpdator::run() {
    auto alive = alive_.guard();
    // The state lives until the update has ended, also when the page went
    // meanwhile.
    std::shared_ptr<AppUpdatorState> state = state_;
    // Awaiting through the local shared copy keeps the state alive even if the page is destroyed
    // mid-update.
    co_await state->start();
    if (alive) redraw();
}

void AppUpdator::size_allocate_vfunc(int width, int height, int baseline) {
    ui::Bin::size_allocate_vfunc(width, height, baseline);
    // Only a change of width resizes the bar; a height-only change does nothing more.
    if (width == width_) return;
    width_ = width;
    // Half as wide as the page, set on the next idle moment (never inside an
    // allocation).
    ui::idleWhileAlive(*this, [this] { bar_->set_size_request(std::max(0, width_ / 2), 10); });
}

void AppUpdator::redraw() {
    const AppUpdatorState& st = *state_;
    // The download share stays below 1 until the file is complete, so 1 marks the switch to the
    // install's progress.
    bool downloading = st.downloadProgress < 1;
    title_->set_text(downloading ? "Downloading Update" : "Installing Update");
    if (downloading && !st.lengthKnown) bar_->setIndeterminate();
    else bar_->setFraction(downloading ? st.downloadProgress : st.installProgress);
    int ww = 0;
    // Without a window root the width stays 0 and the default style applies; for example, a
    // 400-pixel window gives size 9, and an 800-pixel one gives the default.
    if (auto* win = dynamic_cast<Gtk::Window*>(get_root())) ww = win->get_width();
    WidsManager::styleLabel(*note_,
                            WidsManager::textStyle(ww > 0 && ww < 450 ? TextOptions{.size = 9} : TextOptions{}));

    if (st.error.empty()) return;
    title_->set_text("Update failed");
    note_->set_text(st.error);
    note_->set_name("updater-error");
    bar_->set_visible(false);
    // Later redraws after a failure find the Back button already there and do not add a second
    // one.
    if (failure_->get_first_child()) return;
    auto* back = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [] {
                                                                     // Popping leaves the page, which is when open
                                                                     // completes.
                                                                     if (auto* f = AppFrame::get()) f->pop();
                                                                 },
                                                             .text = " Back ",
                                                             .lighten = true});
    back->set_name("Back");
    back->set_halign(Gtk::Align::CENTER);
    failure_->append(*back);
}

} // namespace torvia
