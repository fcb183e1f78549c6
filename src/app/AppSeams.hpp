// Links from the start-up pages to operations that live in other parts of
// the program (update check, remote settings, extension installer, backup
// runner, new-version page, tab pages). Each link is a settable function
// with its production value in AppSeams.cpp; tests replace them.
#pragma once

#include "core/ThemeManager.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Gtk { class Widget; }

namespace torvia {

struct AppSeams {
    // The update check: true when no update is due; raises when the version
    // document is empty or incomplete.
    static std::function<Task<bool>(bool minCheck)> isLatestUpdate;
    // The remote-settings fetch; raises nothing.
    static std::function<Task<void>()> suggestionsFetch;
    // Whether the extension with this UUID is installed; raises when the
    // installed extensions cannot be listed.
    static std::function<Task<bool>(std::string uuid)> extensionInstalled;
    // Asks GNOME Shell to install the extension; the installer's answer.
    static std::function<Task<std::string>(std::string uuid)> installExtension;
    // The background backup of the given parts into the folder, on a worker.
    // Empty: no start-up backup runs.
    static std::function<Task<void>(std::string home, nlohmann::json selection, std::string folder)> backupRun;
    // Shows the new-version page and completes when it is closed. Empty: no
    // page is shown.
    static std::function<Task<void>(bool skippable)> showNewVersionPage;
    // Makes the page of a tab (0 Theme ... 5 About). The callback is the
    // window's refresh.
    static std::function<std::unique_ptr<Gtk::Widget>(int tab, std::function<void()> refresh)> tabPage;
    // Makes the theme store ("Themes" or "Icons"), the extension store and
    // the local installer. Empty: the button says the page is not available.
    static std::function<std::unique_ptr<Gtk::Widget>(std::string type)> themeStorePage;
    static std::function<std::unique_ptr<Gtk::Widget>()> extensionStorePage;
    static std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> onClose)> installerPage;
    // Where the installed program lives, relative to the home folder.
    static std::string installedProgram; // "ruo/apps/Torvia/torviadesk"
    // The maker's contact page, named in the second first-run dialog.
    static std::string contactPage;
};

} // namespace torvia
