// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PageWiring.hpp"

#include "app/TorviaNotInstalled.hpp"
#include "app/WidgetGTK.hpp"
#include "app/WidgetGTKState.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/aboutpage/AboutPage.hpp"
#include "maintenance/appupdator/AppUpdator.hpp"
#include "maintenance/config/ApplyConfig.hpp"
#include "maintenance/config/ConfigPage.hpp"
#include "maintenance/scriptsui/ExecuteScript.hpp"
#include "maintenance/scriptsui/ScriptsUi.hpp"
#include "stores/extensions/ExtensionUi.hpp"
#include "stores/extensions/ExtsSurf.hpp"
#include "stores/installer/Installer.hpp"
#include "stores/themestore/ThemeIconInstaller.hpp"
#include "stores/wallpapers/OnlineWallpaper.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettings.hpp"
#include "theming/appearances/Appearances.hpp"
#include "theming/editor/ChangeColors.hpp"
#include "theming/iconpicker/IconPicker.hpp"
#include "theming/newtheme/NewTheme.hpp"
#include "theming/packs/KxPlusPreview.hpp"
#include "theming/packs/PThemes.hpp"
#include "theming/settings/AppSettings.hpp"
#include "ui/AppFrame.hpp"
#include "ui/FileChooser.hpp"
#include "ui/PageLinks.hpp"

#include <gtkmm/box.h>
#include <gtkmm/widget.h>

namespace torvia {

namespace {

// Plain functions rather than lambdas, so no capture lives in a coroutine.

std::unique_ptr<Gtk::Widget> dependencyPage() { return std::make_unique<TorviaNotInstalled>(); }
std::unique_ptr<Gtk::Widget> mainWindow() { return std::make_unique<WidgetGTK>(); }

std::unique_ptr<Gtk::Widget> themeTab(std::function<void()> refresh) { return Appearances::forTab(std::move(refresh)); }
std::unique_ptr<Gtk::Widget> iconsTab(std::function<void()> refresh) {
    return std::make_unique<IconPicker>(std::move(refresh));
}

void setAppBusy(bool busy) { WidgetGTKState::appBusy = busy; }
std::unique_ptr<Gtk::Widget> extensionsTab(std::function<void()> refresh) {
    return ExtensionUi::forTab(std::move(refresh));
}
std::unique_ptr<Gtk::Widget> extensionStore() { return ExtsSurf::production(); }

// The online wallpaper page, pushed on the app frame until it is closed.
Task<void> onlineWallpapers(Gtk::Widget&) { co_await AppFrame::pushAndWait(OnlineWallpaper::production()); }

std::unique_ptr<Gtk::Widget> themeStore(std::string type) {
    return std::make_unique<ThemeIconInstaller>(std::move(type));
}
std::unique_ptr<Gtk::Widget> localInstaller(std::function<void()> onClose) {
    return std::make_unique<Installer>(std::move(onClose));
}

std::unique_ptr<Gtk::Widget> settingsTab(std::function<void()> refresh) {
    return std::make_unique<AppSettings>(std::move(refresh));
}

// The colour editor and the new-theme page, pushed on the app frame until
// they are closed.
Task<void> colourEditor(Gtk::Widget&, ColourEditorRequest r) {
    co_await ChangeColors::open(r.cssPath, r.updateAppColours, r.keepSystem);
}
Task<void> newTheme(Gtk::Widget&, std::string baseThemeFolder) { co_await NewTheme::open(std::move(baseThemeFolder)); }

// The pack preview page, pushed on the app frame until it is closed.
Task<void> packPreview(Gtk::Widget&, nlohmann::json descriptor, int number) {
    co_await KxPlusPreview::open(std::move(descriptor), number);
}

// The About tab takes no refresh callback.
std::unique_ptr<Gtk::Widget> aboutTab(std::function<void()>) { return std::make_unique<AboutPage>(); }

void executeScripts() { spawn(ExecuteScript::execute(), "custom scripts"); }

Task<void> customScripts(Gtk::Widget&) { co_await ScriptsUi::open(); }

// The main window's flags, for the backup and apply-config pages.
ConfigPage::Links mainWindowFlags() {
    return {.setAppBusy = &setAppBusy,
            .bgBackupRunning = [] { return WidgetGTKState::bgBackupRunning; },
            .setBgBackupRunning = [](bool running) { WidgetGTKState::bgBackupRunning = running; }};
}

std::unique_ptr<Gtk::Widget> configTab(std::function<void()> refresh) {
    return ConfigPage::forTab(std::move(refresh), mainWindowFlags());
}

// The unattended modes: the backup page on a plain page with a 30-pixel
// margin, and the apply-config page.
std::unique_ptr<Gtk::Widget> createConfigPage(std::string folder, std::function<void()> onDone) {
    auto plain = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    plain->set_name("create-config");
    plain->set_margin(30);
    plain->append(*Gtk::manage(new ConfigPage(std::move(onDone), std::move(folder), mainWindowFlags())));
    return plain;
}

std::unique_ptr<Gtk::Widget> applyConfigPage(std::string archive, std::function<void()> onDone) {
    return std::make_unique<ApplyConfig>(std::move(archive), std::move(onDone), std::string("aply"),
                                         mainWindowFlags().setAppBusy);
}

// Adaptive Theming: the Theme tab's runs ("tint", no adjustments) and its
// settings page.
Task<void> adaptiveColours(std::string style) {
    const AdaptiveAdjustments none;
    co_await AdaptiveTheming::genColours(std::move(style), none);
}
Task<void> adaptiveSettings(Gtk::Widget&, std::function<void()> refresh) {
    co_await AdaptiveThemingSettings::open(std::move(refresh));
}

} // namespace

// One line per link; every link is set.
void wirePageLinks() {
    PageLinks& l = pageLinks();

    // Start-up
    l.dependencyPage = &dependencyPage;
    l.mainWindow = &mainWindow;
    l.createConfigPage = &createConfigPage;
    l.applyConfigPage = &applyConfigPage;

    // Main window
    l.themeTab = &themeTab;
    l.iconsTab = &iconsTab;
    l.configTab = &configTab;
    l.setAppBusy = &setAppBusy;
    l.extensionsTab = &extensionsTab;
    l.settingsTab = &settingsTab;
    l.aboutTab = &aboutTab;
    l.themeStorePage = &themeStore;
    l.extensionStorePage = &extensionStore;
    l.installerPage = &localInstaller;

    // Theme tab
    l.executeScripts = &executeScripts;
    l.openColourEditor = &colourEditor;
    l.openNewTheme = &newTheme;
    l.openAdaptiveSettings = &adaptiveSettings;
    l.genColours = &adaptiveColours;
    l.openOnlineWallpapers = &onlineWallpapers;
    l.openPackPreview = &packPreview;
    l.pickFile = &FileChooser::pickFile;
    l.pickFolder = &FileChooser::pickFolder;
    l.pickFolderAt = &FileChooser::pickFolderAt;

    // Premium packs
    l.setWallpaper = &ThemeDt::setWallpaper;
    l.startCommand = &PThemes::startDetached;

    // Settings tab
    l.openCustomScripts = &customScripts;

    // Self-update
    l.showUpdater = &AppUpdator::open;
}

} // namespace torvia
