// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/appearances/Appearances.hpp"

#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "theming/appearances/AppearancesWidgets.hpp"
#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/IconButton.hpp"
#include "ui/KeptControls.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <glibmm/main.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cmath>

namespace torvia {

namespace {

// These titles are also used inside widget names ("row-", "selector-", "edit-") and accessible
// labels, so renaming a title changes those names. The final return is reached only for a value
// outside the four rows.
const char* rowTitle(ThemeRow row) {
    switch (row) {
    case ThemeRow::Global: return "Global Theme";
    case ThemeRow::GTK3: return "GTK 3.0 Theme";
    case ThemeRow::GTK4: return "GTK 4.0 Theme";
    case ThemeRow::Shell: return "Gnome Shell";
    }
    return "";
}

// Builds a fresh copy of ThemeManager::themeSupport, folder by folder and key by key. Each call
// therefore reflects the support data as it is at that moment.
ThemeSupportMap currentSupport() {
    ThemeSupportMap out;
    for (const auto& [folder, rec] : ThemeManager::themeSupport)
        for (const auto& [key, flag] : rec) out[folder][key] = flag;
    return out;
}

} // namespace

namespace {
// A function-local static that keeps the Theme tab's state alive between page instances, until
// releaseTab() clears it.
std::shared_ptr<AppearancesState>& retainedState() {
    static std::shared_ptr<AppearancesState> kept;
    return kept;
}
} // namespace

// The kept state (possibly null) is handed to the constructor, which creates a new one when it is
// null. The page's state is then kept, so the next page reuses it and skips the initial load.
std::unique_ptr<Appearances> Appearances::forTab(std::function<void()> refresh) {
    auto page = std::make_unique<Appearances>(std::move(refresh), retainedState());
    retainedState() = page->statePtr();
    return page;
}

// Drops only the kept reference; a page still alive holds its own shared pointer to the state.
void Appearances::releaseTab() { retainedState().reset(); }

std::shared_ptr<AppearancesState> Appearances::tabState() { return retainedState(); }

Appearances::Appearances(std::function<void()> refresh, std::shared_ptr<AppearancesState> state)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::move(state)) {
    set_name("appearances");
    set_hexpand(true);
    set_vexpand(true);
    // A page counts as fresh only when no state was passed in. Only then is refresh used and
    // setVals() spawned; a reused state keeps its loaded values.
    bool fresh = !state_;
    if (fresh) state_ = std::make_shared<AppearancesState>(std::move(refresh));
    state_->attach(this);
    // Setting the opacity directly means the fadeTo() in the first rebuild finds it already equal,
    // so no fade runs on creation.
    set_opacity(state_->pageOpacity);
    rebuild();
    // The layout knows the window's size only once the page is in it, and
    // follows each change of that size.
    ui::followWindowSize(*this, [this] { rebuild(); });
    if (fresh) spawn(state_->setVals(), "Theme tab loading");
}

// The album's scroll connections are cut first. menu_ was attached with set_parent, so it must be
// unparented by hand before the page goes.
Appearances::~Appearances() {
    forgetAlbum();
    if (menu_) menu_->unparent();
    state_->detach(this);
}

int Appearances::windowWidth() const { return ui::windowWidth(*this); }

int Appearances::windowHeight() const { return ui::windowHeight(*this); }

// Clears the slot's child and forgets the sample's holder before the content is replaced.
void Appearances::detachSample() {
    if (*sampleSlot_) (*sampleSlot_)->setChild(nullptr);
    *sampleSlot_ = nullptr;
    sampleHolder_ = nullptr;
}

// A linear fade over ThemeDt::d from the current opacity to the target. For example, going from 0
// to 1, t = 0.5 sets 0.5. A change under 1e-6 starts nothing.
void Appearances::fadeTo(double opacity) {
    double from = get_opacity();
    if (std::abs(from - opacity) < 1e-6) return;
    fade_.start(
        ThemeDt::d, [this, from, opacity](double t) { set_opacity(from + (opacity - from) * t); },
        [](double t) { return t; });
}

// takeOut keeps the dark-mode holder referenced while the rows are rebuilt. buildRows() reuses it
// and nulls keptDark_; if no rows were built, the extra reference is dropped here.
void Appearances::rebuild() {
    detachSample();
    // The dark-mode switch survives the rows it sits in.
    keptDark_ = ui::takeOut(darkHolder_);
    rebuildContent();
    if (keptDark_) {
        // Not placed (no rows now): it goes.
        keptDark_->unreference();
        keptDark_ = nullptr;
        darkHolder_ = nullptr;
        darkSwitch_ = nullptr;
    }
}

void Appearances::forgetAlbum() {
    for (auto& c : albumScroll_) c.disconnect();
    albumScroll_.clear();
    albumTiles_.clear();
}

