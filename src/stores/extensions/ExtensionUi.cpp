// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionUi.hpp"

#include "core/ThemeDt.hpp"
#include "stores/extensions/ExtensionInfoPage.hpp"
#include "stores/extensions/StorePieces.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/FadeIn.hpp"
#include "ui/PageLinks.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"
#include "ui/WindowWidth.hpp"

#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace torvia {

namespace {

// The list's width: at most 900 pixels, inside a margin of 12 on each side
// of the page area of the window the tab is in.
double tabContentWidth(const Gtk::Widget& page) {
    return std::min(900, WindowWidth::fixedContent(ui::windowWidth(page), 12));
}

std::shared_ptr<ExtensionUiState>& retained() {
    static std::shared_ptr<ExtensionUiState> kept;
    return kept;
}

Task<void> detailsThenList(std::string uuid, ExtensionRecord record, std::weak_ptr<ExtensionUiState> weak) {
    co_await AppFrame::pushAndWait(ExtensionInfoPage::forInstalled(uuid, record));
    if (auto s = weak.lock()) s->detailsClosed();
}

} // namespace

std::unique_ptr<ExtensionUi> ExtensionUi::forTab(std::function<void()> refresh) {
    auto page = std::make_unique<ExtensionUi>(std::move(refresh), retained());
    retained() = page->state_;
    return page;
}

void ExtensionUi::releaseTab() { retained().reset(); }

ExtensionUi::ExtensionUi(std::function<void()> refresh, std::shared_ptr<ExtensionUiState> state)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(std::move(state)), refresh_(std::move(refresh)) {
    set_name("extensionsTab");
    set_hexpand(true);
    set_vexpand(true);
    const bool fresh = !state_;
    if (fresh) {
        ExtensionUiState::Links links{.refresh = refresh_, .setBusy = pageLinks().setAppBusy};
        state_ = std::make_shared<ExtensionUiState>(std::move(links));
    }
    state_->onChange = [this] { rebuild(); };
    state_->onRowChange = [this](int i) { updateRow(i); };
    // A fresh state starts its listing first: gnome-extensions runs while
    // the rows are built.
    if (fresh) state_->start();
    rebuild();
    // The rows take the page's width: laid out again once the page is in
    // the window and on each change of the window's size.
    ui::followWindowSize(*this, [this] { rebuild(); });
}

ExtensionUi::~ExtensionUi() {
    if (state_) {
        state_->onChange = nullptr;
        state_->onRowChange = nullptr;
    }
}

// One row of the tab, kept across the tab's rebuilds by its place in the
// list: it fades in once, when it first shows; update() fills it from the
// row's record (the placeholders cross-fade to the texts once the record is
// there, the switch moves to the record's value). The texts are made only
// when what the row shows changed: a rebuild of the tab leaves a filled row
// as it is.
class ExtensionRow : public ui::FadeIn {
public:
    ExtensionRow(ExtensionUi& page, std::weak_ptr<ExtensionUiState> state, int index);
    void update();

private:
    ExtensionUi& page_;
    int index_;
    FutureWid *nameSlot_, *badgeSlot_, *descSlot_, *switchSlot_;
    GetButtons* button_;
    GetToggleButton* toggle_;
    void setWidth(int width);

    Gtk::Box* line_;
    Gtk::Label* desc_ = nullptr;
    ColorMap palette_;
    // What the texts show now (nothing before the first update).
    std::optional<std::pair<bool, ExtensionRecord>> shown_;
    int width_ = -1;
};

ExtensionRow::ExtensionRow(ExtensionUi& page, std::weak_ptr<ExtensionUiState> weak, int index)
    : Glib::ObjectBase("TorviaExtensionRow"), ui::FadeIn(nullptr), page_(page), index_(index),
      palette_(ui::paletteNow()) {
    nameSlot_ = Gtk::make_managed<FutureWid>(nullptr, false, 100, 15);
    badgeSlot_ = Gtk::make_managed<FutureWid>(nullptr, false, 20, 10);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    head->append(*nameSlot_);
    head->append(*badgeSlot_);
    descSlot_ = Gtk::make_managed<FutureWid>(nullptr, false, 150, 10);
    descSlot_->set_halign(Gtk::Align::START);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    left->set_hexpand(true);
    left->append(*head);
    left->append(*descSlot_);

    // The taps read the row's record when they come.
    button_ = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                              [this] {
                                                                  if (const auto* entry = page_.state().row(index_))
                                                                      page_.openDetails(entry->first, entry->second);
                                                              },
                                                          .child = left});
    button_->set_name("extensionRow");
    button_->set_hexpand(true);
    auto rightClick = Gtk::GestureClick::create();
    rightClick->set_button(3);
    rightClick->signal_pressed().connect([this](int, double, double) {
        if (const auto* entry = page_.state().row(index_)) page_.confirmDelete(entry->first);
    });
    button_->add_controller(rightClick);

    const auto* entry = page_.state().row(index_);
    toggle_ = Gtk::make_managed<GetToggleButton>(entry && entry->second.enable, [weak, index] {
        if (auto s = weak.lock())
            if (const auto* e = s->row(index)) s->toggle(e->first);
    });
    toggle_->set_name("extensionSwitch");
    switchSlot_ = Gtk::make_managed<FutureWid>(toggle_, false, 40, 20);
    switchSlot_->set_valign(Gtk::Align::CENTER);

    line_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    line_->append(*button_);
    line_->append(*switchSlot_);
    setChild(line_);
    update();
}

