#include "theming/appearances/AppearancesState.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/SettingsKeys.hpp"
#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "theming/appearances/Appearances.hpp"
#include "theming/packs/PThemes.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "ui/PageLinks.hpp"
#include "ui/PasswordDialog.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/window.h>

#include <algorithm>
#include <iostream>

namespace torvia {

namespace {

ThemeSupportMap supportMap() {
    ThemeSupportMap out;
    for (const auto& [folder, rec] : ThemeManager::themeSupport)
        for (const auto& [key, flag] : rec) out[folder][key] = flag;
    return out;
}

void removeAutoThemeColor() { AppData::DataFile.erase(keys::AUTOTHEMECOLOR); }

Task<void> runFlatpak(std::string folder, std::string password, Liveness::Guard alive, AppearancesState* state);

} // namespace

AppearancesState::Appliers AppearancesState::appliers{
    [](std::string name) { return ThemeDt::setGTK3(std::move(name)); },
    [](std::string folder) { return ThemeDt::setGTK4(std::move(folder)); },
    [](std::string name) { return ThemeDt::setShell(std::move(name)); },
    &AppearancesState::askFlatpakPassword,
};

AppearancesState::AppearancesState(std::function<void()> refresh) : refresh_(std::move(refresh)) {}

AppearancesState::~AppearancesState() {
    life_.revoke();
    setWallpaperSample(nullptr);
}

void AppearancesState::setWallpaperSample(Gtk::Widget* sample) {
    if (sample == sample_) return;
    if (sample) sample->reference();
    Gtk::Widget* old = sample_;
    sample_ = sample;
    if (old) {
        if (auto* parent = dynamic_cast<ui::Bin*>(old->get_parent())) parent->setChild(nullptr);
        else if (old->get_parent()) old->unparent();
        old->unreference();
    }
}

void AppearancesState::rebuild() {
    if (page_) page_->rebuild();
}

void AppearancesState::refresh() {
    if (refresh_) refresh_();
    else rebuild();
}

Gtk::Window* AppearancesState::window() const {
    if (!page_) return nullptr;
    return dynamic_cast<Gtk::Window*>(page_->get_root());
}

void AppearancesState::showMessage(const std::string& message, const std::string& title) {
    if (page_) WidsManager::showMessage(*page_, message, title);
    else std::cout << title << ": " << message << std::endl;
}

void AppearancesState::notAvailable(const std::string& page) {
    showMessage(notAvailableText(page), "Info");
}

bool AppearancesState::checkGlobal(const std::string& folder) const {
    return AppearancesLogic::checkGlobal(supportMap(), folder);
}

bool AppearancesState::showAdaptiveCard() const {
    if (appliedThemePath.rfind("/usr/", 0) == 0) return false;
    const auto& list = ThemeManager::GTKThemeList;
    return std::find(list.begin(), list.end(), appliedThemePath) != list.end();
}

// ---- Loading ----

Task<void> AppearancesState::setVals() {
    auto alive = life_.guard();
    std::string failure;
    try {
        Gtk::Widget* sample = co_await WidsManager::getWallpaperSample();
        if (!alive) co_return;
        setWallpaperSample(sample);
        co_await getWallList();
        if (!alive) co_return;
        std::string path = co_await ThemeDt::getGTKThemePath();
        if (!alive) co_return;
        appliedThemePath = path;
        ThemeDt::themeFolderFound = co_await ThemeManager::populateThemeList();
        if (!alive) co_return;
        std::string shell = co_await ThemeDt::getShellThemeName();
        if (!alive) co_return;
        auto values = AppearancesLogic::loadedValues(appliedThemePath, shell);
        appliedThemeName = values.appliedThemeName;
        ThemeDt::appliedGTK3 = values.appliedThemeName;
        ThemeDt::appliedSHELL = values.appliedSHELL;
        co_await ThemeDt::getGTK4ThemeName();
        if (!alive) co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!alive) co_return;
    if (!failure.empty()) {
        // The page still shows what it knows rather than staying invisible.
        std::cout << "The Theme tab could not read the desktop's themes:\n" << failure << std::endl;
        loadFailure = failure;
    } else {
        loadFailure.clear();
    }
    co_await AppearancesLogic::scanPacks();
    if (!alive) co_return;
    if (!appliedThemePath.empty()) ThemeDt::gtkThemePath = appliedThemePath;
    updateAutoplay();
    loaded = true;
    pageOpacity = 1;
    rebuild();
}

Task<void> AppearancesState::getWallList(std::optional<std::string> path) {
    auto alive = life_.guard();
    std::string folder;
    if (path) {
        folder = *path;
    } else {
        const std::string out = GnomeCmd::readPath(co_await GnomeCmd::runner().text(GnomeCmd::getPictureUri()));
        if (!alive) co_return;
        if (out.empty() || !FileIO::exists(out)) co_return;
        folder = FileIO::parent(out);
    }
    std::vector<DirEntry> pictures;
    for (auto& e : FileIO::list(folder))
        if (text::endsWith(e.path, ".jpg") || text::endsWith(e.path, ".png") || text::endsWith(e.path, ".jpeg"))
            pictures.push_back(std::move(e));
    wallList = std::move(pictures);
}

Task<void> AppearancesState::remakeSample() {
    auto alive = life_.guard();
    Gtk::Widget* sample = co_await WidsManager::getWallpaperSample();
    if (!alive) co_return;
    setWallpaperSample(sample);
}

Task<void> AppearancesState::wallpaperTail() {
    auto alive = life_.guard();
    auto refresh = refresh_;
    if (AppData::boolSetting(keys::AUTOTHEMECOLOR)) {
        co_await setAdaptiveTheme();
        if (!alive) co_return;
        co_await ThemeDt::setTheme();
        if (!alive) co_return;
        spawn(setVals(), "Theme tab loading");
    }
    if (refresh) refresh();
    else rebuild();
}

Task<void> AppearancesState::chooseAlbum() {
    auto alive = life_.guard();
    auto picked = co_await pageLinks().pickFolder(window());
    if (!alive || !picked) co_return;
    setWallpaperSample(nullptr);
    rebuild();
    co_await getWallList(*picked);
    if (!alive) co_return;
    if (wallList.empty()) {
        co_await remakeSample();
        if (alive) rebuild();
        co_return;
    }
    co_await ThemeDt::setWallpaper(wallList.front().path);
    if (!alive) co_return;
    co_await remakeSample();
    if (!alive) co_return;
    co_await wallpaperTail();
}

Task<void> AppearancesState::setAdaptiveTheme() {
    auto alive = life_.guard();
    adaptiveBusy = true;
    rebuild();
    std::exception_ptr failure;
    std::string refusal;
    try {
        co_await pageLinks().genColours("tint");
    } catch (const AdaptiveRefusal& e) {
        // The current theme has no folder to bake a copy from: say so.
        refusal = e.what();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    adaptiveBusy = false;
    rebuild();
    if (!refusal.empty()) showMessage(refusal, "Error");
    if (failure) std::rethrow_exception(failure);
}

// ---- Theme rows ----

Task<void> AppearancesState::chooseTheme(ThemeRow row, ThemeChoice choice) {
    auto alive = life_.guard();
    auto refresh = refresh_;
    // The global theme and GTK 3 change the app's colours: the whole window
    // is refreshed. GTK 4 and the Shell only change this page.
    bool recolours = false;
    switch (row) {
    case ThemeRow::Global:
        ThemeDt::gtkThemePath = choice.folder;
        co_await ThemeDt::setTheme(darkCss, false);
        recolours = true;
        break;
    case ThemeRow::GTK3:
        co_await appliers.gtk3(choice.name);
        recolours = true;
        break;
    case ThemeRow::GTK4:
        co_await appliers.gtk4(choice.folder);
        break;
    case ThemeRow::Shell:
        co_await appliers.shell(choice.name);
        break;
    }
    removeAutoThemeColor();
    if (!alive) co_return;
    if (recolours && refresh) refresh();
    else rebuild();
}

// Flatpak (when asked for), GTK3, GTK4, then Shell; each applier prints its
// own failure and the next one runs all the same.
Task<void> AppearancesState::applyParts(std::string name, std::string folder) {
    if (AppData::boolSetting(keys::FLATPAK) && appliers.flatpak) appliers.flatpak(*this, folder);
    co_await appliers.gtk3(name);
    co_await appliers.gtk4(folder);
    co_await appliers.shell(name);
}

Task<void> AppearancesState::applyGlobal() {
    auto alive = life_.guard();
    auto refresh = refresh_;
    auto targets = AppearancesLogic::applyTargets(ThemeDt::gtkThemePath);
    appliedThemeName = targets.name;
    appliedThemePath = ThemeDt::gtkThemePath;
    std::string name = targets.name;
    std::string folder = appliedThemePath;
    // The sequence goes on to the desktop even when the tab closes meanwhile.
    co_await applyParts(name, folder);
    if (refresh) refresh();
    else if (alive) rebuild();
    if (pageLinks().executeScripts) pageLinks().executeScripts();
}

Task<void> AppearancesState::toggleDarkMode() {
    auto alive = life_.guard();
    auto refresh = refresh_;
    darkCss = !darkCss;
    co_await ThemeDt::setTheme(darkCss, false);
    if (!alive) co_return;
    if (refresh) refresh();
    else rebuild();
}

Task<void> AppearancesState::edit(ThemeRow row) {
    auto alive = life_.guard();
    auto refresh = refresh_;
    AppearancesLogic::EditTarget target;
    bool ok = true;
    try {
        target = AppearancesLogic::editTarget(row, SystemInfo::homeDir, ThemeDt::appliedGTK3, ThemeDt::appliedGTK4,
                                              ThemeDt::appliedSHELL, darkCss);
    } catch (const ThemeNameError&) {
        ok = false;
    }
    if (!ok || !FileIO::exists(target.cssPath)) {
        showMessage(AppearancesLogic::editMissingMessage, "Error");
        co_return;
    }
    if (!pageLinks().openColourEditor || !page_) {
        notAvailable("colour editor");
        co_return;
    }
    {
        ColourEditorRequest request{target.cssPath, target.updateAppColours, false};
        co_await pageLinks().openColourEditor(*page_, request);
    }
    if (alive && target.refreshOnClose && refresh) refresh();
}

Task<void> AppearancesState::modify() {
    auto alive = life_.guard();
    if (auto refusal = AppearancesLogic::modifyRefusal(ThemeDt::gtkThemePath)) {
        showMessage(*refusal, "Error");
        co_return;
    }
    if (!pageLinks().openNewTheme || !page_) {
        notAvailable("new theme");
        co_return;
    }
    co_await pageLinks().openNewTheme(*page_, ThemeDt::gtkThemePath);
    if (alive) spawn(setVals(), "Theme tab loading");
}

Task<void> AppearancesState::openCssFile() {
    auto alive = life_.guard();
    auto picked = co_await pageLinks().pickFile(window());
    if (!alive || !picked) co_return;
    if (!pageLinks().openColourEditor || !page_) {
        notAvailable("colour editor");
        co_return;
    }
    {
        ColourEditorRequest request{*picked, false, true};
        co_await pageLinks().openColourEditor(*page_, request);
    }
}

Task<void> AppearancesState::createThemeFolder() {
    AppearancesLogic::createThemeFolder(SystemInfo::homeDir);
    co_await setVals();
}

// ---- Wallpaper ----

Task<void> AppearancesState::sampleTapped() {
    auto alive = life_.guard();
    auto picked = co_await pageLinks().pickFile(window());
    if (!alive || !picked) co_return;
    co_await ThemeDt::setWallpaper(*picked);
    if (!alive) co_return;
    co_await remakeSample();
    if (!alive) co_return;
    co_await getWallList(FileIO::parent(*picked));
    if (!alive) co_return;
    co_await wallpaperTail();
}

Task<void> AppearancesState::albumTileTapped(std::string path) {
    auto alive = life_.guard();
    co_await ThemeDt::setWallpaper(path);
    if (!alive) co_return;
    co_await remakeSample();
    if (!alive) co_return;
    co_await wallpaperTail();
}

Task<void> AppearancesState::openOnlineWallpapers() {
    auto alive = life_.guard();
    if (!pageLinks().openOnlineWallpapers || !page_) {
        notAvailable("online wallpaper");
        co_return;
    }
    co_await pageLinks().openOnlineWallpapers(*page_);
    if (!alive) co_return;
    co_await remakeSample();
    if (!alive) co_return;
    co_await getWallList();
    if (!alive) co_return;
    co_await wallpaperTail();
}

void AppearancesState::toggleAlbumExpanded() {
    albumExpanded = !albumExpanded;
    rebuild();
}

// ---- Carousel and packs ----

void AppearancesState::updateAutoplay() {
    swipCtrl.setAutoplay(!PThemes::themeMap.empty() && AppData::boolSetting(keys::AUTOPLAY));
}

void AppearancesState::carouselBackgroundTapped() {
    if (PThemes::themeMap.empty()) return;
    if (AppData::boolSetting(keys::AUTOPLAY)) {
        AppData::DataFile[keys::AUTOPLAY] = false;
        spawn(AppData::writeDataFile(), "Writing the settings");
        updateAutoplay();
    }
    swipCtrl.nextPage();
}

void AppearancesState::setPackHover(bool hover) { packHover = hover; }

Task<void> AppearancesState::openPackPreview(int number, nlohmann::json descriptor) {
    auto alive = life_.guard();
    if (!pageLinks().openPackPreview || !page_) {
        notAvailable("pack preview");
        co_return;
    }
    co_await pageLinks().openPackPreview(*page_, std::move(descriptor), number);
    co_await ThemeDt::setTheme();
    ThemeDt::setAppTheme();
    if (alive) spawn(setVals(), "Theme tab loading");
}

Task<void> AppearancesState::applyPackFromTab(int number, nlohmann::json descriptor) {
    auto alive = life_.guard();
    auto refresh = refresh_;
    Gtk::Widget* context = page_;
    spawn(WidsManager::notify(context, "Applying Theme-Pack. DO NOT CLOSE THE APPLICATION!"), "Notification");
    co_await PThemes::applyPack(number, std::move(descriptor));
    if (number >= 6 && number <= 8 && alive) {
        co_await remakeSample();
        if (alive) rebuild(); // cppcheck-suppress identicalInnerCondition ; the page may have closed during the co_await
    }
    co_await sleepMs(3000);
    co_await ThemeDt::setTheme();
    ThemeDt::setAppTheme();
    if (alive) spawn(setVals(), "Theme tab loading");
    if (refresh) refresh();
    spawn(WidsManager::notify(alive ? page_ : nullptr, "Operation Complete."), "Notification");
}

// ---- Adaptive Theming card ----

Task<void> AppearancesState::adaptiveCardTapped() {
    auto alive = life_.guard();
    auto refresh = refresh_;
    if (!page_) co_return;
    {
        std::function<void()> handOn = refresh;
        co_await pageLinks().openAdaptiveSettings(*page_, handOn);
    }
    if (alive) spawn(setVals(), "Theme tab loading");
    co_await ThemeDt::setTheme();
    if (refresh) refresh();
    else if (alive) rebuild();
}

Task<void> AppearancesState::toggleAdaptiveMode() {
    auto alive = life_.guard();
    auto refresh = refresh_;
    auto& data = AppData::DataFile;
    if (!data.contains(keys::AUTOTHEMECOLOR) || !data[keys::AUTOTHEMECOLOR].is_boolean()) data[keys::AUTOTHEMECOLOR] = false;
    if (!data[keys::AUTOTHEMECOLOR].get<bool>()) {
        bool failed = false;
        try {
            co_await setAdaptiveTheme();
        } catch (const std::exception& e) {
            reportFailure("Adaptive colours failed", e);
            failed = true;
        }
        if (!alive) co_return;
        if (failed) {
            rebuild();
            co_return;
        }
    } else {
        data[keys::AUTOTHEMECOLOR] = false;
        std::string folder = ThemeDt::gtkThemePath;
        if (folder != AppearancesLogic::adwaitaFolder) folder = AdaptiveTheming::baseFolder(folder);
        ThemeDt::gtkThemePath = folder;
        std::string name = AppearancesLogic::applyTargets(folder).name;
        appliedThemeName = name;
        appliedThemePath = folder;
        co_await applyParts(name, folder);
        if (!alive) co_return;
    }
    co_await ThemeDt::setTheme();
    if (!alive) co_return;
    spawn(setVals(), "Theme tab loading");
    if (refresh) refresh();
    else rebuild();
    spawn(AppData::writeDataFile(), "Writing the settings");
}

// ---- Flatpak ----

namespace {

Task<void> runFlatpak(std::string folder, std::string password, Liveness::Guard alive, AppearancesState* state) {
    std::string failure;
    try {
        co_await ThemeDt::applyFlatpakTheme(folder, password);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty()) co_return;
    reportFailure("Flatpak theme", failure);
    if (alive && state->page()) WidsManager::showMessage(*state->page(), failure, "Error");
}

} // namespace

void AppearancesState::askFlatpakPassword(AppearancesState& state, std::string folder) {
    Appearances* page = state.page();
    if (!page) {
        std::cout << "Flatpak theme: the Theme tab is closed; no password was asked for." << std::endl;
        return;
    }
    auto alive = state.life_.guard();
    AppearancesState* st = &state;
    PasswordDialog::ask(
        *page, "Enter admin password to apply Flatpak Theme",
        [folder, alive, st](std::string password) {
            spawn(runFlatpak(folder, std::move(password), alive, st), "Flatpak theme");
        },
        "flatpakPassword");
}

} // namespace torvia