void Appearances::rebuildContent() {
    // Old album connections are cut before their widgets are removed with the old content.
    forgetAlbum();
    if (content_) remove(*content_);
    content_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    content_->set_hexpand(true);
    content_->set_vexpand(true);
    // Until the first loading ends the page is transparent, and assistive
    // technologies are not offered its controls either: a choice made then
    // would be undone by the loading, whose rebuild also closes an open
    // selector.
    ui::setAccessibleHidden(*content_, !state_->loaded);
    append(*content_);
    fadeTo(state_->pageOpacity);

    // Both empty states return before the scroller is built, so no rows, switch or selectors exist
    // in those views.
    switch (AppearancesLogic::view(ThemeDt::themeFolderFound, ThemeManager::GTKThemeList)) {
    case AppearancesLogic::View::NoThemeFolder: content_->append(*buildEmptyState(true)); return;
    case AppearancesLogic::View::NoThemes: content_->append(*buildEmptyState(false)); return;
    case AppearancesLogic::View::Rows: break;
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Sizes follow the window's width; just past the narrow layout the
    // content may be a little wider than the page, and is cut off there
    // rather than widening the window.
    scroll->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_name("themeTabScroll");
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    col->append(*buildUpperArea());
    auto* rows = buildRows();
    rows->set_margin_top(40);
    col->append(*rows);
    scroll->set_child(*col);
    content_->append(*scroll);
}

// ---- Empty states ----

Gtk::Widget* Appearances::buildEmptyState(bool noFolder) {
    // Taps capture the shared state and defer work through idleWhileAlive, so a tap that arrives
    // after the state has gone does nothing.
    auto st = state_;
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    col->set_valign(Gtk::Align::CENTER);
    col->append(*ui::paletteIcon("dialog-warning-symbolic", 100));
    auto* text = WidsManager::getText(noFolder ? AppearancesLogic::noThemeFolderText(SystemInfo::homeDir)
                                               : AppearancesLogic::noThemesText(SystemInfo::homeDir),
                                      {.center = true});
    text->set_name(noFolder ? "noThemeFolderText" : "noThemesText");
    col->append(*text);
    std::string label = noFolder ? "Create theme folder" : "Refresh";
    auto* button = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap =
            [st, noFolder] {
                if (noFolder)
                    ui::idleWhileAlive(
                        st, [](AppearancesState& s) { spawn(s.createThemeFolder(), "Create theme folder"); });
                else ui::idleWhileAlive(st, [](AppearancesState& s) { spawn(s.setVals(), "Theme tab loading"); });
            },
        .text = label,
        .lighten = true});
    button->set_name(noFolder ? "createThemeFolder" : "refreshThemes");
    button->set_halign(Gtk::Align::CENTER);
    col->append(*button);
    // The card is taller for the missing-folder case (220 against 170).
    auto* card = WidsManager::getContainer({.child = col, .width = 220, .height = noFolder ? 220.0 : 170.0});
    card->set_name(noFolder ? "noThemeFolderCard" : "noThemesCard");
    card->set_halign(Gtk::Align::CENTER);
    card->set_valign(Gtk::Align::CENTER);
    card->set_vexpand(true);
    return card;
}

// ---- Rows ----

Gtk::Widget* Appearances::buildRows() {
    auto st = state_;
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    rows->set_name("themeRows");
    for (ThemeRow row : {ThemeRow::Global, ThemeRow::GTK3, ThemeRow::GTK4, ThemeRow::Shell})
        rows->append(*buildRow(row));

    // "Toggle Dark Mode"
    auto* dark = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    dark->set_name("row-Toggle Dark Mode");
    auto* title = WidsManager::getText("Toggle Dark Mode", {.fontWeight = ThemeDt::boldText});
    title->set_wrap(false);
    title->set_hexpand(true);
    dark->append(*title);
    // Appending gives the reused switch a parent again, so the reference taken by takeOut is
    // released here. Nulling keptDark_ tells rebuild() that it was placed.
    if (keptDark_) {
        // The same switch as before: it slides to the state's value in the
        // palette of now.
        dark->append(*keptDark_);
        keptDark_->unreference();
        keptDark_ = nullptr;
        darkSwitch_->setValue(st->darkCss);
    } else {
        auto* toggle = Gtk::make_managed<GetToggleButton>(st->darkCss, [st] {
            ui::idleWhileAlive(st, [](AppearancesState& s) { spawn(s.toggleDarkMode(), "Toggle Dark Mode"); });
        });
        toggle->set_name("darkModeSwitch");
        toggle->set_valign(Gtk::Align::CENTER);
        ui::setAccessibleLabel(*toggle, "Toggle Dark Mode");
        darkSwitch_ = toggle;
        darkHolder_ = WidsManager::getTooltip(
            toggle, "This does not relate to system-wide dark or light mode. This simply means which css file the app "
                    "would use to theme its colour - gtk.css or gtk-dark.css");
        dark->append(*darkHolder_);
    }
    rows->append(*dark);

    // "Open CSS file"
    auto* open = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [st] { ui::idleWhileAlive(st, [](AppearancesState& s) { spawn(s.openCssFile(), "Open CSS file"); }); },
        .text = "Open CSS file"});
    open->set_name("openCssFile");
    open->set_halign(Gtk::Align::END);
    open->set_margin_bottom(10);
    rows->append(*open);
    return rows;
}

