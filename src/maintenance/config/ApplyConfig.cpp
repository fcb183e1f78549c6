// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ApplyConfig.hpp"

#include "core/AppData.hpp"
#include "core/JsonText.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/ConfigRows.hpp"
#include "ui/Accessible.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Layout.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

namespace torvia {

// The order matters: the hooks send the state's calls back into this page, the first rebuild shows
// the loading screen, and start() then stages the archive without blocking the constructor.
ApplyConfig::ApplyConfig(std::string configPath, std::function<void()> onDone, std::optional<std::string> mode,
                         std::function<void(bool)> setAppBusy)
    : Glib::ObjectBase("TorviaApplyConfig") {
    set_name("apply-config-page");
    set_hexpand(true);
    set_vexpand(true);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    setChild(column_);
    ApplyConfigState::Hooks hooks;
    // State changes rebuild from an idle callback tied to this page, never inside the call that
    // made the change, and not at all once the page is gone.
    hooks.rebuild = [this] { ui::idleWhileAlive(*this, [this] { rebuild(); }); };
    // Leaving pops the app frame's top page, and does nothing when there is no frame.
    hooks.closePage = [] {
        if (auto* frame = AppFrame::get()) frame->pop();
    };
    hooks.message = [this](std::string title, std::string text, std::function<void()> onExit) {
        showResult(title, text, std::move(onExit));
    };
    hooks.setAppBusy = std::move(setAppBusy);
    // The close task is returned so that ready() can await it as the last step of the unattended
    // mode.
    hooks.closeApp = [] { return appWindow::close(); };
    state_ = std::make_unique<ApplyConfigState>(std::move(configPath), std::move(onDone), std::move(mode),
                                                SystemInfo::homeDir, std::move(hooks));
    rebuild();
    // Made before it is in a window, the page is laid out again for that
    // window's size once it is in one (a page laid out for another width
    // would hold the window at that width), and on each change of the size.
    ui::followWindowSize(*this, [this] { rebuild(); });
    state_->start();
}

ApplyConfig::~ApplyConfig() = default;

Gtk::Window* ApplyConfig::window() const {
    // get_root is not const, hence the cast; the result is null when the page is in no window or
    // its root is no Gtk::Window.
    return dynamic_cast<Gtk::Window*>(const_cast<ApplyConfig*>(this)->get_root());
}

void ApplyConfig::showResult(const std::string& title, const std::string& text, std::function<void()> onExit) {
    // The dialog is shown over the app frame when there is one, and otherwise over this page.
    Gtk::Widget& context = AppFrame::get() ? static_cast<Gtk::Widget&>(*AppFrame::get()) : *this;
    // The dialog is made after its Exit button, so the button reaches it through this shared slot;
    // the hide handler empties the slot, and a later tap then dismisses nothing.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    auto* exit = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap =
                                                                 [dialog, onExit] {
                                                                     if (*dialog) (*dialog)->dismiss();
                                                                     // onExit runs from idle after the dismissal, so a
                                                                     // page it closes is popped after this tap handler
                                                                     // has returned.
                                                                     if (onExit)
                                                                         Glib::signal_idle().connect_once(onExit);
                                                                 },
                                                             .text = "Exit"});
    exit->set_name("apply-result-exit");
    exit->set_halign(Gtk::Align::END);
    ui::setAccessibleLabel(*exit, "Exit");
    // cppcheck-suppress danglingTempReference ; the options are read before showMessage returns
    *dialog = WidsManager::showMessage(context, text, title, {.child = exit});
    (*dialog)->set_name(title == "Done" ? "apply-done" : "apply-error");
    (*dialog)->signal_hide().connect([dialog] { *dialog = nullptr; });
}

