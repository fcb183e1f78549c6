// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/scriptsui/ScriptsUiState.hpp"

#include "maintenance/newscript/NewScript.hpp"
#include "maintenance/scriptsui/CustomScripts.hpp"

namespace torvia {

ScriptsUiState::ScriptsUiState(std::function<void()> redraw) : redraw_(std::move(redraw)) {}

// Revoking here makes a pending add() see its guard as dead, so it does not call back into a
// destroyed page.
ScriptsUiState::~ScriptsUiState() { life_.revoke(); }

const nlohmann::ordered_json& ScriptsUiState::customScripts() const { return CustomScripts::entries(); }

bool ScriptsUiState::toggle(size_t index) {
    CustomScripts::toggle(index);
    // The result is read back from the document after the change, so an index that no longer
    // exists gives false.
    return index < customScripts().size() && CustomScripts::runs(customScripts()[index]);
}

void ScriptsUiState::remove(size_t index) {
    CustomScripts::remove(index);
    if (redraw_) redraw_();
}

Task<void> ScriptsUiState::add(Gtk::Widget& context) {
    auto alive = life_.guard();
    // The callback is copied before the await, so the task does not read a member after resuming.
    // It is called only when the guard shows the state is still alive.
    auto redraw = redraw_;
    co_await NewScript::addNewScript(context);
    if (alive && redraw) redraw();
}

} // namespace torvia
