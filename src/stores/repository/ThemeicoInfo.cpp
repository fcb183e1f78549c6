// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemeicoInfo.hpp"

#include "stores/RepoRecord.hpp"
#include "stores/StoreWidgets.hpp"
#include "stores/repository/ThemeIcoInst.hpp"
#include "stores/repository/ThemeicoInfoLogic.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/IconButton.hpp"
#include "ui/PageLinks.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

namespace torvia {

namespace {

// A counter badge: an icon and its value with a leading blank, in a
// 1.5-pixel border.
Gtk::Widget* badge(const char* icon, const std::string& value, std::optional<Color> border, const std::string& name) {
    // The icon and the text sit 2 pixels apart.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    row->append(*ui::paletteIcon(icon, 12));
    // The leading blank separates the value from the icon; with wrapping off, the badge stays on
    // one line.
    auto* text = WidsManager::getText(" " + value, {.size = 10});
    text->set_wrap(false);
    row->append(*text);
    ui::BoxStyle s;
    s.border = border;
    s.borderWidth = 1.5;
    // A radius far above the badge's height fully rounds both ends.
    s.radius = 100;
    s.padX = 7;
    s.padY = 2;
    auto* b = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    b->setChild(row);
    b->set_name(name);
    b->set_valign(Gtk::Align::CENTER);
    // The accessible name is the badge's name followed directly by its value, with no blank
    // between them.
    ui::setAccessibleLabel(*b, name + value);
    return b;
}

// Either date may be missing. With only an update date, the line starts with ", Updated : "; with
// neither, it stays empty and menuBody shows no dates row.
std::string datesLine(const nlohmann::json& repo) {
    std::string line;
    if (auto c = RepoRecord::date(repo, "created_at")) line = "Created : " + *c;
    if (auto u = RepoRecord::date(repo, "updated_at")) line += ", Updated : " + *u;
    return line;
}

} // namespace

// The View callbacks capture this, so state_ reaches the page only through them; state_ is made
// after they are set and before the first build reads it.
ThemeicoInfo::ThemeicoInfo(nlohmann::json repo, bool forThemes, StoreContext context)
    : Gtk::Box(Gtk::Orientation::VERTICAL), context_(std::move(context)) {
    set_name("themeicoInfo");
    set_hexpand(true);
    set_vexpand(true);
    if (auto bg = ui::paletteColor("bg"))
        add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    ThemeicoInfoState::View v;
    v.rebuild = [this] { rebuild(); };
    // The question is shown as a "Warning" with a "Run it" button, and whatever StoreWidgets::ask
    // gives back goes to the state.
    v.confirmScript = [this](std::string question) {
        return StoreWidgets::ask(*this, std::move(question), "Warning", "Run it");
    };
    v.message = [this](std::string text, std::string title) {
        MessageOptions o;
        auto* dlg = WidsManager::showMessage(*this, text, title, o);
        // The dialog's name comes from its title: "Error" gives "repositoryError", and any other
        // title gives "repositoryInfo".
        dlg->set_name(title == "Error" ? "repositoryError" : "repositoryInfo");
    };
    // Captures nothing. The picker is pushed onto the app frame with its default home, and nothing
    // opens when there is no frame.
    v.openPicker = [](std::vector<std::string> packages, bool themes) {
        if (auto* frame = AppFrame::get())
            frame->push(std::make_unique<ThemeIcoInst>(std::move(packages), themes), AppFrame::Transition::Fade);
    };
    state_ = std::make_unique<ThemeicoInfoState>(std::move(repo), forThemes, context_, std::move(v));
    // The page is built before start, so it has content before the state begins its work.
    rebuildNow();
    state_->start();
}

ThemeicoInfo::~ThemeicoInfo() { alive_.revoke(); }

void ThemeicoInfo::rebuild() { idle_.queue(); }

void ThemeicoInfo::rebuildNow() {
    while (auto* c = get_first_child()) remove(*c);
    // No way out while an install runs.
    if (state_->installing.has_value()) append(*WidsManager::gtkAppBar(*this));
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    col->set_margin(18);
    col->append(*header());
    // The description block appears only when the record has a description.
    if (auto d = RepoRecord::text(state_->repo, "description")) {
        auto* text = WidsManager::getText(*d, {.size = 15});
        text->set_name("repositoryDescription");
        text->set_margin_top(20);
        col->append(*text);
    }
    // The strip is always added, even when there are no screenshots.
    auto* strip = screenshotStrip();
    strip->set_margin_top(10);
    col->append(*strip);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*col);
    append(*scroll);
}

Gtk::Widget* ThemeicoInfo::header() {
    const auto& repo = state_->repo;
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    // A missing name gives an empty title.
    auto* title = WidsManager::getText(RepoRecord::text(repo, "name").value_or(""), {.size = 20});
    title->set_name("repositoryName");
    left->append(*title);
    auto* owner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* login = WidsManager::getText(RepoRecord::owner(repo), {.size = 12.5});
    login->set_wrap(false);
    owner->append(*login);
    auto altfg = ui::paletteColor("altfg");
    // The open-issues badge uses a fixed colour; the other two badges take "altfg" from the
    // palette, which may be empty.
    owner->append(*badge("dialog-warning-symbolic", RepoRecord::count(repo, "open_issues_count"), Color(0xFFFFA500),
                         "Open issues"));
    owner->append(*badge("view-reveal-symbolic", RepoRecord::count(repo, "watchers"), altfg, "Watchers"));
    owner->append(*badge("application-certificate-symbolic", RepoRecord::licence(repo), altfg, "Licence"));
    left->append(*owner);
    // left expands, so the actions are pushed to the row's right end.
    left->set_hexpand(true);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    row->append(*left);
    // The actions go to FutureWid together with whether installing has a value; only a rebuild
    // passes it a new value.
    auto* right = Gtk::make_managed<FutureWid>(actions(), state_->installing.has_value(), 100, 40);
    right->set_valign(Gtk::Align::CENTER);
    row->append(*right);
    return row;
}

