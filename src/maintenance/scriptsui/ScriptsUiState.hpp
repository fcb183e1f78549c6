// SPDX-License-Identifier: GPL-3.0-or-later
// What the custom-scripts page shows and does: the stored list, the switch
// and remove of an entry, and the New Script form.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>

namespace Gtk {
class Widget;
}

namespace torvia {

class ScriptsUiState {
public:
    // redraw: shows the list again.
    explicit ScriptsUiState(std::function<void()> redraw);
    ~ScriptsUiState();
    ScriptsUiState(const ScriptsUiState&) = delete;
    ScriptsUiState& operator=(const ScriptsUiState&) = delete;

    // The list stored under "CUSTOMSCRIPTS" itself, or an empty list when
    // the key is absent; taken again at every call, so a list the form has
    // just created shows at once.
    const nlohmann::ordered_json& customScripts() const;

    // The switch of an entry: "run" negated and stored; the new value.
    bool toggle(size_t index);
    // The close button of an entry: removed and stored; the page redraws.
    void remove(size_t index);
    // The add button: the New Script form, then the page redraws.
    Task<void> add(Gtk::Widget& context);

private:
    std::function<void()> redraw_;
    Liveness life_;
};

} // namespace torvia
