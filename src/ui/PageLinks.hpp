// SPDX-License-Identifier: GPL-3.0-or-later
//
// The links between pages, and from pages to operations that live in other
// parts of the program: one set for the whole process. A page calls
// pageLinks().<link>; it never names the page or feature at the other end,
// so feature folders stay independent of each other.
//
// Production values are set in one place, wirePageLinks() in
// src/app/PageWiring.cpp, the only code that knows every page; every link
// is set there, and a page calls its links without asking whether they
// are (an empty one raises std::bad_function_call: a fault of the wiring).
// Tests replace single links and put the production set back afterwards
// (test::SavedPageLinks).
#pragma once

#include "platform/CommandRunner.hpp"
#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace torvia {

// What the colour editor opens on.
struct ColourEditorRequest {
    std::string cssPath;
    bool updateAppColours = true;
    bool keepSystem = false;
};

struct PageLinks {
    using PageMaker = std::function<std::unique_ptr<Gtk::Widget>()>;
    // A tab's page; the callback is the main window's refresh (empty for
    // the About tab).
    using TabMaker = std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> refresh)>;

    // ---- Start-up: root, splash, dependency-check page ----

    // The update check: true when no update is due; raises when the version
    // document is empty or incomplete.
    std::function<Task<bool>(bool minCheck)> isLatestUpdate;
    // Whether the extension with this UUID is installed; raises when the
    // installed extensions cannot be listed.
    std::function<Task<bool>(std::string uuid)> extensionInstalled;
    // Asks GNOME Shell to install the extension; the installer's answer.
    std::function<Task<std::string>(std::string uuid)> installExtension;
    // The splash's next pages.
    PageMaker dependencyPage;
    PageMaker mainWindow;
    // The new-version page, shown until it is closed. Empty: not shown.
    std::function<Task<void>(bool skippable)> showNewVersionPage;
    // The unattended start-up modes: the backup page in its create-config
    // mode writing into a folder, and the apply-config page applying an
    // archive unattended. onDone is the root's refresh.
    std::function<std::unique_ptr<Gtk::Widget>(std::string folder, std::function<void()> onDone)> createConfigPage;
    std::function<std::unique_ptr<Gtk::Widget>(std::string archive, std::function<void()> onDone)> applyConfigPage;

    // ---- Main window ----

    // The remote-settings fetch; raises nothing.
    std::function<Task<void>()> suggestionsFetch;
    // The background backup of the given parts into the folder, on a
    // worker. Empty: no start-up backup runs.
    std::function<Task<void>(std::string home, nlohmann::ordered_json selection, std::string folder)> backupRun;
    // Sets the main window's busy flag: while it is set the window is dimmed
    // and ignores input (the tab calls the refresh callback after it).
    std::function<void(bool busy)> setAppBusy;
    // The six tabs.
    TabMaker themeTab, iconsTab, configTab, extensionsTab, settingsTab, aboutTab;
    // The theme store ("Themes" or "Icons"), the extension store and the
    // local installer (onClose: the installer went).
    std::function<std::unique_ptr<Gtk::Widget>(std::string type)> themeStorePage;
    PageMaker extensionStorePage;
    std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> onClose)> installerPage;

    // ---- Theme tab ----

    // Starts the enabled custom scripts without waiting for them. Empty:
    // nothing runs.
    std::function<void()> executeScripts;
    // Opens the colour editor on a CSS file; completes when it closes.
    std::function<Task<void>(Gtk::Widget& context, ColourEditorRequest request)> openColourEditor;
    // Opens the new-theme page on a base theme folder; completes when it
    // closes.
    std::function<Task<void>(Gtk::Widget& context, std::string baseThemeFolder)> openNewTheme;
    // Opens the Adaptive Theming settings page with the refresh callback;
    // completes when it closes.
    std::function<Task<void>(Gtk::Widget& context, std::function<void()> refresh)> openAdaptiveSettings;
    // Derives the theme colours from the wallpaper in the given style
    // ("tint"); may raise. Empty: nothing is derived.
    std::function<Task<void>(std::string style)> genColours;
    // Opens the online wallpaper page; completes when it closes.
    std::function<Task<void>(Gtk::Widget& context)> openOnlineWallpapers;
    // Opens the pack preview page on a pack's descriptor and number;
    // completes when it closes.
    std::function<Task<void>(Gtk::Widget& context, nlohmann::json descriptor, int number)> openPackPreview;
    // File choosers: the picked path, or nullopt when cancelled.
    std::function<Task<std::optional<std::string>>(Gtk::Window* parent)> pickFile;
    std::function<Task<std::optional<std::string>>(Gtk::Window* parent)> pickFolder;
    // The same for a folder, the chooser opening in a given folder.
    std::function<Task<std::optional<std::string>>(Gtk::Window* parent, std::string start)> pickFolderAt;

    // ---- Premium packs ----

    // Sets the desktop wallpaper.
    std::function<Task<void>(std::string picture)> setWallpaper;
    // Starts a command without waiting for it; a failure is printed with
    // the label.
    std::function<void(std::vector<std::string> argv, CommandOptions options, std::string label)> startCommand;

    // ---- Settings tab ----

    // Opens the custom-scripts page; completes when it closes.
    std::function<Task<void>(Gtk::Widget& context)> openCustomScripts;

    // ---- Self-update ----

    // The updater page on a release archive and its published SHA-256;
    // completes when the page was left (the update failed).
    std::function<Task<void>(std::string address, std::string sha256)> showUpdater;
};

// The process's links (UI thread only).
PageLinks& pageLinks();

} // namespace torvia
