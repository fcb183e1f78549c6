// SPDX-License-Identifier: GPL-3.0-or-later
// A window that shows every styled control in a dark and a light palette,
// for screenshots.   gallery [controls|dialog|bar|tiles] [--quit-after MS]
#include "ControlTest.hpp"

#include "platform/Fonts.hpp"
#include "support/RunUntilDone.hpp"
#include "torvia_config.h"
#include "ui/AdaptiveList.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetIcons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>

using namespace torvia;
using namespace torvia::test;

namespace {

// The tab index given to both TabButtons of each half; at 0 the "Theme" tab (index 0) is the
// selected one and "Icons" (index 1) is not.
int selectedTab = 0;

// A small caption at 70% opacity and size 11 that names the row below it.
Gtk::Widget* label(const std::string& t) { return WidsManager::getText(t, {.opacity = 0.7, .size = 11}); }

// A horizontal row whose children are centred vertically, spaced 10 pixels apart unless a spacing
// is given.
Gtk::Box* row(int spacing = 10) {
    auto* r = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
    r->set_valign(Gtk::Align::CENTER);
    return r;
}

// Built managed, so the box it is appended to owns it.
Gtk::Widget* icon(const char* name) {
    auto* i = Gtk::make_managed<Gtk::Image>();
    i->set_from_icon_name(name);
    return i;
}

// One half of the gallery, drawn with the palette that is current.
Gtk::Widget* finish(Gtk::Widget* page) {
    // The app theme's text colour, which the window's provider sets in the app.
    page->add_css_class(ui::DynCss::klass("color:" + ui::cssColor(*ui::paletteColor("fg")) + ";"));
    // Fills a 630 by 790 frame with square corners and no padding with "bg". main calls finish
    // right after setDarkPalette or setLightPalette, so each half is built while its own palette
    // is current.
    return WidsManager::getContainer(
        {.child = page, .width = 630.0, .height = 790.0, .colour = "bg", .borderRadius = 0, .pad = 0});
}

// An icon-theme tile, waited for until its samples are known.
Gtk::Widget* tileHalf(const std::string& title, const std::string& iconTheme) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    col->set_margin(10);
    col->append(*WidsManager::getText(title, {.size = 20, .stylize = true}));
    // The tile's callback does nothing; only its drawing matters here.
    auto* tile = Gtk::make_managed<GetIcons>(iconTheme, [] {});
    tile->set_halign(Gtk::Align::START);
    col->append(*tile);
    // Pumps until the tile reports ready, for at most 1000. This way the tile's samples are in
    // place before main switches to the other palette.
    test::waitFor([tile] { return tile->ready(); }, 1000);
    return finish(col);
}

// Builds one half: texts, buttons in each state, switches, tabs, text boxes, boxes, a settings
// card and an AdaptiveList, all under an app bar.
Gtk::Widget* half(const std::string& title) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    col->set_margin(10);
    col->append(*WidsManager::getText(title, {.size = 20, .stylize = true}));

    // The default text style, a bold 16, the stylized font and an "altfg" colour, side by side.
    auto* texts = row(14);
    texts->append(*WidsManager::getText("Lexend Deca 13"));
    texts->append(*WidsManager::getText("Bold 16", {.fontWeight = 700, .size = 16}));
    texts->append(*WidsManager::getText("Audiowide", {.stylize = true}));
    texts->append(*WidsManager::getText("altfg", {.color = "altfg"}));
    col->append(*texts);

    col->append(*label("GetButtons: idle, hovered, pressed, rounded, border, lighten, frosted"));
    auto* buttons = row(6);
    buttons->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Idle"}));
    // pointerEnter and pressDown put these buttons into their hover and press looks with no real
    // pointer, so a screenshot shows those states.
    auto* hov = Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Hovered"});
    hov->pointerEnter();
    buttons->append(*hov);
    auto* prs = Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Pressed"});
    prs->pressDown();
    buttons->append(*prs);
    buttons->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Rounded", .rounded = true}));
    buttons->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Border", .border = true}));
    buttons->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Lighten", .lighten = true}));
    buttons->append(*Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Frosted", .opacity = 0.6}));
    col->append(*buttons);

    auto* misc = row(12);
    // Both callbacks do nothing. ButtonsTest shows the knob moves only when the owner calls
    // setValue.
    misc->append(*Gtk::make_managed<GetToggleButton>(true, [] {}));
    misc->append(*Gtk::make_managed<GetToggleButton>(false, [] {}));
    misc->append(*Gtk::make_managed<GetPopMenuButton>(WidsManager::getText("menu"), icon("open-menu-symbolic")));
    // An icon-only button. ButtonsTest shows that its accessible name comes from this tooltip
    // text.
    misc->append(*WidsManager::getTooltip(
        Gtk::make_managed<GetButtons>(ButtonOptions{.child = icon("view-refresh-symbolic"), .rounded = true}),
        "Refresh"));
    // Both tabs read selectedTab (0), so "Theme" is drawn selected. "Icons" shows the hover look
    // through setHovered.
    misc->append(*Gtk::make_managed<TabButton>(
        "Theme", 0, [] {}, selectedTab));
    auto* tabHover = Gtk::make_managed<TabButton>(
        "Icons", 1, [] {}, selectedTab);
    tabHover->setHovered(true);
    misc->append(*tabHover);
    col->append(*misc);

    col->append(*Gtk::make_managed<GetTextBox>(
        TextBoxOptions{.width = 420.0, .height = 50.0, .hint = "Search themes", .kind = "src"}));
    col->append(
        *Gtk::make_managed<GetTextBox>(TextBoxOptions{.width = 420.0, .height = 50.0, .initialText = "My theme"}));

    auto* boxes = row(10);
    boxes->append(*WidsManager::getContainer({.child = WidsManager::getText("Plain box"), .border = true}));
    boxes->append(*WidsManager::getContainer({.child = WidsManager::getText("Frosted panel"), .blur = true}));
    boxes->append(*Gtk::make_managed<FutureWid>(nullptr, false, 110.0, 36.0));
    // runUntilDone waits for the sample's task to finish. The size request then pins the sample to
    // 90 by 56 pixels.
    auto* wall = runUntilDone(WidsManager::getWallpaperSample());
    wall->set_size_request(90, 56);
    boxes->append(*wall);
    col->append(*boxes);

    col->append(
        *WidsManager::gtkColumn({WidsManager::getText("First setting"), Gtk::make_managed<GetToggleButton>(true, [] {}),
                                 WidsManager::getText("Third setting")},
                                {.title = WidsManager::getText("Settings card", {.size = 15}), .width = 260.0}));
    // A start-aligned box asked for 300 pixels of width, so the AdaptiveList is given a narrow
    // bound that it can measure.
    auto* bounds = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    bounds->set_size_request(300, -1);
    bounds->set_halign(Gtk::Align::START);
    bounds->append(*Gtk::make_managed<AdaptiveList>(
        std::vector<Gtk::Widget*>{Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Adaptive one"}),
                                  Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Adaptive two"}),
                                  Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Three"})},
        bounds, 5));
    col->append(*label("AdaptiveList in a 300-pixel box"));
    col->append(*bounds);

    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    page->append(*WidsManager::gtkAppBar(*page));
    page->append(*col);
    return finish(page);
}

} // namespace

