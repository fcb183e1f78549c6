// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/scripts/NewScript.hpp"

#include "maintenance/scripts/Dialogs.hpp"

namespace torvia {

// Completes when the dialog opened by Dialogs::newFrame has finished; the caller redraws after
// that.
Task<void> NewScript::addNewScript(Gtk::Widget& context) { co_await Dialogs::newFrame(context); }

} // namespace torvia
