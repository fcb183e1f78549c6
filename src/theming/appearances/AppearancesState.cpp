// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/appearances/Appearances.hpp"
#include "theming/packs/PThemes.hpp"
#include "ui/Bin.hpp"
#include "ui/LocalPicture.hpp"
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

// A theme chosen by hand ends Adaptive Theming, also after a restart.
void removeAutoThemeColor() {
    if (AppData::DataFile.erase(keys::AUTOTHEMECOLOR) > 0) spawn(AppData::writeDataFile(), "Writing the settings");
}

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

bool AppearancesState::checkGlobal(const std::string& folder) const {
    return AppearancesLogic::checkGlobal(supportMap(), folder);
}

bool AppearancesState::showAdaptiveCard() const {
    if (appliedThemePath.rfind("/usr/", 0) == 0) return false;
    const auto& list = ThemeManager::GTKThemeList;
    return std::find(list.begin(), list.end(), appliedThemePath) != list.end();
}

bool AppearancesState::Thumbnail::covers(int width, int height) const {
    if (!texture) return true;
    // A picture decoded smaller than its box is the whole picture.
    const bool whole = texture->get_width() < boxWidth && texture->get_height() < boxHeight;
    return whole || (boxWidth >= width && boxHeight >= height);
}

void AppearancesState::wantThumbnail(const std::string& path, int width, int height) {
    if (std::none_of(wallList.begin(), wallList.end(), [&](const DirEntry& e) { return e.path == path; })) return;
    // Rounded up to a step, so a slightly larger tile reuses the picture.
    const int step = 32;
    const std::pair<int, int> box{(std::max(width, 1) + step - 1) / step * step,
                                  (std::max(height, 1) + step - 1) / step * step};
    if (auto kept = thumbnails.find(path); kept != thumbnails.end() && kept->second.covers(box.first, box.second))
        return;
    // One load of a picture at a time: a larger size asked for meanwhile
    // follows once it has ended.
    if (auto coming = thumbnailsLoading.find(path); coming != thumbnailsLoading.end()) {
        if (coming->second.first >= box.first && coming->second.second >= box.second) return;
        auto& next = thumbnailsWanted[path];
        next = {std::max(next.first, box.first), std::max(next.second, box.second)};
        return;
    }
    thumbnailsLoading[path] = box;
    spawn(loadThumbnail(path, box.first, box.second), "Album picture");
}

// Loads an album picture to cover its box and shows it in the tiles of the
// page then shown. A file that is no picture (or no regular file, or over
// the cap) is kept as failed.
Task<void> AppearancesState::loadThumbnail(std::string path, int boxWidth, int boxHeight) {
    auto alive = life_.guard();
    Glib::RefPtr<Gdk::Texture> texture;
    try {
        texture = co_await LocalPicture::load(path, boxWidth, boxHeight, ImageFit::Cover, alive.cancellable());
    } catch (const Cancelled&) {
        co_return; // the tab is gone
    } catch (const std::exception& e) {
        reportFailure("Album picture", e);
    }
    if (!alive) co_return;
    thumbnailsLoading.erase(path);
    auto& kept = thumbnails[path];
    // A failure never replaces a picture.
    if (!kept.texture || texture) {
        kept = Thumbnail{texture, boxWidth, boxHeight};
        if (page_) page_->showThumbnail(path);
    }
    if (auto next = thumbnailsWanted.find(path); next != thumbnailsWanted.end()) {
        const auto box = next->second;
        thumbnailsWanted.erase(next);
        wantThumbnail(path, box.first, box.second);
    }
}

// ---- Loading ----