int main(int argc, char** argv) {
    // The mode is always argv[1]. For example, "gallery --quit-after 500" makes the mode
    // "--quit-after". That matches no mode, so it acts like "controls".
    std::string mode = argc > 1 ? argv[1] : "controls";
    unsigned quitAfter = 0;
    // The loop stops one short of argc, so argv[i + 1] always exists. std::stoul throws on a value
    // that is not a number.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--quit-after") quitAfter = unsigned(std::stoul(argv[i + 1]));
    Fonts::addFirst({TORVIA_SOURCE_FONTS_DIR, TORVIA_FONTS_DIR});
    gtk_init();
    Gtk::init_gtkmm_internals();
    auto loop = Glib::MainLoop::create();
    auto css = Gtk::CssProvider::create();
    // The same provider and priority that ControlTest::SetUp installs, so the controls look as
    // they do under test.
    css->load_from_data(ControlStyles::css(ThemeDt::themeData));
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css, AppTheme::palettePriority);

    auto* win = new Gtk::Window();
    win->set_title("Control gallery");
    win->set_decorated(false);
    win->set_default_size(1280, 800);
    auto* both = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    if (mode == "tiles") {
        setDarkPalette();
        both->append(*tileHalf("Papirus, dark", "/usr/share/icons/Papirus"));
        setLightPalette();
        both->append(*tileHalf("Numix, light", "/usr/share/icons/Numix"));
    } else {
        // The order matters: each palette is set before the half that should use it is built.
        setDarkPalette();
        both->append(*half("Dark palette"));
        setLightPalette();
        both->append(*half("Light palette"));
    }
    win->set_child(*both);
    // Closing the window stops the loop. Returning false lets the close go ahead. The handler is
    // connected before the default one.
    win->signal_close_request().connect(
        [loop] {
            loop->quit();
            return false;
        },
        false);
    win->present();

    if (mode == "dialog") {
        // The light palette is current after the halves are built, so it is set back to dark for
        // the message shown 300 later.
        setDarkPalette();
        Glib::signal_timeout().connect_once(
            [win] {
                WidsManager::showMessage(*win,
                                         "The icon pack you are trying to apply may be corrupted. Some system icons "
                                         "may not show after applying.",
                                         "Warning", {.isDismisible = true});
            },
            300);
    } else if (mode == "bar") {
        setDarkPalette();
        Glib::signal_timeout().connect_once([win] { WidsManager::showBar(*win, "Config updated successfully!"); }, 300);
    }
    // With no --quit-after value, quitAfter stays 0 and the loop runs until the window is closed.
    if (quitAfter) Glib::signal_timeout().connect_once([loop] { loop->quit(); }, quitAfter);
    loop->run();
    return 0;
}
