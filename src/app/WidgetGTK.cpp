// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WidgetGTK.hpp"

#include "core/AppData.hpp"
#include "core/SettingsKeys.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/ConfigPage.hpp"
#include "maintenance/nverspage/NVersPage.hpp"
#include "stores/extensions/ExtensionUi.hpp"
#include "theming/appearances/Appearances.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/AppFrame.hpp"
#include "ui/AppTheme.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowWidth.hpp"

#include "core/Easing.hpp"
#include "torvia_config.h"
#include "ui/Accessible.hpp"
#include "ui/IconButton.hpp"
#include "ui/WidgetTimers.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <sigc++/adaptors/track_obj.h>

#include <array>

namespace torvia {

namespace {

// Both members are read through `tabs`.
struct Tab {
    const char* label; // cppcheck-suppress unusedStructMember
    int index;         // cppcheck-suppress unusedStructMember
};
constexpr std::array<Tab, 6> tabs = {
    {{"Theme", 0}, {"Icons", 1}, {"Config", 2}, {"Extensions", 3}, {"Settings", 4}, {"About", 5}}};
// The tab whose page shows: any value out of range shows About.
int shownTab() {
    // Any out-of-range value, such as -1 or 7, falls back to 5, so the callers' lookups by tab
    // index always stay within the six pages.
    int tab = WidgetGTKState::selectedTab;
    return tab < 0 || tab > 5 ? 5 : tab;
}
// An icon in the palette's "fg" in a styled container, clickable.
Gtk::Button* iconButton(const char* icon, const std::string& name) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    // The icon is 22 pixels and sits in a container from WidsManager, so it takes the same styling
    // as the window's other containers.
    b->set_child(*WidsManager::getContainer({.child = ui::paletteIcon(icon, 22)}));
    b->set_has_frame(false);
    // The class strips the button's padding, minimum size, background, border and shadow, so only
    // the icon shows and takes the clicks.
    b->add_css_class(ui::DynCss::klass("padding: 0; min-width: 0; min-height: 0; background: none; border: none; "
                                       "box-shadow: none;"));
    b->set_tooltip_text(name);
    // The widget name, the tooltip and the accessible label are the same text, so the button can
    // be found by that name.
    b->set_name(name);
    ui::setAccessibleLabel(*b, name);
    return b;
}

} // namespace

Gtk::Widget* TabbedInterface(std::function<void()> refresh) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    col->set_name("tabs");
    col->set_margin_start(8);
    col->set_margin_top(8);
    for (const auto& t : tabs) {
        // The About tab (index 5) is left out while the GNOMEUI setting is on; rebuild() compares
        // this same setting with tabsWithAbout_ to decide whether this column must be made again.
        if (t.index == 5 && AppData::boolSetting(keys::GNOMEUI)) continue;
        // Named "tab-<label>"; a click sets the window's selectedTab.
        auto* b = Gtk::make_managed<TabButton>(t.label, t.index, refresh, WidgetGTKState::selectedTab);
        b->set_halign(Gtk::Align::START);
        col->append(*b);
    }
    return col;
}

namespace {

// The page of a tab from its link (the About tab takes no refresh).
std::unique_ptr<Gtk::Widget> tabPage(int tab, std::function<void()> refresh) {
    const PageLinks& l = pageLinks();
    // The makers are in tab order, so tab must be 0 to 5; MainView passes shownTab(), which keeps
    // it in that range.
    const PageLinks::TabMaker* makers[] = {&l.themeTab,      &l.iconsTab,    &l.configTab,
                                           &l.extensionsTab, &l.settingsTab, &l.aboutTab};
    // About gets an empty function, while every other tab gets the refresh moved in.
    return (*makers[tab])(tab == 5 ? std::function<void()>() : std::move(refresh));
}

} // namespace

