// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ConfigPage.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/ApplyConfig.hpp"
#include "maintenance/config/ConfigRows.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Layout.hpp"
#include "ui/PageLinks.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <iostream>

namespace torvia {

namespace {

// Tooltip of the run button while the backup folder is reachable; kRefreshTip replaces it while
// the folder is not, when the same button only checks the folder again.
const char* const kRunTip = "Backup current theme, wallpaper, icon packs, extensions and more to seamlessly apply them "
                            "on freshly installed systems.";
const char* const kRefreshTip = "Check again if config directory is reachable.";
const char* const kApplyTip = "Apply config.zip to the system. Launches the file picker to select the file.";
const char* const kBackgroundTip =
    "Update the config in the background while keeping the app usable. DON'T CLOSE THE APP WHILE UPDATING!";

// One switch of the "Backup Data" card: label is the text shown, key is the entry in the state's
// backupChoices that the switch reads and flips. The rows appear in the order of kParts, and only
// the "exts" row gets the extra arrow and sub-row.
struct PartRow {
    const char* label;
    const char* key;
};
constexpr PartRow kParts[] = {{"Installed Themes", "theme"},
                              {"Installed Icons", "icon"},
                              {"Installed Extensions", "exts"},
                              {"KX+ Themes", "kx+"},
                              {"Wallpaper Album", "wal"}};

// Makes a managed symbolic icon at size pixels, styled by a CSS class built from the given
// declarations.
Gtk::Widget* icon(const std::string& name, int size, const std::string& css) {
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name(name);
    img->set_pixel_size(size);
    img->add_css_class(ui::DynCss::klass(css));
    return img;
}

// Returns the palette colour named key with its top byte replaced by alpha * 255, truncated: for
// alpha 0.04 that is 10.2, so 10 (0x0A). Without such a palette colour it falls back to white at
// the same alpha, written with two decimals.
std::string paletteCss(const std::string& key, double alpha) {
    auto c = ui::paletteColor(key);
    if (!c) return "rgba(255,255,255," + ui::cssNumber(alpha, 2) + ")";
    const Color a = (*c & 0x00FFFFFFu) | (static_cast<Color>(alpha * 255) << 24);
    return ui::cssColor(a);
}

// The label doubles as the accessible label, and name is the widget name used to find the button.
Gtk::Button* toolkitButton(const std::string& label, const std::string& tooltip, const std::string& name,
                           std::function<void()> onClick) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_name(name);
    b->set_tooltip_text(tooltip);
    ui::setAccessibleLabel(*b, label);
    b->signal_clicked().connect(onClick);
    return b;
}

} // namespace

namespace {

// Holds the Config tab's state between pages: forTab hands it to each new page and then keeps that
// page's state, so it lives until releaseTab drops it.
std::shared_ptr<ConfigPageState>& retainedState() {
    static std::shared_ptr<ConfigPageState> kept;
    return kept;
}

} // namespace

// On the first call the kept state is empty, so the page makes a fresh state and starts it; later
// calls reuse it, so the choices, progress and a running backup survive the main window's
// refreshes. The tab never passes a create-config folder.
std::unique_ptr<ConfigPage> ConfigPage::forTab(std::function<void()> refresh, Links links) {
    auto page = std::make_unique<ConfigPage>(std::move(refresh), std::nullopt, std::move(links), retainedState());
    retainedState() = page->state_;
    return page;
}

// Drops only the kept reference; the state ends when the last page holding it goes, and its
// destructor saves the choices.
void ConfigPage::releaseTab() { retainedState().reset(); }

