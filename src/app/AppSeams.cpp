#include "app/AppSeams.hpp"

#include "core/AppData.hpp"
#include "core/Suggestions.hpp"
#include "core/ThemeManager.hpp"
#include "theming/Appearances.hpp"
#include "theming/IconPicker.hpp"
#include "ui/WidsManager.hpp"

#include "torvia_config.h"

#include <gtkmm/box.h>

#include <stdexcept>

namespace torvia {

namespace {

Task<bool> updateCheck(bool minCheck) { co_return co_await AppData::isLatestUpdate(minCheck); }

Task<void> fetchRemoteSettings() { co_await Suggestions::fetch(); }

// The installer answers a bool when asked whether the extension is installed.
Task<bool> extensionIsInstalled(std::string uuid) {
    ThemeManager::ExtensionResult r = co_await ThemeManager::extensionInstaller(std::move(uuid), true);
    co_return std::holds_alternative<bool>(r) && std::get<bool>(r);
}

// The installer's answer text to an install request.
Task<std::string> askShellToInstall(std::string uuid) {
    ThemeManager::ExtensionResult r = co_await ThemeManager::extensionInstaller(std::move(uuid), false);
    co_return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
}

const char* tabName(int tab) {
    switch (tab) {
    case 0: return "Theme";
    case 1: return "Icons";
    case 2: return "Config";
    case 3: return "Extensions";
    case 4: return "Settings";
    default: return "About";
    }
}

// The Icons tab; the other tabs are plain pages naming the tab until their
// pages are part of the build.
std::unique_ptr<Gtk::Widget> namedTabPage(int tab, std::function<void()> refresh) {
    // The Theme tab keeps one state across the window's refreshes and loads
    // afresh once another tab was chosen.
    if (tab == 0) return Appearances::forTab(std::move(refresh));
    Appearances::releaseTab();
    if (tab == 1) return std::make_unique<IconPicker>(std::move(refresh));
    auto page = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    page->set_name(std::string("tab-page-") + tabName(tab));
    auto* title = WidsManager::getText(tabName(tab), {.fontWeight = 300, .size = 30});
    title->set_halign(Gtk::Align::START);
    title->set_margin_top(14);
    page->append(*title);
    return page;
}

} // namespace

std::function<Task<bool>(bool)> AppSeams::isLatestUpdate = &updateCheck;
std::function<Task<void>()> AppSeams::suggestionsFetch = &fetchRemoteSettings;
std::function<Task<bool>(std::string)> AppSeams::extensionInstalled = &extensionIsInstalled;
std::function<Task<std::string>(std::string)> AppSeams::installExtension = &askShellToInstall;
std::function<Task<void>(std::string, nlohmann::json, std::string)> AppSeams::backupRun;
std::function<Task<void>(bool)> AppSeams::showNewVersionPage;
std::function<std::unique_ptr<Gtk::Widget>(int, std::function<void()>)> AppSeams::tabPage = &namedTabPage;
std::function<std::unique_ptr<Gtk::Widget>(std::string)> AppSeams::themeStorePage;
std::function<std::unique_ptr<Gtk::Widget>()> AppSeams::extensionStorePage;
std::function<std::unique_ptr<Gtk::Widget>(std::function<void()>)> AppSeams::installerPage;
std::string AppSeams::installedProgram = "ruo/apps/Torvia/torviadesk";
std::string AppSeams::contactPage = TORVIA_CONTACT_PAGE;

} // namespace torvia