Gtk::Widget* MainView(std::function<void()> refresh) {
    // The same clamped index drives the page, the releases below and the margins, so a selectedTab
    // of 9 shows About with About's margins.
    int tab = shownTab();
    // The Theme, Config and Extensions tabs keep one state across the
    // window's refreshes and load afresh once another tab was chosen.
    if (tab != 0) Appearances::releaseTab();
    if (tab != 2) ConfigPage::releaseTab();
    if (tab != 3) ExtensionUi::releaseTab();
    // The unique_ptr gives up the page to Gtk::manage, so the page belongs to the box that
    // rebuild() appends it to.
    Gtk::Widget* page = Gtk::manage(tabPage(tab, std::move(refresh)).release());
    page->set_hexpand(true);
    page->set_vexpand(true);
    page->set_margin_start(WindowWidth::tabMargin);
    page->set_margin_end(WindowWidth::tabMargin);
    // The Icons tab is as high as the window less 60 pixels (room for the
    // bottom buttons).
    if (tab == 1) page->set_margin_bottom(60);
    // Config, Extensions, Settings and About all get 12 pixels at the top and at the bottom; Theme
    // gets no top or bottom margin.
    if (tab >= 2) {
        page->set_margin_top(12);
        page->set_margin_bottom(12);
    }
    return page;
}

WidgetGTK::WidgetGTK(WidgetGTKState::Hooks hooks) : Gtk::Box(Gtk::Orientation::VERTICAL) {
    set_name("main-window");
    set_hexpand(true);
    set_vexpand(true);
    // A hook the caller supplied is kept; only the empty ones are filled with this window's own
    // behaviour, and each of them captures this.
    if (!hooks.rebuild) hooks.rebuild = [this] { rebuild(); };
    if (!hooks.showTerms) hooks.showTerms = [this] { showTerms(); };
    if (!hooks.showError)
        hooks.showError = [this](std::string m) {
            WidsManager::showMessage(*this, m, "Error")->set_name("error-dialog");
        };
    // Notifications fall back to a bar at the bottom of this window.
    if (!hooks.notify)
        hooks.notify = [this](std::string head, std::string m) {
            spawn(WidsManager::notify(this, std::move(m), std::move(head)), "notification");
        };
    // state_ must exist before the rebuild() below, which asks it for the refresher.
    state_ = std::make_unique<WidgetGTKState>(std::move(hooks));

    root_ = Gtk::make_managed<FreeLayout>();
    root_->set_hexpand(true);
    root_->set_vexpand(true);
    // Each allocation of the root reports its size here, so resizing the window drives relayout().
    root_->onAllocate = [this](int w, int h) { relayout(w, h); };
    append(*root_);

    // The first rebuild runs before the first allocation, with laidOut_ false, so it uses the
    // default layout_ and a size of zero.
    rebuild();
    // The start steps run only after the window holds its first set of controls, because those
    // steps call back into it through the hooks.
    state_->start();
}

WidgetGTK::~WidgetGTK() = default;

void WidgetGTK::relayout(int width, int height) {
    // The flags change when this is the first layout, when the process-wide wide flags differ from
    // the new ones, or when isWide differs from this window's last layout.
    MainLayout next = MainLayout::compute(width, height);
    bool flagsChanged = !laidOut_ || next.isWide != WidgetGTKState::isWide ||
                        next.isVeryWide != WidgetGTKState::isVeryWide || next.isWide != layout_.isWide;
    WidgetGTKState::isWide = next.isWide;
    WidgetGTKState::isVeryWide = next.isVeryWide;
    layout_ = next;
    auto frame = [this] { root_->queue_allocate(); };
    // The first layout jumps both tweens straight to their targets. Later layouts ease towards the
    // new targets over ThemeDt::d, and each frame queues an allocation so that the put()
    // rectangles read the moving values.
    if (!laidOut_) {
        pageX_.jump(next.pageX);
        sideX_.jump(next.sideX);
    } else {
        pageX_.retarget(next.pageX, ThemeDt::d, &easeOutCubic, frame);
        sideX_.retarget(next.sideX, ThemeDt::d, &easeOutCubic, frame);
    }
    laidOut_ = true;
    // Only a change of the wide flags rebuilds the controls, for example the menu button coming
    // and going. A resize that stays on the same side of the thresholds only moves the page and
    // the column.
    if (flagsChanged) queueRebuild();
}

