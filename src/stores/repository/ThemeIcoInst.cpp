// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemeIcoInst.hpp"

#include "core/SystemInfo.hpp"
#include "platform/Failure.hpp"
#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Layout.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include <iostream>

namespace torvia {

// An empty home falls back to SystemInfo::homeDir; state_ exists before the first rebuildNow reads
// its selection.
ThemeIcoInst::ThemeIcoInst(std::vector<std::string> packages, bool forThemes, std::string home)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      state_(packages, forThemes, home.empty() ? SystemInfo::homeDir : std::move(home)) {
    set_name("themeIcoInst");
    set_hexpand(true);
    set_vexpand(true);
    // The background is set only when the palette has "bg"; otherwise the toolkit's default shows.
    if (auto bg = ui::paletteColor("bg"))
        add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    // The first build happens directly, not through idle_, so the page has content as soon as it
    // is constructed.
    rebuildNow();
}

ThemeIcoInst::~ThemeIcoInst() { alive_.revoke(); }

// Deferred through idle_, because rebuildNow removes every child, including the button whose tap
// handler is running.
void ThemeIcoInst::rebuild() { idle_.queue(); }

void ThemeIcoInst::rebuildNow() {
    while (auto* c = get_first_child()) remove(*c);
    append(*WidsManager::gtkAppBar(*this));
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    col->set_margin(20);
    auto* title = WidsManager::getText("Installer", {.fontWeight = 600, .size = 30});
    title->set_name("pickerTitle");
    col->append(*title);
    col->append(*WidsManager::getText(noticeText));

    auto* flow = ui::tapFlow(8, 8);
    flow->set_name("packages");
    flow->set_margin_top(20);
    // Each button captures its index i, so toggle(i) flips the same selection entry the button
    // shows.
    for (size_t i = 0; i < state_.selection.size(); ++i) {
        const auto& [path, chosen] = state_.selection[i];
        const std::string label = ThemeIcoInstState::label(path);
        // The border marks a chosen package; a tap flips the entry and rebuilds, so the border and
        // the "(chosen)" label follow it.
        auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                  [this, i] {
                                                                      state_.toggle(i);
                                                                      rebuild();
                                                                  },
                                                              .text = label,
                                                              .lighten = true,
                                                              .border = chosen});
        b->set_name("package-" + label);
        // The full path is the tooltip, since the label shows only the last segment and two
        // packages may share it.
        b->set_tooltip_text(path);
        ui::setAccessibleLabel(*b, label + (chosen ? " (chosen)" : ""));
        flow->append(*b);
    }
    col->append(*flow);

    // Each press spawns its own installPressed task.
    auto* install =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [this] { spawn(installPressed(), "Package install"); },
                                                    .text = "Install",
                                                    .lighten = true,
                                                    .rounded = true});
    install->set_name("pickerInstall");
    install->set_halign(Gtk::Align::END);
    install->set_margin_top(30);
    col->append(*install);

    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*col);
    append(*scroll);
}

Task<void> ThemeIcoInst::installPressed() {
    // The guard is taken before any await, so the code after the install can tell whether the page
    // still exists.
    auto alive = alive_.guard();
    MessageDialog* wait = WidsManager::showMessage(*this, ThemeIcoInstState::installingText, "Info");
    wait->set_name("installing");
    // The dialog goes when the user closes it; only a dialog still there is closed.
    auto open = std::make_shared<bool>(true);
    // The flag is shared between the hide handler and this task, so a dialog the user already
    // closed is not dismissed again.
    wait->signal_hide().connect([open] { *open = false; });
    std::string failure;
    try {
        // Copies the chosen packages in order; the first exception ends the copy, and its message
        // is kept for the error dialog.
        co_await state_.install();
    } catch (const std::exception& e) {
        reportFailure("Install failed", e);
        failure = e.what();
    }
    // The wait dialog is dismissed whether or not the page is still alive.
    if (*open) wait->dismiss();
    // Once the page has gone, no result dialog is shown.
    if (!alive) co_return;
    // A copy that failed (a full disk, say) is said, never left at "Installing".
    if (!failure.empty()) {
        WidsManager::showMessage(*this, failure, "Error")->set_name("installFailed");
        co_return;
    }
    // Reached only when failure is empty; the dialog is named "installed".
    WidsManager::showMessage(*this, ThemeIcoInstState::installedText, "Info")->set_name("installed");
}

} // namespace torvia