Gtk::Widget* Appearances::buildRow(ThemeRow row) {
    auto st = state_;
    const std::string title = rowTitle(row);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    line->set_name("row-" + title);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    head->set_hexpand(true);
    auto* label = WidsManager::getText(title, {.fontWeight = ThemeDt::boldText});
    label->set_wrap(false);
    label->set_valign(Gtk::Align::CENTER);
    head->append(*label);
    if (row == ThemeRow::Global) head->append(*buildInfoButton());
    line->append(*head);

    // One third of the window width, plus 60 when isWide() is false. For example, a 900-pixel
    // window that is not wide gives 360, and 307 once the 53-pixel room for the apply button is
    // taken off.
    int width = windowWidth() / 3 + (isWide() ? 0 : 60);
    bool applyShows =
        row == ThemeRow::Global && AppearancesLogic::showApplyButton(ThemeDt::gtkThemePath, st->appliedThemePath);
    if (applyShows) width -= 53;
    line->append(*buildSelector(row, title, width));

    switch (row) {
    case ThemeRow::Global:
        line->append(*ui::iconButton("list-add-symbolic", "Modify theme", "modifyTheme", [st] {
            ui::idleWhileAlive(st, [](AppearancesState& s) { spawn(s.modify(), "Modify theme"); });
        }));
        if (applyShows)
            line->append(*ui::iconButton("object-select-symbolic", "Apply theme", "applyTheme", [st] {
                ui::idleWhileAlive(st, [](AppearancesState& s) { spawn(s.applyGlobal(), "Apply the global theme"); });
            }));
        break;
    default:
        line->append(*ui::iconButton("document-edit-symbolic", "Edit " + title, "edit-" + title, [st, row] {
            ui::idleWhileAlive(st, [row](AppearancesState& s) { spawn(s.edit(row), "Edit theme"); });
        }));
        break;
    }
    return line;
}

Gtk::Widget* Appearances::buildSelector(ThemeRow row, const std::string& title, int width) {
    auto st = state_;
    std::string shown = AppearancesLogic::selectorText(row, ThemeDt::gtkThemePath, ThemeDt::appliedGTK3,
                                                       ThemeDt::appliedGTK4, ThemeDt::appliedSHELL);
    auto* face = WidsManager::getText(shown, {.maxLines = 1});
    face->set_name("selectorText");
    // The selector is never narrower than 80 pixels.
    auto* button = WidsManager::getContainer({.child = face, .width = double(std::max(80, width))});

    // A shared holder lets each item's tap close the popup. The lambda is made before the popup
    // exists, and the holder is filled after it is created.
    auto holder = std::make_shared<GetPopMenuButton*>(nullptr);
    // The names are listed when the selector first opens: four rows of
    // every installed theme would be most of the tab's controls, none of
    // them shown until then.
    auto makeList = [this, st, row, holder]() -> Gtk::Widget* {
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        list->set_size_request(-1, 48);
        // The choices are computed when the list is built, from the current theme list and support
        // data.
        for (const auto& choice : AppearancesLogic::rowChoices(row, ThemeManager::GTKThemeList, currentSupport())) {
            auto* item = Gtk::make_managed<GetButtons>(
                ButtonOptions{.onTap =
                                  [st, row, choice, holder] {
                                      if (*holder) (*holder)->close();
                                      ui::idleWhileAlive(st, [row, choice](AppearancesState& s) {
                                          spawn(s.chooseTheme(row, choice), "Choose a theme");
                                      });
                                  },
                              .text = choice.name});
            item->set_name("choice-" + choice.name);
            list->append(*item);
        }
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroll->set_propagate_natural_height(true);
        // At least 200 pixels, otherwise half the window height. For example, a 300-pixel window
        // gives 200 and an 800-pixel window gives 400.
        scroll->set_max_content_height(std::max(200, windowHeight() / 2));
        scroll->set_child(*list);
        return scroll;
    };
    auto* pop = Gtk::make_managed<GetPopMenuButton>(std::function<Gtk::Widget*()>(makeList), button, "Choose " + title);
    *holder = pop;
    pop->set_name("selector-" + title);
    pop->set_valign(Gtk::Align::CENTER);
    return pop;
}