void ExtensionRow::update() {
    const auto* entry = page_.state().row(index_);
    const bool has = entry != nullptr;
    const ExtensionRecord record = has ? entry->second : ExtensionRecord{};
    const bool repaint = !(ui::paletteNow() == palette_);
    const int width = static_cast<int>(tabContentWidth(page_));
    const bool sameTexts = shown_ && shown_->first == has && shown_->second.name == record.name &&
                           shown_->second.desc == record.desc && shown_->second.vers == record.vers;
    if (sameTexts && !repaint) {
        // Only the switch and the width can have moved (the width when the
        // page came into the window): the texts stay, their room follows.
        setWidth(width);
        if (toggle_->value() != record.enable) toggle_->setValue(record.enable);
        shown_->second.enable = record.enable;
        return;
    }
    shown_.emplace(has, record);
    page_.countRowFill();
    auto* name = WidsManager::getText(record.name, {.size = 15});
    name->set_name("extensionName");
    nameSlot_->setContent(name);
    badgeSlot_->setContent(StorePieces::badge(record.vers, 10, 3, 26.0 / 255.0));
    auto* desc = WidsManager::getText(record.desc, {.maxLines = 2, .opacity = 0.7, .size = 10});
    desc->set_name("extensionDescription");
    desc->set_xalign(0);
    desc->set_wrap(true);
    desc_ = desc;
    descSlot_->setContent(desc);
    palette_ = ui::paletteNow();
    for (FutureWid* slot : {nameSlot_, badgeSlot_, descSlot_, switchSlot_}) {
        if (repaint) slot->repaint();
        slot->setValue(has);
    }
    if (repaint) button_->repaint();
    ui::setAccessibleLabel(*button_, has ? record.name : "Loading extension");
    toggle_->setValue(record.enable);
    ui::setAccessibleLabel(*toggle_, "Switch " + record.name);
    toggle_->set_sensitive(has);
    width_ = -1;
    setWidth(width);
}

void ExtensionRow::setWidth(int width) {
    if (width == width_) return;
    width_ = width;
    if (desc_) desc_->set_size_request(std::max(0, width / 2), -1);
    line_->set_size_request(std::max(0, width - 24), -1);
}

void ExtensionUi::updateRow(int i) {
    if (i >= state_->rowCount()) return;
    if (ExtensionRow* row = rows_.find(std::to_string(i))) row->update();
    else rebuild();
}

void ExtensionUi::rebuild() {
    // The same rows in the same palette and width: the list stays, each
    // row shows its record (a row whose record is unchanged does nothing).
    const int count = state_->rowCount();
    const int width = static_cast<int>(tabContentWidth(*this));
    if (scroll_ && column_ && count == builtCount_ && ui::paletteNow() == builtPalette_) {
        if (width != builtWidth_) {
            builtWidth_ = width;
            WidsManager::setColumnWidth(*column_, width);
        }
        for (auto& [key, row] : rows_.shown()) row->update();
        return;
    }
    builtCount_ = count;
    builtWidth_ = width;
    builtPalette_ = ui::paletteNow();
    rows_.takeAll();
    std::vector<Gtk::Widget*> rows;
    rows.reserve(static_cast<size_t>(state_->rowCount()));
    for (int i = 0; i < state_->rowCount(); ++i) {
        const std::string key = std::to_string(i);
        ExtensionRow* row = rows_.take(key);
        if (!row) row = rows_.add(key, Gtk::make_managed<ExtensionRow>(*this, state_, i));
        rows.push_back(row);
    }

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* title = WidsManager::getText("GNOME Extensions", {.fontWeight = ThemeDt::boldText, .size = 20});
    title->set_halign(Gtk::Align::START);
    heading->append(*title);
    auto* hint = WidsManager::getText("Right click more options.", {.color = "altfg"});
    hint->set_halign(Gtk::Align::START);
    hint->set_margin_bottom(13);
    heading->append(*hint);

    auto* column = WidsManager::gtkColumn(rows, {.title = heading, .width = tabContentWidth(*this)});
    column_ = column;
    column->set_name("extensionList");
    column->set_halign(Gtk::Align::CENTER);
    // The window's floating Store button lies over the bottom right corner:
    // the list scrolls clear of it.
    column->set_margin_bottom(WindowWidth::bottomButtonsClearance);
    // The scroller stays, so the list keeps its scroll position.
    if (!scroll_) {
        scroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll_->set_name("extensionScroll");
        scroll_->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroll_->set_vexpand(true);
        append(*StorePieces::rounded(scroll_, 12));
    }
    scroll_->set_child(*column);
    // The kept rows are in the window again: filled from the state now,
    // their placeholders and switches move.
    for (auto& [key, row] : rows_.shown())
        if (rows_.wasKept(key)) row->update();
    rows_.end();
}

void ExtensionUi::openDetails(const std::string& uuid, const ExtensionRecord& record) {
    spawn(detailsThenList(uuid, record, state_), "Extension details");
}

void ExtensionUi::confirmDelete(const std::string& uuid) {
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    std::weak_ptr<ExtensionUiState> weak = state_;
    auto* close = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                  [dialog] {
                                                                      if (*dialog) (*dialog)->dismiss();
                                                                  },
                                                              .text = "Close"});
    auto* del =
        Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                        [dialog, weak, uuid] {
                                                            if (*dialog) (*dialog)->dismiss();
                                                            if (auto s = weak.lock())
                                                                spawn(s->uninstall(uuid), "Uninstalling " + uuid);
                                                        },
                                                    .text = "Delete"});
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    buttons->set_halign(Gtk::Align::END);
    buttons->append(*close);
    buttons->append(*del);
    *dialog = WidsManager::showMessage(*this, "Delete this extension?", "Info", {.child = buttons});
    (*dialog)->set_name("deleteExtension");
    (*dialog)->signal_hide().connect([dialog] { *dialog = nullptr; });
}

} // namespace torvia