Gtk::Widget* ApplyConfig::partsCard(int width) {
    std::vector<Gtk::Widget*> rows;
    for (const auto& [label, key] : state_->rows()) {
        // The key is copied so that each toggle's callback keeps its own key after the rows vector
        // is gone.
        const std::string k = key;
        const bool on = JsonText::isTrue(state_->toApply, k);
        auto* toggle = Gtk::make_managed<GetToggleButton>(
            on, [this, k] { ui::idleWhileAlive(*this, [this, k] { state_->flip(k); }); });
        toggle->set_name("apply-part-" + k);
        ui::setAccessibleLabel(*toggle, label);
        // A row is the card width less 24, and never below 0.
        rows.push_back(configui::row(label, toggle, std::max(0, width - 24)));
    }
    auto* card = WidsManager::gtkColumn(
        rows, {.title = WidsManager::cardTitle("Config Data", "The following data are available and will be used."),
               .width = double(width)});
    card->set_name("apply-parts-card");
    return card;
}

Gtk::Widget* ApplyConfig::actions() {
    // Progress while applying, else the two buttons; cross-faded.
    auto* progress = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    progress->set_size_request(300, -1);
    progress->set_name("apply-progress");
    // The bar shows the share at the time of this build; each step() rebuilds the page, so the bar
    // advances with the apply.
    auto* bar = configui::progressBar("fg");
    bar->set_name("apply-progress-bar");
    bar->set_fraction(state_->progress());
    progress->append(*bar);
    auto* text = WidsManager::getText("Applying...");
    text->set_halign(Gtk::Align::START);
    progress->append(*text);

    // The buttons are built by a helper: a named button with its tooltip and accessible label
    // whose click calls the given member function of this page.
    auto button = [this](const char* label, const char* tip, const char* name, void (ApplyConfig::*tap)()) {
        auto* b = Gtk::make_managed<Gtk::Button>(label);
        b->set_name(name);
        b->set_tooltip_text(tip);
        ui::setAccessibleLabel(*b, label);
        b->signal_clicked().connect([this, tap] { (this->*tap)(); });
        return b;
    };
    auto* replace = button("Replace", "Replaces existing files with the config. Currently installed files are DELETED!",
                           "apply-replace", &ApplyConfig::replaceTapped);
    auto* append =
        button("Append", "Appends config files with existing files.", "apply-append", &ApplyConfig::appendTapped);
    auto* buttons = Gtk::make_managed<Gtk::Box>();
    // With a 1000-pixel window a quarter is 250, so the box gets 200; with a 600-pixel window a
    // quarter is 150, so it gets 100.
    buttons->set_size_request(ui::windowWidth(*this) / 4 > 200 ? 200 : 100, -1);
    buttons->append(*Gtk::make_managed<AdaptiveList>(std::vector<Gtk::Widget*>{replace, append}, buttons, 5));

    auto* stack = Gtk::make_managed<Gtk::Stack>();
    stack->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    stack->set_transition_duration(ThemeDt::d);
    stack->set_halign(Gtk::Align::CENTER);
    stack->add(*buttons, "buttons");
    stack->add(*progress, "progress");
    const bool applying = state_->isApplying;
    // The new stack first shows what the previous build showed, and switches from idle only when
    // isApplying has changed, so the crossfade runs from the old child to the new one. For
    // example, a tap on Replace starts on the buttons and fades to the progress.
    stack->set_visible_child(wasApplying_ ? "progress" : "buttons");
    if (wasApplying_ != applying) {
        ui::idleWhileAlive(*stack, [stack, applying] { stack->set_visible_child(applying ? "progress" : "buttons"); });
    }
    // The visible child is remembered here so that the next build starts from it.
    wasApplying_ = applying;
    stack->set_margin_top(10);
    return stack;
}