ConfigPage::ConfigPage(std::function<void()> onDone, std::optional<std::string> autoBackupLoc, Links links,
                       std::shared_ptr<ConfigPageState> retained)
    : Glib::ObjectBase("TorviaConfigPage"), state_(std::move(retained)) {
    // The create-config page and the tab page are told apart by widget name.
    set_name(autoBackupLoc ? "config-page-create" : "config-page");
    set_hexpand(true);
    set_vexpand(true);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    setChild(column_);
    // Only a fresh state gets hooks and is started, so a reused state keeps its earlier hooks and
    // neither reloads its choices nor checks the folder again. The links are used only in this
    // case.
    const bool fresh = !state_;
    if (fresh) {
        ConfigPageState::Hooks hooks;
        // Bars and messages show on the window, which outlives a tab page.
        auto onWindow = [](std::string text) {
            if (auto* frame = AppFrame::get()) WidsManager::showBar(*frame, text);
        };
        hooks.bar = onWindow;
        hooks.hostBar = onWindow;
        hooks.message = [](std::string title, std::string text) {
            if (auto* frame = AppFrame::get())
                WidsManager::showMessage(*frame, text, title)->set_name("config-message");
        };
        // Closing the program is what create-config mode does once its backup ends.
        hooks.closeApp = [] { return appWindow::close(); };
        hooks.setAppBusy = std::move(links.setAppBusy);
        hooks.bgBackupRunning = std::move(links.bgBackupRunning);
        hooks.setBgBackupRunning = std::move(links.setBgBackupRunning);
        state_ = std::make_shared<ConfigPageState>(std::move(onDone), std::move(autoBackupLoc), SystemInfo::homeDir,
                                                   std::move(hooks));
    }
    // Attaching makes this page the state's only rebuild target; the replaced page's later detach
    // then does nothing, because the state no longer points at it.
    state_->attach(this, [this] { rebuild(); });
    rebuild();
    // Made before it is in a window, the page is laid out again for that
    // window's size once it is in one (a page laid out for another width
    // would hold the window at that width), and on each change of the size.
    ui::followWindowSize(*this, [this] { rebuild(); });
    // Started after the first build, so the location check it spawns rebuilds a page that already
    // has its children.
    if (fresh) state_->start();
}

ConfigPage::~ConfigPage() {
    // Revoked first, so file pickers still awaiting see the page gone and stop before touching it.
    alive_.revoke();
    // Clears the state's rebuild hook only if this page is still the attached one.
    state_->detach(this);
}

Gtk::Window* ConfigPage::window() const {
    // Null while the page is not in a window.
    return dynamic_cast<Gtk::Window*>(const_cast<ConfigPage*>(this)->get_root());
}

Gtk::Widget* ConfigPage::progressColumn(int width) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    box->set_name("config-progress");
    box->set_size_request(width, -1);
    box->set_valign(Gtk::Align::CENTER);
    auto* bar = configui::progressBar();
    bar->set_name("config-progress-bar");
    // Progress shown while this state is not backing up means a background backup, whose share is
    // not reported here: the bar only pulses, every 120 ms, and shows no percentage text.
    const bool background = state_->showsProgress() && !state_->isBackingUp;
    if (background) {
        bar->pulse();
        // Ends with this bar: a rebuild makes a new one.
        ui::everyWhileAlive(*bar, 120, [bar] {
            bar->pulse();
            return true;
        });
    } else {
        // A foreground backup shows its share from 0 to 1, with the text the state sets in
        // runBackUp.
        bar->set_fraction(state_->progress);
    }
    box->append(*bar);
    if (!background) {
        auto* text = WidsManager::getText(state_->progressText);
        text->set_name("config-progress-text");
        text->set_halign(Gtk::Align::START);
        box->append(*text);
    }
    return box;
}

