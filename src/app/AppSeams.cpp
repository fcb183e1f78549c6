#include "app/AppSeams.hpp"

#include "app/PageParts.hpp"

#include <gtkmm/box.h>

#include <stdexcept>

namespace torvia {

namespace {

Task<bool> noUpdateCheck(bool) {
    throw std::runtime_error("the update check is not available");
    co_return true;
}

Task<void> noFetch() { co_return; }

Task<bool> noExtensionList(std::string) {
    throw std::runtime_error("the installed extensions cannot be listed");
    co_return false;
}

Task<std::string> noExtensionInstall(std::string) {
    throw std::runtime_error("the extension installer is not available");
    co_return std::string();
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

// A plain page naming the tab.
std::unique_ptr<Gtk::Widget> namedTabPage(int tab, std::function<void()>) {
    auto page = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    page->set_name(std::string("tab-page-") + tabName(tab));
    auto* title = pages::text(tabName(tab), {.size = 30, .weight = 300});
    title->set_halign(Gtk::Align::START);
    title->set_margin_top(14);
    page->append(*title);
    return page;
}

} // namespace

std::function<Task<bool>(bool)> AppSeams::isLatestUpdate = &noUpdateCheck;
std::function<Task<void>()> AppSeams::suggestionsFetch = &noFetch;
std::function<Task<bool>(std::string)> AppSeams::extensionInstalled = &noExtensionList;
std::function<Task<std::string>(std::string)> AppSeams::installExtension = &noExtensionInstall;
std::function<Task<void>(std::string, nlohmann::json, std::string)> AppSeams::backupRun;
std::function<Task<void>(bool)> AppSeams::showNewVersionPage;
std::function<std::unique_ptr<Gtk::Widget>(int, std::function<void()>)> AppSeams::tabPage = &namedTabPage;
std::function<std::unique_ptr<Gtk::Widget>(std::string)> AppSeams::themeStorePage;
std::function<std::unique_ptr<Gtk::Widget>()> AppSeams::extensionStorePage;
std::function<std::unique_ptr<Gtk::Widget>(std::function<void()>)> AppSeams::installerPage;
std::string AppSeams::installedProgram = "ruo/apps/Torvia/torviadesk";
std::string AppSeams::contactPage = "https://github.com/torvia-app/torvia/discussions";

} // namespace torvia
