// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/updater/AppUpdator.hpp"

#include "core/SystemInfo.hpp"
#include "maintenance/updater/UpdateProgressBar.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/window.h>

namespace torvia {

AppUpdator::AppUpdator(std::string link, std::string sha256, AppUpdatorState::Hooks hooks)
    : Gtk::Box(Gtk::Orientation::VERTICAL), link(link) {
    set_name("updater-page");
    set_valign(Gtk::Align::CENTER);
    set_halign(Gtk::Align::FILL);
    set_margin(18);
    if (auto bg = ui::paletteColor("bg")) add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    // The state reports progress through this hook, so every report redraws these widgets. The
    // hook is set before the state takes ownership of the hooks.
    hooks.redraw = [this] { redraw(); };
    state_ = std::make_unique<AppUpdatorState>(SystemInfo::homeDir, std::move(link), std::move(sha256), std::move(hooks));

    title_ = WidsManager::getText("Downloading Update", {.center = true, .size = 30});
    title_->set_name("updater-title");
    append(*title_);
    bar_ = Gtk::make_managed<UpdateProgressBar>();
    bar_->set_halign(Gtk::Align::CENTER);
    bar_->set_margin_top(20);
    append(*bar_);
    note_ = WidsManager::getText(waitText, {.center = true});
    note_->set_margin_top(18);
    note_->set_justify(Gtk::Justification::CENTER);
    append(*note_);
    failure_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    failure_->set_margin_top(18);
    append(*failure_);
    // Every widget redraw reads is built before this first call and before run starts.
    redraw();
    // The guard lets run skip its final redraw when the page has been destroyed meanwhile.
    spawn(run(this, alive_.guard()), "update");
}

AppUpdator::~AppUpdator() { alive_.revoke(); }

Task<void> AppUpdator::open(std::string link, std::string sha256) {
    co_await AppFrame::pushAndWait(std::make_unique<AppUpdator>(std::move(link), std::move(sha256)));
}

Task<void> AppUpdator::run(AppUpdator* self, Liveness::Guard alive) {
    // The state lives as long as the page; the update is never left half
    // way by the page (it has no way back while it runs).
    co_await self->state_->start();
    if (alive) self->redraw();
}

// The bar is half the page's width and 10 high, set again only when the width changes. For
// example, an 800-wide page gives a 400-wide bar.
void AppUpdator::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::Box::size_allocate_vfunc(width, height, baseline);
    if (width != width_) {
        width_ = width;
        bar_->set_size_request(std::max(0, width / 2), 10);
    }
}

void AppUpdator::redraw() {
    const AppUpdatorState& st = *state_;
    // The download counts as finished once downloadProgress reaches 1. Before that, the bar shows
    // the download, or runs indeterminate while the length is unknown; after it, the bar shows
    // install progress.
    bool downloading = st.downloadProgress < 1;
    title_->set_text(downloading ? "Downloading Update" : "Installing Update");
    if (downloading && !st.lengthKnown) bar_->setIndeterminate();
    else bar_->setFraction(downloading ? st.downloadProgress : st.installProgress);
    int ww = 0;
    if (auto* win = dynamic_cast<Gtk::Window*>(get_root())) ww = win->get_width();
    // The note uses size 9 text while the window is between 1 and 449 wide. When no window is
    // found, ww stays 0 and the default size is used.
    WidsManager::styleLabel(*note_, WidsManager::textStyle(ww > 0 && ww < 450 ? TextOptions{.size = 9} : TextOptions{}));

    // Without an error, redraw ends here. The failure view is built once: the first redraw with an
    // error fills failure_, and later redraws stop here because failure_ then has a child.
    if (st.error.empty() || failure_->get_first_child()) return;
    title_->set_text("Update failed");
    note_->set_text(st.error);
    note_->set_name("updater-error");
    bar_->set_visible(false);
    // Back pops the frame when one exists, leaving the failed update page.
    auto* back = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [] { if (auto* f = AppFrame::get()) f->pop(); }, .text = " Back ", .lighten = true});
    back->set_name("Back");
    back->set_halign(Gtk::Align::CENTER);
    failure_->append(*back);
}

} // namespace torvia