Gtk::Widget* ConfigPage::statusRow(int width) {
    auto* rowBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 20);
    rowBox->set_size_request(width, -1);
    const bool reachable = state_->isLocActive;
    auto* badge = Gtk::make_managed<Gtk::Box>();
    badge->set_name("config-badge");
    // A fixed 110 by 110 circle, so the 60 pixel icon sits centred in it.
    badge->set_size_request(110, 110);
    badge->set_valign(Gtk::Align::CENTER);
    // The icon centres itself in the badge; its expansion must not widen the
    // badge in the row.
    badge->set_hexpand(false);
    badge->set_vexpand(false);
    badge->add_css_class(ui::DynCss::klass("border-radius: 999px; background-color: " + paletteCss("fg", 0.04) + ";"));
    // A reachable folder shows a document icon in the palette's foreground; an unreachable one
    // shows a red "unavailable" icon.
    auto* ico = reachable ? icon("text-x-generic-symbolic", 60, "color: " + paletteCss("fg", 0.8) + ";")
                          : icon("action-unavailable-symbolic", 60, "color: rgba(244,67,54,0.8);");
    ico->set_name(reachable ? "config-reachable" : "config-unreachable");
    ico->set_hexpand(true);
    ico->set_vexpand(true);
    badge->append(*ico);
    rowBox->append(*badge);

    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    info->set_valign(Gtk::Align::CENTER);
    info->set_hexpand(true);
    auto* title = WidsManager::getText("config.zip", {.size = 25});
    title->set_halign(Gtk::Align::START);
    info->append(*title);
    auto* last = WidsManager::getText(ConfigPageState::lastUpdatedText(), {.size = 11});
    last->set_name("config-last-updated");
    last->set_halign(Gtk::Align::START);
    info->append(*last);

    // The buttons area and the progress column each take a third of the window's width, so the
    // cross-fade does not change the row's width.
    const int third = ui::windowWidth(*this) / 3;
    // Reuses the buttons of the last build when there were any; run_ and buttons_ still point into
    // them then, and only a first build makes new ones.
    Gtk::Widget* buttonsArea = parts_.take("buttons");
    if (!buttonsArea) {
        run_ = toolkitButton("Run Backup", kRunTip, "config-run", [this] { runBackupTapped(); });
        auto* apply = toolkitButton("Apply Config", kApplyTip, "config-apply", [this] { applyConfigTapped(); });
        auto* area = Gtk::make_managed<Gtk::Box>();
        area->set_halign(Gtk::Align::START);
        buttons_ = Gtk::make_managed<AdaptiveList>(std::vector<Gtk::Widget*>{run_, apply}, area, 5);
        area->append(*buttons_);
        buttonsArea = parts_.add("buttons", area);
    }
    buttonsArea->set_size_request(third, -1);
    // While the folder is unreachable the run button becomes "Refresh Loc.": runBackupPressed then
    // only checks the folder again.
    const char* runLabel = reachable ? "Run Backup" : "Refresh Loc.";
    run_->set_label(runLabel);
    run_->set_tooltip_text(reachable ? kRunTip : kRefreshTip);
    ui::setAccessibleLabel(*run_, runLabel);

    // The buttons and the progress column cross-fade into each other.
    const bool progress = state_->showsProgress();
    // A new stack each build, first showing what the last build showed; the change to the new
    // child is made on idle so that the cross-fade plays.
    switcher_ = Gtk::make_managed<Gtk::Stack>();
    switcher_->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    switcher_->set_transition_duration(ThemeDt::d);
    switcher_->set_halign(Gtk::Align::START);
    switcher_->add(*buttonsArea, "buttons");
    switcher_->add(*progressColumn(third), "progress");
    switcher_->set_visible_child(showedProgress_ ? "progress" : "buttons");
    info->append(*switcher_);
    // Only when progress was just shown or hidden. The build counter skips the switch if another
    // rebuild came first and replaced this stack.
    if (showedProgress_ != progress) {
        auto* stack = switcher_;
        const unsigned built = builds_;
        ui::idleWhileAlive(*this, [this, stack, progress, built] {
            if (built == builds_) stack->set_visible_child(progress ? "progress" : "buttons");
        });
    }
    showedProgress_ = progress;
    rowBox->append(*info);
    return rowBox;
}

Gtk::Widget* ConfigPage::partsCard(int width) {
    // Width minus the card's 24 pixels of padding, never below 0.
    const int inner = std::max(0, width - 24);
    std::vector<Gtk::Widget*> rows;
    for (const PartRow& part : kParts) {
        const std::string key = part.key;
        auto* toggle = switchFor("config-part-" + key, part.label, state_->partOn(key),
                                 [this, key] { ui::idleWhileAlive(*this, [this, key] { state_->flipPart(key); }); });
        if (key != "exts") {
            rows.push_back(configui::row(part.label, toggle, inner));
            continue;
        }
        auto* pair = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        // The arrow points up while the sub-row is open and opens or shuts it through the state.
        auto* arrow = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap = [this] { ui::idleWhileAlive(*this, [this] { state_->toggleExtOptions(); }); },
                          .child = icon(state_->showExtOptions ? "pan-up-symbolic" : "pan-down-symbolic", 16,
                                        "color: " + paletteCss("fg", 1) + ";")});
        arrow->set_name("config-ext-options");
        ui::setAccessibleLabel(*arrow, "Extension options");
        pair->append(*WidsManager::getTooltip(arrow, "Extension options"));
        pair->append(*toggle);
        // The sub-row lives in the same cell of the card as its row, so
        // while it is closed the card shows no empty cell for it.
        auto* extsCell = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        extsCell->append(*configui::row(part.label, pair, inner));

        // The sub-row slides open on the palette's "bg".
        auto* sub = dynamic_cast<Gtk::Revealer*>(parts_.take("extsSub"));
        if (!sub) {
            sub = Gtk::make_managed<Gtk::Revealer>();
            sub->set_name("config-ext-sub");
            sub->set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
            sub->set_reveal_child(state_->showExtOptions);
            parts_.add("extsSub", sub);
        }
        sub->set_transition_duration(ThemeDt::d);
        auto* subBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        subBox->set_margin_top(15);
        // At least 55 pixels high, with the single switch row centred vertically in it.
        subBox->set_size_request(-1, 55);
        subBox->add_css_class(
            ui::DynCss::klass("border-radius: 10px; padding: 0 10px; background-color: " + paletteCss("bg", 1) + ";"));
        // This switch is a program setting read from the settings file, not a part in
        // backupChoices.
        auto* only = switchFor(
            "config-instEnabledExts", "Only backup enabled extension", ConfigPageState::settingOn("instEnabledExts"),
            [this] { ui::idleWhileAlive(*this, [this] { state_->flipSetting("instEnabledExts"); }); });
        // 20 pixels narrower than the other rows, for the sub-box's 10 pixels of padding on each
        // side.
        auto* onlyRow = configui::row("Only backup enabled extension", only, inner - 20);
        onlyRow->set_vexpand(true);
        onlyRow->set_valign(Gtk::Align::CENTER);
        subBox->append(*onlyRow);
        sub->set_child(*subBox);
        extsCell->append(*sub);
        rows.push_back(extsCell);
    }
    auto* card = WidsManager::gtkColumn(
        rows, {.title = WidsManager::cardTitle("Backup Data", "Select which of the following you want to backup"),
               .width = double(width)});
    card->set_name("config-parts-card");
    // Without a reachable folder the parts cannot be chosen: the card is dimmed and takes no
    // input.
    if (!state_->isLocActive) {
        card->set_opacity(0.4);
        card->set_sensitive(false);
    }
    return card;
}

