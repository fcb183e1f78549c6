// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/newscript/NewScript.hpp"

#include "maintenance/newscript/Dialogs.hpp"

namespace torvia {

// Awaits the dialog's task, so this completes only after the New Script dialog has closed.
Task<void> NewScript::addNewScript(Gtk::Widget& context) { co_await Dialogs::newFrame(context); }

} // namespace torvia