Task<void> AppearancesState::setVals() {
    auto alive = life_.guard();
    std::string failure;
    // The reads do not depend on each other: they all start now (each
    // command runs beside the others). The rows show as soon as the names
    // they show are known; the wallpaper sample (a picture to decode) and
    // the packs fill in after.
    Started<Gtk::Widget*> sample(WidsManager::getWallpaperSample());
    Started<> album(getWallList());
    Started<std::string> themePath(ThemeDt::getGTKThemePath());
    Started<bool> themes(ThemeManager::populateThemeList());
    Started<std::string> shellName(ThemeDt::getShellThemeName());
    Started<> gtk4(ThemeDt::getGTK4ThemeName());
    Started<> packs(AppearancesLogic::scanPacks());
    try {
        std::string path = co_await themePath;
        if (!alive) co_return;
        appliedThemePath = path;
        ThemeDt::themeFolderFound = co_await themes;
        if (!alive) co_return;
        std::string shell = co_await shellName;
        if (!alive) co_return;
        auto values = AppearancesLogic::loadedValues(appliedThemePath, shell);
        appliedThemeName = values.appliedThemeName;
        ThemeDt::appliedGTK3 = values.appliedThemeName;
        ThemeDt::appliedSHELL = values.appliedSHELL;
        co_await gtk4;
        if (!alive) co_return;
        // The album's list (one command and a folder listing), so its
        // tiles show with the rows rather than "Choose an Album" first.
        co_await album;
        if (!alive) co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!alive) co_return;
    if (!failure.empty()) {
        // The page still shows what it knows rather than staying invisible.
        reportFailure("The Theme tab could not read the desktop's themes", failure);
        loadFailure = failure;
    } else {
        loadFailure.clear();
    }
    if (!appliedThemePath.empty()) ThemeDt::gtkThemePath = appliedThemePath;
    loaded = true;
    pageOpacity = 1;
    rebuild();

    try {
        Gtk::Widget* shown = co_await sample;
        if (!alive) co_return;
        setWallpaperSample(shown);
    } catch (const std::exception& e) {
        if (!alive) co_return;
        reportFailure("The Theme tab could not show the wallpaper", e);
    }
    co_await packs;
    if (!alive) co_return;
    updateAutoplay();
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
    // GNOME's own wallpapers (the desktop's default folder) are WebP and
    // SVG pictures.
    std::vector<DirEntry> pictures;
    for (auto& e : FileIO::list(folder))
        for (const char* kind : {".jpg", ".png", ".jpeg", ".webp", ".svg"})
            if (text::endsWith(e.path, kind)) {
                pictures.push_back(std::move(e));
                break;
            }
    wallList = std::move(pictures);
    // Pictures of another album are not kept.
    std::erase_if(thumbnails, [this](const auto& kept) {
        return std::none_of(wallList.begin(), wallList.end(), [&](const DirEntry& e) { return e.path == kept.first; });
    });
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
        co_await showAppliedTheme(refresh);
        co_return;
    }
    redraw(refresh);
}

Task<bool> AppearancesState::showAppliedTheme(std::function<void()> refresh) {
    auto alive = life_.guard();
    co_await ThemeDt::setTheme();
    if (!alive) co_return false;
    spawn(setVals(), "Theme tab loading");
    redraw(refresh);
    co_return true;
}

void AppearancesState::redraw(const std::function<void()>& refresh) {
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
    // The album's first picture becomes the wallpaper, as a tap on its tile.
    co_await albumTileTapped(wallList.front().path);
}

Task<void> AppearancesState::setAdaptiveTheme() {
    auto alive = life_.guard();
    adaptiveBusy = true;
    rebuild();
    std::exception_ptr failure;
    std::string failureText;
    try {
        co_await pageLinks().genColours("tint");
    } catch (const std::exception& e) {
        // The current theme has no folder to bake a copy from, or the copy
        // failed (a full disk): say so.
        failureText = e.what();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    adaptiveBusy = false;
    rebuild();
    if (!failureText.empty()) showMessage(failureText, "Error");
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
    case ThemeRow::GTK4: co_await appliers.gtk4(choice.folder); break;
    case ThemeRow::Shell: co_await appliers.shell(choice.name); break;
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
    if (!page_) co_return;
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
    if (!page_) co_return;
    co_await pageLinks().openNewTheme(*page_, ThemeDt::gtkThemePath);
    if (alive) spawn(setVals(), "Theme tab loading");
}

Task<void> AppearancesState::openCssFile() {
    auto alive = life_.guard();
    auto picked = co_await pageLinks().pickFile(window());
    if (!alive || !picked) co_return;
    if (!page_) co_return;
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
    if (!page_) co_return;
    co_await pageLinks().openOnlineWallpapers(*page_);
    // The page may have set a new wallpaper: the Theme tab shown now shows
    // it, whether that is still this state or one the tab was made anew
    // with while the page was open (a state made meanwhile read the
    // wallpaper before it changed). This state may outlive its page for a
    // moment, and once it is gone its address may be the new state's: only
    // a live state is compared with the one shown.
    auto shown = Appearances::tabState();
    if (shown && !(alive && shown.get() == this)) spawn(shown->reloadWallpaperViews(), "Theme tab wallpaper");
    if (alive) co_await reloadWallpaperViews();
}

Task<void> AppearancesState::reloadWallpaperViews() {
    auto alive = life_.guard();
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
    if (!page_) co_return;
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
        // cppcheck-suppress identicalInnerCondition ; the page may have closed during the co_await
        if (alive) rebuild();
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
    if (!data.contains(keys::AUTOTHEMECOLOR) || !data[keys::AUTOTHEMECOLOR].is_boolean())
        data[keys::AUTOTHEMECOLOR] = false;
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
    if (!co_await showAppliedTheme(refresh)) co_return;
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