Gtk::Widget* ConfigPage::optionsCard(int width) {
    const int inner = std::max(0, width - 24);
    std::vector<Gtk::Widget*> rows;
    // The chevron opens the folder picker, deferred to idle like the switches.
    auto* chevron = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { ui::idleWhileAlive(*this, [this] { locationTapped(); }); },
                      .child = icon("go-next-symbolic", 16, "color: " + paletteCss("fg", 1) + ";")});
    chevron->set_name("config-location");
    ui::setAccessibleLabel(*chevron, "Update Location");
    auto* location = WidsManager::getText(ConfigPageState::locationText());
    location->set_name("config-location-text");
    location->set_wrap(true);
    location->set_xalign(0);
    rows.push_back(configui::row(location, WidsManager::getTooltip(chevron, "Update Location"), inner));

    // Each setting switch is named "config-" plus its key; a given text widget replaces the plain
    // label in the row.
    auto settingRow = [&](const char* label, const char* key, Gtk::Widget* text) {
        const std::string k = key;
        auto* toggle = switchFor(std::string("config-") + key, label, ConfigPageState::settingOn(k),
                                 [this, k] { ui::idleWhileAlive(*this, [this, k] { state_->flipSetting(k); }); });
        rows.push_back(text ? configui::row(text, toggle, inner) : configui::row(label, toggle, inner));
    };
    settingRow("Auto-Run Backup", "autoUpdateBackup", nullptr);
    auto* background = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* bgTitle = WidsManager::getText("Background update");
    bgTitle->set_halign(Gtk::Align::START);
    background->append(*WidsManager::getTooltip(bgTitle, kBackgroundTip));
    // The leading newline sets the note a line below its title.
    auto* bgNote = WidsManager::getText("\nSupport for extended options not available! Overwrites the existing config.",
                                        {.color = "altfg", .size = 11});
    bgNote->set_halign(Gtk::Align::START);
    bgNote->set_wrap(true);
    background->append(*bgNote);
    settingRow("Background update", "bgUpdateBackup", background);
    auto* smaller = WidsManager::getTooltip(WidsManager::getText("Smaller configs (better for sharing)"),
                                            "Choose between better or faster compression");
    settingRow("Smaller configs (better for sharing)", "smallerConfig", smaller);
    return WidsManager::gtkColumn(
        rows, {.title = WidsManager::cardTitle("More options", "Some more available options"), .width = double(width)});
}

void ConfigPage::buildCreateMode() {
    // Centres the text block roughly on the window: for a height of 800 the gap is 300, and it
    // never goes below 0.
    const int gapTop = std::max(0, ui::windowHeight(*this) / 2 - 100);
    column_->append(*ui::gap(gapTop));
    auto centred = [&](Gtk::Widget* w) {
        w->set_halign(Gtk::Align::CENTER);
        column_->append(*w);
    };
    centred(WidsManager::getText("Sit back and relax 😎", {.fontWeight = 700, .size = 30}));
    centred(WidsManager::getText("Torvia is creating a config!", {.size = 15}));
    centred(WidsManager::getText("Thanks for supporting me on Patreon and thanks for making open source apps better.",
                                 {.size = 10}));
    column_->append(*ui::gap(20));
    // Fixed width, since create mode has no status row to take a third of.
    centred(progressColumn(createProgressWidth));
}

