// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionUi.hpp"

#include "core/ThemeDt.hpp"
#include "stores/extensions/ExtensionInfoPage.hpp"
#include "stores/extensions/StorePieces.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/PageLinks.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>

namespace torvia {

namespace {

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
    rebuild();
    if (fresh) state_->start();
}

ExtensionUi::~ExtensionUi() {
    if (state_) state_->onChange = nullptr;
}

Gtk::Widget* ExtensionUi::row(int index) {
    const auto* entry = state_->row(index);
    const bool has = entry != nullptr;
    const ExtensionRecord record = has ? entry->second : ExtensionRecord{};
    const std::string uuid = has ? entry->first : std::string();

    auto* name = WidsManager::getText(record.name, {.size = 15});
    name->set_name("extensionName");
    auto* badge = StorePieces::badge(record.vers, 10, 3, 26.0 / 255.0);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    head->append(*Gtk::make_managed<FutureWid>(name, has, 100, 15));
    head->append(*Gtk::make_managed<FutureWid>(badge, has, 20, 10));
    auto* desc = WidsManager::getText(record.desc, {.maxLines = 2, .opacity = 0.7, .size = 10});
    desc->set_name("extensionDescription");
    desc->set_xalign(0);
    desc->set_wrap(true);
    desc->set_size_request(static_cast<int>(StorePieces::contentWidth(*this) / 2), -1);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    left->set_hexpand(true);
    left->append(*head);
    auto* descSlot = Gtk::make_managed<FutureWid>(desc, has, 150, 10);
    descSlot->set_halign(Gtk::Align::START);
    left->append(*descSlot);

    std::weak_ptr<ExtensionUiState> weak = state_;
    auto* button = Gtk::make_managed<GetButtons>(ButtonOptions{
        .onTap = [this, has, uuid, record] {
            if (has) openDetails(uuid, record);
        },
        .child = left});
    button->set_name("extensionRow");
    button->set_hexpand(true);
    ui::setAccessibleLabel(*button, has ? record.name : "Loading extension");
    auto rightClick = Gtk::GestureClick::create();
    rightClick->set_button(3);
    rightClick->signal_pressed().connect([this, has, uuid](int, double, double) {
        if (has) confirmDelete(uuid);
    });
    button->add_controller(rightClick);

    auto* toggle = Gtk::make_managed<GetToggleButton>(record.enable, [weak, uuid] {
        if (auto s = weak.lock()) s->toggle(uuid);
    });
    toggle->set_name("extensionSwitch");
    ui::setAccessibleLabel(*toggle, "Switch " + record.name);
    toggle->set_sensitive(has);
    auto* switchSlot = Gtk::make_managed<FutureWid>(toggle, has, 40, 20);
    switchSlot->set_valign(Gtk::Align::CENTER);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    line->set_size_request(static_cast<int>(StorePieces::contentWidth(*this)) - 24, -1);
    line->append(*button);
    line->append(*switchSlot);
    return line;
}

void ExtensionUi::rebuild() {
    while (auto* c = get_first_child()) remove(*c);
    std::vector<Gtk::Widget*> rows;
    rows.reserve(static_cast<size_t>(state_->rowCount()));
    for (int i = 0; i < state_->rowCount(); ++i) rows.push_back(row(i));

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* title = WidsManager::getText("GNOME Extensions", {.fontWeight = ThemeDt::boldText, .size = 20});
    title->set_halign(Gtk::Align::START);
    heading->append(*title);
    auto* hint = WidsManager::getText("Right click more options.", {.color = "altfg"});
    hint->set_halign(Gtk::Align::START);
    hint->set_margin_bottom(13);
    heading->append(*hint);

    auto* column = WidsManager::gtkColumn(rows, {.title = heading, .width = StorePieces::contentWidth(*this)});
    column->set_name("extensionList");
    column->set_halign(Gtk::Align::CENTER);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->set_child(*column);
    append(*StorePieces::rounded(scroll, 12));
}

void ExtensionUi::openDetails(const std::string& uuid, const ExtensionRecord& record) {
    spawn(detailsThenList(uuid, record, state_), "Extension details");
}

void ExtensionUi::confirmDelete(const std::string& uuid) {
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    std::weak_ptr<ExtensionUiState> weak = state_;
    auto* close = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [dialog] {
                                                                  if (*dialog) (*dialog)->dismiss();
                                                              },
                                                              .text = "Close"});
    auto* del = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [dialog, weak, uuid] {
                                                                if (*dialog) (*dialog)->dismiss();
                                                                if (auto s = weak.lock()) spawn(s->uninstall(uuid), "Uninstalling " + uuid);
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
