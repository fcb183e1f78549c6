// SPDX-License-Identifier: GPL-3.0-or-later
//
// The links between pages, and from pages to operations that live in other
// parts of the program: one set for the whole process. A page calls
// pageLinks().<link>; it never names the page or feature at the other end,
// so feature folders stay independent of each other. A link is only for
// what the page's layer may not include (another feature folder, the app);
// what lies in a layer it may include it calls directly, and a test that
// replaces that gives it to the page's state as a constructor parameter.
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

    // Each comment ends with the production target wirePageLinks() sets.

    // ---- Start-up: root, splash, dependency-check page ----

    // The splash's next pages. Production: a new TorviaNotInstalled, a new
    // WidgetGTK.
    PageMaker dependencyPage;
    PageMaker mainWindow;
    // The unattended start-up modes: the backup page in its create-config
    // mode writing into a folder, and the apply-config page applying an
    // archive unattended. onDone is the root's refresh. Production: a
    // ConfigPage on a plain page with a 30-pixel margin, an ApplyConfig in
    // its "aply" mode.
    std::function<std::unique_ptr<Gtk::Widget>(std::string folder, std::function<void()> onDone)> createConfigPage;
    std::function<std::unique_ptr<Gtk::Widget>(std::string archive, std::function<void()> onDone)> applyConfigPage;

    // ---- Main window ----

    // Sets the main window's busy flag: while it is set the window is dimmed
    // and ignores input (the tab calls the refresh callback after it).
    // Production: WidgetGTKState::appBusy.
    std::function<void(bool busy)> setAppBusy;
    // The six tabs. Production: Appearances::forTab, a new IconPicker,
    // ConfigPage::forTab, ExtensionUi::forTab, a new AppSettings, a new
    // AboutPage.
    TabMaker themeTab, iconsTab, configTab, extensionsTab, settingsTab, aboutTab;
    // The theme store ("Themes" or "Icons"), the extension store and the
    // local installer (onClose: the installer went). Production: a new
    // ThemeIconInstaller, ExtsSurf::production, a new Installer.
    std::function<std::unique_ptr<Gtk::Widget>(std::string type)> themeStorePage;
    PageMaker extensionStorePage;
    std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> onClose)> installerPage;

    // ---- Theme tab ----

    // Starts the enabled custom scripts without waiting for them. Empty:
    // nothing runs. Production: ExecuteScript::execute, spawned.
    std::function<void()> executeScripts;
    // Opens the colour editor on a CSS file; completes when it closes.
    // Production: ChangeColors::open.
    std::function<Task<void>(Gtk::Widget& context, ColourEditorRequest request)> openColourEditor;
    // Opens the new-theme page on a base theme folder; completes when it
    // closes. Production: NewTheme::open.
    std::function<Task<void>(Gtk::Widget& context, std::string baseThemeFolder)> openNewTheme;
    // Opens the Adaptive Theming settings page with the refresh callback;
    // completes when it closes. Production: AdaptiveThemingSettings::open.
    std::function<Task<void>(Gtk::Widget& context, std::function<void()> refresh)> openAdaptiveSettings;
    // Derives the theme colours from the wallpaper in the given style
    // ("tint"); may raise. Empty: nothing is derived. Production:
    // AdaptiveTheming::genColours without adjustments.
    std::function<Task<void>(std::string style)> genColours;
    // Opens the online wallpaper page; completes when it closes.
    // Production: OnlineWallpaper::production, pushed with
    // AppFrame::pushAndWait.
    std::function<Task<void>(Gtk::Widget& context)> openOnlineWallpapers;
    // Opens the pack preview page on a pack's descriptor and number;
    // completes when it closes. Production: KxPlusPreview::open.
    std::function<Task<void>(Gtk::Widget& context, nlohmann::json descriptor, int number)> openPackPreview;
    // File choosers: the picked path, or nullopt when cancelled.
    // Production: FileChooser::pickFile, FileChooser::pickFolder.
    std::function<Task<std::optional<std::string>>(Gtk::Window* parent)> pickFile;
    std::function<Task<std::optional<std::string>>(Gtk::Window* parent)> pickFolder;
    // The same for a folder, the chooser opening in a given folder.
    // Production: FileChooser::pickFolderAt.
    std::function<Task<std::optional<std::string>>(Gtk::Window* parent, std::string start)> pickFolderAt;

    // ---- Premium packs ----

    // Sets the desktop wallpaper. Production: ThemeDt::setWallpaper.
    std::function<Task<void>(std::string picture)> setWallpaper;
    // Starts a command without waiting for it; a failure is printed with
    // the label. Production: PThemes::startDetached.
    std::function<void(std::vector<std::string> argv, CommandOptions options, std::string label)> startCommand;

    // ---- Settings tab ----

    // Opens the custom-scripts page; completes when it closes. Production:
    // ScriptsUi::open.
    std::function<Task<void>(Gtk::Widget& context)> openCustomScripts;

    // ---- Self-update ----

    // The updater page on a release archive and its published SHA-256;
    // completes when the page was left (the update failed). Production:
    // AppUpdator::open.
    std::function<Task<void>(std::string address, std::string sha256)> showUpdater;
};

// The process's links (UI thread only).
PageLinks& pageLinks();

} // namespace torvia
