// SPDX-License-Identifier: GPL-3.0-or-later
// The Theme tab's state object: what the page shows, its loading and the
// actions behind its controls. It outlives the page widget across the main
// window's refreshes (the window hands it back to the new page) and ends
// when another tab is chosen; actions still running then stop quietly.
#pragma once

#include "platform/FileIO.hpp"
#include "platform/Task.hpp"
#include "theming/appearances/AppearancesLogic.hpp"
#include "theming/appearances/Carousel.hpp"

#include <gdkmm/texture.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace torvia {

class Appearances;

class AppearancesState {
public:
    explicit AppearancesState(std::function<void()> refresh);
    ~AppearancesState();
    AppearancesState(const AppearancesState&) = delete;
    AppearancesState& operator=(const AppearancesState&) = delete;

    // ---- What the page shows ----
    CarouselController swipCtrl;
    bool adaptiveBusy = false;
    std::string appliedThemePath;
    std::string appliedThemeName;
    std::vector<DirEntry> wallList;
    bool packHover = false;
    bool albumExpanded = false;
    double pageOpacity = 0;
    bool darkCss = true;
    // The wallpaper preview; nullptr while it is being made (a spinner shows).
    Gtk::Widget* wallpaperSample() const { return sample_; }
    void setWallpaperSample(Gtk::Widget* sample);
    // Whether the first loading has ended (and how: empty when it went well).
    bool loaded = false;
    std::string loadFailure;

    // ---- Operations ----
    // Reloads everything the page shows.
    Task<void> setVals();
    bool checkGlobal(const std::string& folder) const;
    Task<void> getWallList(std::optional<std::string> path = std::nullopt);
    Task<void> chooseAlbum();
    Task<void> setAdaptiveTheme();

    // ---- Actions of the controls ----
    Task<void> chooseTheme(ThemeRow row, ThemeChoice choice);
    Task<void> applyGlobal();
    Task<void> applyParts(std::string name, std::string folder);
    Task<void> toggleDarkMode();
    Task<void> edit(ThemeRow row);
    Task<void> modify();
    Task<void> openCssFile();
    Task<void> createThemeFolder();
    Task<void> sampleTapped();
    Task<void> albumTileTapped(std::string path);
    Task<void> openOnlineWallpapers();
    // The sample and the album again, from the desktop's wallpaper.
    Task<void> reloadWallpaperViews();
    // A pack by the number and descriptor its card shows.
    Task<void> openPackPreview(int number, nlohmann::json descriptor);
    Task<void> applyPackFromTab(int number, nlohmann::json descriptor);
    Task<void> adaptiveCardTapped();
    Task<void> toggleAdaptiveMode();
    void carouselBackgroundTapped();
    void toggleAlbumExpanded();
    void setPackHover(bool hover);
    // Autoplay follows the packs and "AUTOPLAY".
    void updateAutoplay();

    // The Adaptive Theming card shows for a theme of the user's own folder.
    bool showAdaptiveCard() const;

    // Pictures of the album, kept across rebuilds: decoded to cover a box of
    // boxWidth x boxHeight device pixels (smaller when the picture itself
    // is); no texture when the file is no picture that can be shown (not a
    // regular file, over the picture cap, not decodable).
    struct Thumbnail {
        Glib::RefPtr<Gdk::Texture> texture;
        int boxWidth = 0, boxHeight = 0;
        bool failed() const { return !texture; }
        // Whether it serves a tile of this box.
        bool covers(int width, int height) const;
    };
    std::map<std::string, Thumbnail> thumbnails;
    // The boxes of the pictures being loaded now, so a rebuild never starts
    // a second load of one picture.
    std::map<std::string, std::pair<int, int>> thumbnailsLoading;
    // Larger boxes asked for while a picture was loading.
    std::map<std::string, std::pair<int, int>> thumbnailsWanted;
    // A tile of the album is laid out at width x height device pixels:
    // its picture is loaded at that size unless what is kept or coming
    // serves it already.
    void wantThumbnail(const std::string& path, int width, int height);

    // ---- Links ----
    void attach(Appearances* page) { page_ = page; }
    void detach(Appearances* page) {
        if (page_ == page) page_ = nullptr;
    }
    Appearances* page() const { return page_; }
    void rebuild();
    void refresh();

    // The appliers the apply sequence runs (the theme engine's by default;
    // tests wrap them to see the order).
    struct Appliers {
        std::function<Task<void>(std::string)> gtk3, gtk4, shell;
        std::function<void(AppearancesState&, std::string folder)> flatpak;
    };
    static Appliers appliers;
    // The Flatpak step of the engine: the "Authenticator" password dialog on
    // the page; the overrides run when the user submits it.
    static void askFlatpakPassword(AppearancesState& state, std::string folder);

    // Last shown sizes, so a rebuilt page animates from them.
    std::optional<double> shownUpperHeight, shownSampleWidth;
    bool sampleShownOnce = false;

private:
    Task<void> loadThumbnail(std::string path, int boxWidth, int boxHeight);
    Task<void> wallpaperTail();
    // The palette read again from the theme now applied, the rows read
    // again, the window redrawn; false when the page went meanwhile.
    Task<bool> showAppliedTheme(std::function<void()> refresh);
    // The main window's refresh when there is one, else the page's rebuild.
    void redraw(const std::function<void()>& refresh);
    Task<void> remakeSample();
    void showMessage(const std::string& message, const std::string& title);
    Gtk::Window* window() const;

    std::function<void()> refresh_;
    Appearances* page_ = nullptr;
    Gtk::Widget* sample_ = nullptr;
    Liveness life_;
};

} // namespace torvia