Gtk::Widget* ThemeicoInfo::actions() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto alive = alive_.guard();
    auto* install = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { spawn(state_->installPressed(), "Repository install"); },
                      .text = "   Install   ",
                      .lighten = true});
    install->set_name("Install");
    ui::setAccessibleLabel(*install, "Install");
    row->append(*install);
    auto* menu =
        Gtk::make_managed<GetPopMenuButton>(menuBody(), ui::paletteIcon("view-more-symbolic", 20), "More options");
    menu->set_name("repositoryMenu");
    // The accessible label is set only when menuButton gives a widget.
    if (menu->menuButton()) ui::setAccessibleLabel(*menu->menuButton(), "More options");
    row->append(*menu);
    return row;
}

Gtk::Widget* ThemeicoInfo::menuBody() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    auto* address = Gtk::make_managed<Gtk::Entry>();
    // The clone address sits in a non-editable entry, so it can be selected but not changed.
    address->set_text(state_->cloneAddress);
    address->set_editable(false);
    address->set_name("cloneAddress");
    address->set_width_chars(40);
    // Read-only text in the palette, not the toolkit's white field.
    if (auto field = ui::paletteColor("altbg"), fg = ui::paletteColor("fg"); field && fg)
        address->add_css_class(ui::DynCss::klass(
            "background-image: none; background-color: " + ui::cssColor(*field) + "; color: " + ui::cssColor(*fg) +
            "; border: 1px solid " + ui::cssColor(ui::withOpacity(*fg, 0.2)) +
            "; border-radius: 8px; box-shadow: none; caret-color: " + ui::cssColor(*fg) + ";"));
    ui::setAccessibleLabel(*address, "Clone address");
    col->append(*address);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* clone = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { spawn(cloneRepo(), "Clone Repo"); }, .text = "Clone Repo", .lighten = true});
    clone->set_name("Clone Repo");
    auto* open = Gtk::make_managed<GetButtons>(
        ButtonOptions{.onTap = [this] { openRepo(); }, .text = "Open Repo", .lighten = true});
    open->set_name("Open Repo");
    buttons->append(*clone);
    buttons->append(*open);
    col->append(*buttons);
    std::string dates = datesLine(state_->repo);
    // The dates row is left out when neither date is known.
    if (!dates.empty()) {
        auto* d = WidsManager::getText(dates, {.opacity = 0.7, .size = 10});
        d->set_name("repositoryDates");
        col->append(*d);
    }
    return col;
}

Gtk::Widget* ThemeicoInfo::screenshotStrip() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 18);
    row->set_name("screenshots");
    // One picture for each screenshot link, in the state's order.
    for (const auto& link : state_->screenshots) {
        // Each fitted into 500 x 500 pixels.
        auto* shot = StoreWidgets::webPicture(link, 500, 500, 10, true);
        shot->set_name("screenshot");
        shot->set_tooltip_text(link);
        row->append(*shot);
    }
    auto* strip = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Scrolls only sideways, so a long strip does not widen the page.
    strip->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    strip->set_child(*row);
    return strip;
}

void ThemeicoInfo::openRepo() {
    // The link is the web host, "/" and full_name; nothing opens when full_name is missing.
    if (auto full = RepoRecord::text(state_->repo, "full_name"))
        StoreWidgets::openLink(context_.hosts.www + "/" + *full);
}

Task<void> ThemeicoInfo::cloneRepo() {
    auto alive = alive_.guard();
    // window is null when the root is not a Gtk::Window, and it is passed on as it is.
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    // Without a folder picker, cloning does nothing.
    if (!pageLinks().pickFolder) co_return;
    std::optional<std::string> chosen = co_await pageLinks().pickFolder(window);
    // A cancelled choice or a page that has gone ends the clone before any dialog is shown.
    if (!alive || !chosen) co_return;
    auto url = RepoRecord::text(state_->repo, "clone_url");
    auto* wait = WidsManager::showMessage(*this, cloningText, "Info", {.child = Gtk::make_managed<Gtk::Box>()});
    wait->set_name("cloning");
    // The wait dialog is already shown, so when there is no clone_url it is dismissed and nothing
    // more is said.
    if (!url) {
        wait->dismiss();
        co_return;
    }
    std::string failure;
    try {
        // Any exception from the clone becomes the text of the error dialog.
        co_await ThemeicoInfoLogic::cloneInto(*url, context_.hosts.cloneBase, context_.tempRoot, *chosen);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Dismissed before the alive check, so the wait dialog goes even when the page has gone.
    wait->dismiss();
    if (!alive) co_return;
    // One dialog covers both outcomes: an empty failure gives "Success!" as Info named
    // "cloneSuccess"; otherwise the message is shown as Error named "repositoryError".
    WidsManager::showMessage(*this, failure.empty() ? "Success!" : failure, failure.empty() ? "Info" : "Error")
        ->set_name(failure.empty() ? "cloneSuccess" : "repositoryError");
}

} // namespace torvia
