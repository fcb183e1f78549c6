// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/newscript/Dialogs.hpp"

#include "maintenance/dialogs/FramedDialog.hpp"
#include "maintenance/newscript/UserInt.hpp"
#include "ui/WidsManager.hpp"

#include <algorithm>

namespace torvia {

namespace {

Gtk::Widget* newScriptPanel(int w, int h, std::function<void()> close) {
    auto [pw, ph] = Dialogs::panelSize(w, h);
    auto* form = Gtk::make_managed<UserInt>(std::move(close));
    return WidsManager::getContainer({.child = form, .width = pw, .height = ph, .opacity = 0.8});
}

} // namespace

std::pair<double, double> Dialogs::panelSize(double w, double h) {
    return {std::min(w / 1.1, 450.0), std::min(h / 2, 300.0)};
}

// A plain function: the dialog's look is bound before any coroutine frame
// exists. Clicks beside the panel fall on the backdrop and do nothing.
Task<void> Dialogs::newFrame(Gtk::Widget& context) {
    return FramedDialog::run(
        context, &newScriptPanel,
        {.title = "New Script", .backdropCss = "background-color: rgba(0, 0, 0, 0.4);", .appear = true});
}

} // namespace torvia
