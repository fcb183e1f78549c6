// Links from the Theme tab to pages and operations that live elsewhere in
// the program: the custom scripts, the colour editor, the new-theme page,
// the Adaptive Theming settings page and engine, the online wallpaper page
// and the pack preview page. Each is a settable function; an empty one
// shows a message that the page is not available yet (or, for the scripts
// and the engine, does nothing). Tests and the window replace them.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace Gtk { class Widget; class Window; }

namespace torvia {

struct ColourEditorRequest {
    std::string cssPath;
    bool updateAppColours = true;
    bool keepSystem = false;
};

struct ThemeTabHooks {
    // Starts the enabled custom scripts without waiting for them.
    static std::function<void()> executeScripts;
    // Opens the colour editor on a CSS file; completes when it closes.
    static std::function<Task<void>(Gtk::Widget& context, ColourEditorRequest request)> openColourEditor;
    // Opens the new-theme page on a base theme folder; completes when it closes.
    static std::function<Task<void>(Gtk::Widget& context, std::string baseThemeFolder)> openNewTheme;
    // Opens the Adaptive Theming settings page with the refresh callback;
    // completes when it closes.
    static std::function<Task<void>(Gtk::Widget& context, std::function<void()> refresh)> openAdaptiveSettings;
    // Opens the online wallpaper page; completes when it closes.
    static std::function<Task<void>(Gtk::Widget& context)> openOnlineWallpapers;
    // Opens the pack preview page on a descriptor and its position in the
    // pack registry; completes when it closes.
    static std::function<Task<void>(Gtk::Widget& context, nlohmann::json descriptor, int position)> openPackPreview;
    // Derives the theme colours from the wallpaper in the given style
    // ("tint"); may raise.
    static std::function<Task<void>(std::string style)> genColours;

    // File choosers: the picked path, or nullopt when cancelled. Production:
    // the desktop's native chooser for one file / one folder.
    static std::function<Task<std::optional<std::string>>(Gtk::Window* parent)> pickFile;
    static std::function<Task<std::optional<std::string>>(Gtk::Window* parent)> pickFolder;

    // The text shown by a link whose page is not there yet.
    static std::string notAvailableText(const std::string& page);
};

} // namespace torvia