void WidgetGTK::queueRebuild() {
    // Several requests made before the idle moment end in one rebuild.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    ui::idleWhileAlive(*this, [this] {
        // The flag is cleared before rebuild() runs, so a rebuild that queues another one still
        // gets it.
        rebuildQueued_ = false;
        rebuild();
    });
}

void WidgetGTK::rebuild() {
    // The window-level theme first: a theme applied or edited since the last
    // rebuild has rebuilt the palette, and the whole window takes it.
    AppTheme::apply();
    // The tab buttons stay while the same tabs are shown; so does the page
    // of a tab that stays shown, when it updates itself in place.
    bool withAbout = !AppData::boolSetting(keys::GNOMEUI);
    // A widget that is kept comes out of its parent still holding a reference. That reference is
    // dropped with unreference() once the widget has been appended again below.
    Gtk::Widget* keptTabs = ui::takeOut(withAbout == tabsWithAbout_ ? tabs_ : nullptr);
    // The page is kept only while the same tab is shown and the page is a ui::KeptPage; otherwise
    // MainView makes a new one.
    Gtk::Widget* keptPage = ui::takeOut(pageTab_ == shownTab() && dynamic_cast<ui::KeptPage*>(page_) ? page_ : nullptr);
    // The pointers are cleared before removeAll(), so a widget that is not kept is never pointed
    // at afterwards.
    tabs_ = page_ = nullptr;
    root_->removeAll();
    int w = root_->width(), h = root_->height();
    // After the first allocation the layout is computed again from the current size, because flags
    // such as sideBarOpen, selectedTab or appBusy may have changed since relayout() last ran.
    if (laidOut_) {
        layout_ = MainLayout::compute(w, h);
        WidgetGTKState::isWide = layout_.isWide;
        WidgetGTKState::isVeryWide = layout_.isVeryWide;
    }
    auto refresh = state_->refresher();
    const MainLayout& L = layout_;

    // The window's background, the palette's "bg".
    auto* background = WidsManager::getContainer({.colour = "bg", .borderRadius = 0, .pad = 0});
    background->set_name("main-background");
    background->set_can_target(false);
    // The rectangle callbacks get the root's width and height and then the child's natural width
    // and height. The background covers the whole root and lets clicks through to whatever is
    // under it.
    root_->put(*background, [](int ww, int hh, int, int) { return FreeLayout::Rect{0, 0, ww, hh}; });

    // Page area, anchored to the right.
    auto* area = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    area->set_name("page-area");
    if (!L.isWide) {
        auto* menu = iconButton("open-menu-symbolic", "Menu");
        menu->set_halign(Gtk::Align::START);
        menu->set_margin(8);
        // The click only queues the rebuild, because rebuilding inside the handler would remove
        // the very button being clicked.
        menu->signal_clicked().connect([this] {
            WidgetGTKState::sideBarOpen = !WidgetGTKState::sideBarOpen;
            queueRebuild();
        });
        area->append(*menu);
    }
    if (keptPage) {
        area->append(*keptPage);
        keptPage->unreference();
        page_ = keptPage;
    } else {
        page_ = MainView(refresh);
        area->append(*page_);
    }
    pageTab_ = shownTab();
    root_->put(*area, [this](int ww, int hh, int, int) {
        // For example, a wide window 1000 pixels across gives the page 835 pixels. Its x follows
        // pageX_, which compute() sets to 165.
        int pw = layout_.isWide ? std::max(0, ww - MainLayout::sideWidth) : ww;
        return FreeLayout::Rect{pageX_.value(), 0, pw, hh};
    });
    // A kept page updates itself once it is in the window again: it lays
    // itself out for the window's size, never for no window.
    if (keptPage) dynamic_cast<ui::KeptPage*>(page_)->rebuild();

    // Dimming layer of the narrow layout.
    auto* dim = Gtk::make_managed<Gtk::Box>();
    dim->add_css_class(ui::DynCss::klass("background-color: rgba(0, 0, 0, 0.2);"));
    dim->set_name("dim-layer");
    auto tap = Gtk::GestureClick::create();
    // The rebuild replaces this layer: it runs after the tap, as the Menu
    // button's does.
    tap->signal_released().connect([this](int, double, double) {
        WidgetGTKState::sideBarOpen = !WidgetGTKState::sideBarOpen;
        queueRebuild();
    });
    dim->add_controller(tap);
    root_->put(*dim, [this](int ww, int hh, int, int) {
        // When dimLayer is off, the layer is moved to x = ww, just past the right edge, instead of
        // being removed, and it catches no taps there.
        return FreeLayout::Rect{layout_.dimLayer ? 0.0 : double(ww), 0, ww, hh};
    });

    // Side column on its backdrop.
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    if (keptTabs) {
        column->append(*keptTabs);
        keptTabs->unreference();
        tabs_ = keptTabs;
        // Kept tab buttons are asked to redraw so that they take the palette and the selection of
        // this rebuild.
        for (auto* c = tabs_->get_first_child(); c; c = c->get_next_sibling())
            if (auto* tab = dynamic_cast<TabButton*>(c)) tab->redraw();
    } else {
        tabs_ = TabbedInterface(refresh);
        // tabsWithAbout_ is recorded only when the column is made, so it always describes the
        // column that is in tabs_.
        tabsWithAbout_ = withAbout;
        column->append(*tabs_);
    }
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(10, -1);
    column->append(*gap);
    auto* line = WidsManager::getContainer({.width = 1, .colour = "fg", .opacity = 0.18, .borderRadius = 0, .pad = 0});
    line->set_name("side-line");
    line->set_vexpand(true);
    // The line stays in the column at every width; only its opacity follows sideLine, which is on
    // only in the wide layout.
    line->set_opacity(L.sideLine ? 1 : 0);
    column->append(*line);
    auto* side = Gtk::make_managed<AnimatedBlurryContainer>(column, 50.0, false);
    side->set_name("side-column");
    // The column's x follows sideX_, which is 0 when the column is shown and -190 when it is
    // hidden in the narrow layout.
    root_->put(*side, [this](int, int hh, int nw, int) { return FreeLayout::Rect{sideX_.value(), 0, nw, hh}; });

    if (L.updateButton) {
        auto* up = Gtk::make_managed<GetButtons>(ButtonOptions{
            .onTap = [this] { openUpdate(); }, .text = "Update Available", .lighten = true, .lightenFactor = 1.5});
        up->set_name("Update Available");
        // The button sits 19 pixels in from the left and bottom edges, so with hh 600 and nh 40 it
        // goes at y 541.
        root_->put(*up, [](int, int hh, int nw, int nh) { return FreeLayout::Rect{19, double(hh - 19 - nh), nw, nh}; });
    }

    if (L.storeButton || L.archiveButton) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        row->set_name("bottom-buttons");
        if (L.storeButton) {
            auto* store = iconButton("system-software-install-symbolic", "Store");
            store->signal_clicked().connect([this] { openStore(); });
            row->append(*store);
        }
        if (L.archiveButton) {
            auto* arch = iconButton("package-x-generic-symbolic", "Install from archive");
            arch->signal_clicked().connect([this] { openArchive(); });
            row->append(*arch);
        }
        root_->put(*row, [](int ww, int hh, int nw, int nh) {
            // The row is inset 19 pixels from the right and bottom edges, measured by its natural
            // size.
            return FreeLayout::Rect{double(ww - 19 - nw), double(hh - 19 - nh), nw, nh};
        });
    }

    // While the app is busy, the whole root ignores pointer input and focus.
    root_->set_can_target(L.acceptsInput);
    root_->set_can_focus(L.acceptsInput);
    // The opacity eases towards 0.7 or 1.0, and every frame of the tween sets the root's opacity.
    opacity_.retarget(L.opacity, ThemeDt::d, &easeOutCubic, [this] { root_->set_opacity(opacity_.value()); });
    // The root takes the tween's present value right away, before the first frame of the new
    // animation.
    root_->set_opacity(opacity_.value());
}