GetToggleButton* ConfigPage::switchFor(const std::string& name, const std::string& label, bool on,
                                       std::function<void()> onTap) {
    // A switch kept from the last build keeps its first tap callback; the new value is only
    // recorded, to be set once rebuild has put the page together.
    if (GetToggleButton* kept = switches_.take(name)) {
        values_.emplace_back(kept, on);
        return kept;
    }
    // Only a new switch takes on and onTap directly.
    auto* toggle = switches_.add(name, Gtk::make_managed<GetToggleButton>(on, std::move(onTap)));
    toggle->set_name(name);
    ui::setAccessibleLabel(*toggle, label);
    return toggle;
}

void ConfigPage::rebuild() {
    // The counter lets idle work queued by an earlier build, such as the stack switch in
    // statusRow, see that it is stale.
    ++builds_;
    // Makes the last build's switches and parts available to take again by name.
    switches_.takeAll();
    parts_.takeAll();
    while (auto* c = column_->get_first_child()) column_->remove(*c);
    if (state_->createConfigMode()) buildCreateMode();
    else buildTab();
    // The kept controls are in the window again: they move to their values.
    for (auto& [toggle, on] : values_) toggle->setValue(on);
    values_.clear();
    // Only a kept revealer needs its open state set here; a new one got it when it was made.
    if (parts_.wasKept("extsSub"))
        if (auto* sub = dynamic_cast<Gtk::Revealer*>(parts_.find("extsSub")))
            sub->set_reveal_child(state_->showExtOptions);
    if (parts_.wasKept("buttons")) buttons_->redraw();
    switches_.end();
    parts_.end();
    // Create mode builds no buttons, so the pointers into the old ones are cleared and not used
    // stale.
    if (!parts_.find("buttons")) {
        run_ = nullptr;
        buttons_ = nullptr;
    }
}

void ConfigPage::buildTab() {
    const int width = configui::pageWidth(*this);
    // The column fills the window's height less 70 pixels.
    column_->set_size_request(width, std::max(0, ui::windowHeight(*this) - 70));
    column_->set_halign(Gtk::Align::START);
    column_->append(*statusRow(width));
    column_->append(*ui::gap(20));
    // The cards' scroller stays, so the cards keep their scroll position.
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(parts_.take("scroll"));
    if (!scroll) {
        scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_name("config-scroll");
        scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroll->add_css_class(ui::DynCss::klass("border-radius: 10px;"));
        scroll->set_overflow(Gtk::Overflow::HIDDEN);
        parts_.add("scroll", scroll);
    }
    // The cards get the window's height divided by 1.7: for a height of 850, 500 pixels.
    scroll->set_size_request(width, static_cast<int>(ui::windowHeight(*this) / 1.7));
    auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 20);
    cards->append(*partsCard(width));
    cards->append(*optionsCard(width));
    scroll->set_child(*cards);
    column_->append(*scroll);
}

void ConfigPage::runBackupTapped() {
    // Deferred to idle, and the backup runs as a spawned task labelled "backup".
    ui::idleWhileAlive(*this, [this] { spawn(state_->runBackupPressed(), "backup"); });
}

void ConfigPage::applyConfigTapped() {
    ui::idleWhileAlive(*this, [this] { spawn(chooseArchive(), "choosing a config archive"); });
}

// Not deferred here: the chevron's tap already goes through idle.
void ConfigPage::locationTapped() { spawn(chooseLocation(), "choosing the backup folder"); }

Task<void> ConfigPage::chooseArchive() {
    // Taken before the picker opens, so the page's end during the wait is seen afterwards.
    auto alive = alive_.guard();
    auto pick = pageLinks().pickFile;
    // Without a picker in the page links the tap does nothing.
    if (!pick) co_return;
    auto choosing = pick(window());
    std::optional<std::string> file = co_await choosing;
    // A cancelled picker gives no file; a page that ended meanwhile stops here too.
    if (!alive || !file) co_return;
    // The apply page reports to the same host refresh as this page's state.
    auto page = std::make_unique<ApplyConfig>(*file, state_->onDone, std::nullopt);
    co_await AppFrame::pushAndWait(std::move(page));
}

Task<void> ConfigPage::chooseLocation() {
    auto alive = alive_.guard();
    auto pick = pageLinks().pickFolderAt;
    if (!pick) co_return;
    // The picker opens at the saved folder only while that folder is reachable, else at the home
    // folder.
    const std::string start =
        state_->isLocActive ? AppData::textSetting("backUPLoc", SystemInfo::homeDir) : SystemInfo::homeDir;
    auto choosing = pick(window(), start);
    std::optional<std::string> folder = co_await choosing;
    if (!alive || !folder) co_return;
    // Saves the folder and checks its reachability again.
    co_await state_->setLocation(*folder);
}

} // namespace torvia