Gtk::Widget* Appearances::buildInfoButton() {
    auto st = state_;
    // Support is read once, when the page is built; the cards show that snapshot until the next
    // rebuild.
    auto support = currentSupport();
    // support is captured by reference, which is valid only because the cards are built within
    // this call.
    auto card = [&support](const std::string& heading, const std::string& name, const std::string& folder,
                           const std::string& widgetName) {
        auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        col->append(*WidsManager::getText(heading, {.fontWeight = ThemeDt::boldText}));
        auto* big = WidsManager::getText(name, {.size = 28});
        big->set_name(widgetName + "Name");
        col->append(*big);
        auto* tags = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        tags->set_name(widgetName + "Tags");
        for (const auto& tag : AppearancesLogic::themeTags(support, folder)) {
            auto* t = WidsManager::getText(tag.text, {.size = 12, .stylize = tag.stylized});
            t->set_name("tag-" + tag.text);
            tags->append(*WidsManager::getContainer({.child = t, .colour = "bg", .pad = 5}));
        }
        col->append(*tags);
        auto* box = WidsManager::getContainer({.child = col, .colour = "altbg"});
        box->set_name(widgetName);
        box->set_vexpand(true);
        return box;
    };
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    body->set_size_request(500, 300);
    body->set_name("themeInfoDialog");
    body->append(*card("Applied Theme", st->appliedThemeName, st->appliedThemePath, "appliedThemeCard"));
    body->append(*card("App Theme", text::lastSegment(ThemeDt::gtkThemePath), ThemeDt::gtkThemePath, "appThemeCard"));
    auto* frame = WidsManager::getContainer({.child = body, .colour = "bg", .border = true, .borderOpacity = 0.3});

    auto* popover = Gtk::make_managed<Gtk::Popover>();
    popover->set_name("themeInfoPopover");
    popover->set_has_arrow(false);
    popover->set_autohide(true);
    popover->add_css_class("torvia-popmenu");
    popover->set_child(*frame);
    auto* info = Gtk::make_managed<Gtk::MenuButton>();
    info->set_name("themeInfo");
    info->set_has_frame(false);
    info->set_child(*ui::paletteIcon("dialog-information-symbolic", 16));
    info->set_tooltip_text("Theme information");
    ui::setAccessibleLabel(*info, "Theme information");
    info->set_valign(Gtk::Align::CENTER);
    info->set_popover(*popover);
    return info;
}

// One popover is created lazily, parented to the page and reused. Each call replaces its name, its
// single entry and where it points.
void Appearances::showMenuAt(const std::string& entry, const std::string& name, double x, double y,
                             std::function<void()> action) {
    if (!menu_) {
        menu_ = Gtk::make_managed<Gtk::Popover>();
        menu_->set_has_arrow(false);
        menu_->set_autohide(true);
        menu_->add_css_class("torvia-popmenu");
        menu_->set_parent(*this);
        // When the window drops the page, the toolkit removes the popover
        // before this object is deleted.
        menu_->signal_destroy().connect([this] { menu_ = nullptr; });
    }
    menu_->set_name(name);
    auto* pop = menu_;
    auto* item = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap =
                          [pop, action, weak = std::weak_ptr<AppearancesState>(state_)] {
                              pop->popdown();
                              ui::idleWhileAlive(weak, [action](AppearancesState&) { action(); });
                          },
                      .text = entry,
                      .lighten = true});
    item->set_name("menu-" + entry);
    menu_->set_child(*WidsManager::getContainer({.child = item, .blur = true}));
    // A 1-by-1 rectangle at the given point, which the popover points at.
    Gdk::Rectangle at(int(x), int(y), 1, 1);
    menu_->set_pointing_to(at);
    menu_->popup();
}

// The point is computed in window coordinates and converted to the page's coordinates when the
// root can translate them; otherwise the window coordinates are used. For example, a 1000 by 800
// window gives 999 and 200.
void Appearances::showAdaptiveMenu() {
    // At the window's right edge, a quarter of the window height from the top.
    double x = windowWidth() - 1, y = windowHeight() / 4.0;
    if (auto* root = dynamic_cast<Gtk::Widget*>(get_root())) {
        double px = 0, py = 0;
        if (root->translate_coordinates(*this, x, y, px, py)) x = px, y = py;
    }
    auto st = state_;
    showMenuAt("Toggle adaptive mode", "adaptiveMenu", x, y,
               [st] { spawn(st->toggleAdaptiveMode(), "Toggle adaptive mode"); });
}

} // namespace torvia
