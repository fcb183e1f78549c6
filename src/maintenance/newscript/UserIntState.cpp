// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/newscript/UserIntState.hpp"

#include "core/SystemInfo.hpp"
#include "maintenance/scriptsui/CustomScripts.hpp"
#include "ui/PageLinks.hpp"

#include <glib.h>

namespace torvia {

UserIntState::UserIntState(std::function<void()> redraw) : redraw_(std::move(redraw)) {}

UserIntState::~UserIntState() { life_.revoke(); }

// The guard is taken before the await so the coroutine can tell afterwards whether this state was
// destroyed while the chooser was open.
Task<void> UserIntState::chooseFile(Gtk::Window* parent) {
    auto alive = life_.guard();
    std::optional<std::string> picked;
    try {
        auto& pick = pageLinks().pickFile;
        // Without a pickFile hook, picked stays empty and the path is left as it was.
        if (pick) picked = co_await pick(parent);
    } catch (const std::exception&) {
        // A chooser that fails leaves the path as it was.
    }
    // A destroyed state, a cancelled chooser or a failed one all end here without touching txt.
    if (!alive || !picked) co_return;
    txt = *picked;
    if (redraw_) redraw_();
}

std::string UserIntState::defaultName(const std::string& path) {
    size_t slash = path.rfind('/');
    // E.g. "/home/u/run me.sh " gives "run me.sh"; a path ending in "/" gives an empty name.
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    auto space = [](char c) { return g_ascii_isspace(c); };
    size_t b = 0, e = last.size();
    while (b < e && space(last[b])) ++b;
    while (e > b && space(last[e - 1])) --e;
    return last.substr(b, e - b);
}

bool UserIntState::addScript() {
    if (txt.empty()) return false;
    // Only an empty name is replaced; a name of spaces alone is kept as typed.
    if (scriptName.empty()) scriptName = defaultName(txt);
    CustomScripts::append(scriptName, CustomScripts::absoluteLocation(txt, SystemInfo::homeDir));
    return true;
}

} // namespace torvia
