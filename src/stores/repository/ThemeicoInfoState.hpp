// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the repository page and its actions: the screenshots, the
// install flow (clone, then the repository's own install script once the
// user agreed, or the package picker) and the clone's removal when the page
// closes. The page supplies how to ask, tell and open the picker.
#pragma once

#include "platform/Task.hpp"
#include "stores/StoreContext.hpp"
#include "stores/repository/ThemePackager.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class ThemeicoInfoState {
public:
    struct View {
        std::function<void()> rebuild;
        // Asks whether a downloaded install script may run; false (the
        // default answer) ends the install.
        std::function<Task<bool>(std::string question)> confirmScript;
        // A message dialog with a title ("Info", "Error").
        std::function<void(std::string text, std::string title)> message;
        // Opens the package picker above the page.
        std::function<void(std::vector<std::string> packages, bool forThemes)> openPicker;
    };

    ThemeicoInfoState(nlohmann::json repo, bool forThemes, StoreContext context, View view);
    // The page closes: the clone goes, once no terminal runs in it.
    ~ThemeicoInfoState();
    ThemeicoInfoState(const ThemeicoInfoState&) = delete;
    ThemeicoInfoState& operator=(const ThemeicoInfoState&) = delete;

    const nlohmann::json repo;
    const bool forThemes;
    std::vector<std::string> screenshots;
    const std::string cacheRoot;
    // false, or nothing while an install runs.
    std::optional<bool> installing = false;
    // The read-only clone-address field: "clone_url", or "N/A".
    const std::string cloneAddress;

    // Starts fetchRes without waiting for it.
    void start();
    // Fills screenshots; a failure is printed and leaves them empty.
    Task<void> fetchRes();
    // The Install button: install() between two rebuilds; a failure is
    // shown titled "Error".
    Task<void> installPressed();
    Task<void> install();

    // The temporary folder of the last install clone (empty: none).
    static std::string clonedDir;
    // The clone folder of this page's install, once made.
    std::string cloneFolder() const;

private:
    struct Clone;
    // The packager's question before a nested install script (a plain
    // function, so its captures live outside any coroutine frame).
    ThemePackager::ScriptRunner scriptRunner(Liveness::Guard alive);
    static Task<void> askAndRun(ThemeicoInfoState* self, Liveness::Guard alive, std::string folder);
    static Task<void> watchTerminal(std::shared_ptr<Clone> clone, Liveness::Guard alive, View view, std::string folder);

    StoreContext context_;
    View view_;
    std::shared_ptr<Clone> clone_;
    Liveness alive_;
};

} // namespace torvia