void WidgetGTK::showTerms() {
    // "Accept" closes the first dialog and opens the second.
    auto first = std::make_shared<MessageDialog*>(nullptr);
    auto alive = live_.guard();
    auto* accept = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                   [this, alive, first] {
                                                                       if (*first) (*first)->dismiss();
                                                                       *first = nullptr;
                                                                       // The dialog can outlive the window, so the second
                                                                       // dialog opens only while the window's guard still
                                                                       // holds.
                                                                       if (alive) showSecondTerms();
                                                                   },
                                                               .text = "Accept"});
    accept->set_name("Accept");
    *first = WidsManager::showMessage(
        *this, "By continuing to use the app you agree to the terms and conditions. Check the README file provided.",
        "Info", {.child = accept});
    (*first)->set_name("terms-dialog-1");
}

void WidgetGTK::showSecondTerms() {
    // "Okay" records the acceptance and closes the dialog.
    auto second = std::make_shared<MessageDialog*>(nullptr);
    auto alive = live_.guard();
    auto* okay = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [this, alive, second] {
                                                                     // The acceptance is recorded only while the window
                                                                     // lives. Clearing the slot after dismiss() keeps a
                                                                     // second tap from dismissing the dialog again.
                                                                     if (alive) state_->termsAccepted();
                                                                     if (*second) (*second)->dismiss();
                                                                     *second = nullptr;
                                                                 },
                                                             .text = "Okay",
                                                             .lighten = true});
    okay->set_name("Okay");
    *second = WidsManager::showMessage(
        *this,
        "Your responsibility as a tester is to help me provide high quality and performant apps. One way to do this "
        "is providing comprehensive feedback of problems faced and errors encountered.\n\nMake sure to message me "
        "from 'Contact me' on " +
            std::string(TORVIA_CONTACT_PAGE) +
            " with screenshots, log outputs and the theme/icon link the problem was encountered with. Run this app "
            "from the terminal in order to get log outputs. You can DM me on Patreon too since I'm pretty active "
            "there.",
        "Info", {.child = okay});
    (*second)->set_name("terms-dialog-2");
}

void WidgetGTK::openStore() {
    auto* frame = AppFrame::get();
    // This reads the raw selectedTab. Extensions (3) opens the extension store, Icons (1) opens
    // the theme store on "Icons", and any other tab opens it on "Themes".
    int tab = WidgetGTKState::selectedTab;
    std::unique_ptr<Gtk::Widget> page =
        tab == 3 ? pageLinks().extensionStorePage() : pageLinks().themeStorePage(tab == 1 ? "Icons" : "Themes");
    // With no AppFrame the page is built and then dropped, and nothing is shown.
    if (frame) frame->push(std::move(page), AppFrame::Transition::Fade);
}

void WidgetGTK::openArchive() {
    // The installer page is given a callback that queues a rebuild of this window.
    std::unique_ptr<Gtk::Widget> page = pageLinks().installerPage([this] { queueRebuild(); });
    if (auto* frame = AppFrame::get()) frame->push(std::move(page), AppFrame::Transition::Fade);
}

// The new-version page is started without being awaited; spawn runs it under the label
// "new-version page".
void WidgetGTK::openUpdate() { spawn(NVersPage::open(true), "new-version page"); }

} // namespace torvia