// Each rebuild empties the column and makes the whole screen again from the state; it runs on
// every state change and on every change of the window's size.
void ApplyConfig::rebuild() {
    ++builds_;
    while (auto* c = column_->get_first_child()) column_->remove(*c);
    // The loading screen is a spinner and the corrupt screen only its text, and both return early;
    // only Parts goes on to the body below.
    switch (state_->screen()) {
    case ApplyConfigState::Screen::Loading: {
        // The unattended apply is the root page: there is nothing to go back to.
        if (!state_->unattended()) column_->append(*WidsManager::gtkAppBar(*this));
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("apply-loading");
        spinner->set_size_request(60, 60);
        spinner->add_css_class(ui::DynCss::klass("color: white;"));
        spinner->set_hexpand(true);
        spinner->set_vexpand(true);
        spinner->set_halign(Gtk::Align::CENTER);
        spinner->set_valign(Gtk::Align::CENTER);
        spinner->start();
        column_->append(*spinner);
        return;
    }
    case ApplyConfigState::Screen::Corrupt: {
        // The corrupt screen has no app bar, only the centred text.
        auto* text = WidsManager::getText(ApplyConfigState::corruptText);
        text->set_name("apply-corrupt");
        text->set_hexpand(true);
        text->set_vexpand(true);
        text->set_halign(Gtk::Align::CENTER);
        text->set_valign(Gtk::Align::CENTER);
        column_->append(*text);
        return;
    }
    case ApplyConfigState::Screen::Parts: break;
    }
    if (!state_->unattended()) column_->append(*WidsManager::gtkAppBar(*this));
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    body->set_margin(18);
    // The same page width sizes the body and the parts card.
    const int width = configui::pageWidth(*this);
    body->set_size_request(width, -1);
    // The unattended screen has the window to itself: its texts and bar in
    // the middle of it.
    body->set_halign(state_->unattended() ? Gtk::Align::CENTER : Gtk::Align::START);
    if (state_->unattended()) {
        // A gap of a third of the window's height lowers the texts, for example 300 pixels in a
        // 900-pixel window.
        body->append(*ui::gap(ui::windowHeight(*this) / 3));
        auto centred = [&](Gtk::Widget* w) {
            w->set_halign(Gtk::Align::CENTER);
            body->append(*w);
        };
        centred(WidsManager::getText("Sit back and relax 😎", {.fontWeight = 700, .size = 30}));
        centred(WidsManager::getText("Torvia is auto-applying a config!", {.size = 15}));
        centred(WidsManager::getText(
            "Thanks for supporting me on Patreon and thanks for making open source apps better.", {.size = 10}));
    } else {
        // Only the attended mode shows the card of switches.
        body->append(*partsCard(width));
    }
    // Both modes get the actions stack; in the unattended mode it turns to the progress once
    // applyingConfig sets isApplying.
    body->append(*actions());
    column_->append(*body);
}

void ApplyConfig::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    ui::Bin::measure_vfunc(o, forSize, min, nat, minB, natB);
    // The page reports no minimum width, so it never holds the window wider; its natural width is
    // kept.
    if (o == Gtk::Orientation::HORIZONTAL) min = 0;
}

void ApplyConfig::size_allocate_vfunc(int w, int h, int baseline) {
    int min = 0, nat = 0, minB = -1, natB = -1;
    // The child is measured for its own minimum and given at least that, so a window narrower than
    // the content lets the content overflow rather than squeezing it. For example, a 400-pixel
    // allocation with a 600-pixel minimum gives the child 600.
    if (child_ && child_->get_visible()) child_->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, minB, natB);
    ui::Bin::size_allocate_vfunc(std::max(w, min), h, baseline);
}

void ApplyConfig::replaceTapped() {
    // The task is spawned from idle, after the click handler has returned; the text names the task
    // in its failure report.
    ui::idleWhileAlive(*this, [this] { spawn(state_->applyingConfig(), "applying a config"); });
}

void ApplyConfig::appendTapped() {
    // Append works like Replace, with its own task and failure text.
    ui::idleWhileAlive(*this, [this] { spawn(state_->append(), "appending a config"); });
}

} // namespace torvia
