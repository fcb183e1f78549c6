// SPDX-License-Identifier: GPL-3.0-or-later
// The factory of the app's styled controls: text, boxes and frosted panels,
// tooltips, settings cards, app bars, the wallpaper preview, message dialogs
// and notifications. It keeps no state: every call reads the palette
// (ThemeDt::themeColors), the style values (ThemeDt::d, ThemeDt::c,
// ThemeDt::boldText) and the "MAXSIZE" and "GNOMEUI" settings when it is
// made. Controls are returned managed (Gtk::make_managed): the container
// they are placed in owns them.
//
// Spelling: identifiers say "color" (Color, TextOptions::color,
// ColumnOptions::color, the app bar's colours), all but one: getContainer's
// fill keeps its name, ContainerOptions::colour. Comments and messages write
// "colour". The colour options of text, boxes and cards are palette keys
// ("fg", "bg", "altbg", ...); the app bar's are colours.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"
#include "ui/MessageDialog.hpp"

#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

// Font families of the app; the fallback is the system font.
struct AppFonts {
    static constexpr const char* text = "Lexend Deca";
    static constexpr const char* decorative = "Audiowide";
    static constexpr const char* credit = "Gruppo";
};

struct TextOptions {
    bool center = false;
    std::string color = "fg"; // palette key of the text
    std::optional<int> fontWeight;
    std::optional<double> height;        // line height factor
    std::optional<double> letterSpacing; // pixels
    std::optional<int> maxLines;
    double opacity = 1;
    bool right = false;
    std::optional<double> size; // pixels; 15 with "MAXSIZE", else 13
    bool stylize = false;       // decorative font
};

struct ContainerOptions {
    Gtk::Widget* child = nullptr;
    std::optional<double> width, height; // sized by the content when absent
    std::string colour = "altbg";        // palette key of the fill
    double opacity = 1;
    bool border = false;
    double borderOpacity = 1;
    double borderRadius = 10;
    double pad = 10;
    double mar = 0;
    std::optional<unsigned> duration;
    bool blur = false; // frosted panel
};

struct ColumnOptions {
    std::string color = "altbg"; // palette key of the card's box
    Gtk::Widget* title = nullptr;
    std::optional<double> width;
};

struct AppBarOptions {
    std::optional<Color> backgroundColor;
    std::optional<Color> foregroundColor;
};

struct MessageOptions {
    Gtk::Widget* child = nullptr; // default: a "Close" button
    double height = 350;
    std::optional<double> icoSize;   // 70
    std::optional<std::string> icon; // icon name; default chosen from the title
    bool isDismisible = false;
};

class WidsManager {
public:
    // The resolved text style (exposed for tests and for pages that style a
    // toolkit label themselves).
    struct TextStyle {
        std::string family; // empty: the system font
        double size = 13;
        int weight = 300;
        std::optional<Color> color;
        std::optional<double> lineHeight, letterSpacing;
    };
    static TextStyle textStyle(const TextOptions& o);
    // Applies a text style to a label (font attributes and colour).
    static void styleLabel(Gtk::Label& label, const TextStyle& st);

    static Gtk::Label* getText(const std::string& text, const TextOptions& o = {});
    static Gtk::Widget* getContainer(const ContainerOptions& o = {});
    static Gtk::Widget* getTooltip(Gtk::Widget* child, const std::string& message);
    static Gtk::Widget* gtkColumn(const std::vector<Gtk::Widget*>& children, const ColumnOptions& o = {});
    // Gives a column made by gtkColumn another width, its rows staying in
    // place (no rebuild of a long list when the window's width comes).
    static void setColumnWidth(Gtk::Widget& column, double width);
    static Gtk::Widget* gtkAppBar(Gtk::Widget& context, const AppBarOptions& o = {});
    // The title of a settings card: the title in bold, the subtitle in
    // "altfg" under it, then 13 pixels of room.
    static Gtk::Widget* cardTitle(const std::string& title, const std::string& subtitle);
    static Task<Gtk::Widget*> getWallpaperSample();

    // Opens the dialog and returns at once; the caller may keep the pointer
    // to close it (dismiss()).
    static MessageDialog* showMessage(Gtk::Widget& context, const std::string& message, const std::string& title,
                                      const MessageOptions& o = {});
    // A desktop notification; when it cannot be sent and context is given, a
    // transient bar at the bottom of the window shows the message.
    static Task<void> notify(Gtk::Widget* context, std::string message, std::string head = "Info");
    // How long the transient bar stays, milliseconds.
    static unsigned barMs;
    // The transient bar itself (exposed for notify's fallback path).
    static void showBar(Gtk::Widget& context, const std::string& message);
};

} // namespace torvia
