// SPDX-License-Identifier: GPL-3.0-or-later
// Message dialogs and notifications of the styled-control factory.
#include "core/Easing.hpp"
#include "core/Notifications.hpp"
#include "core/ThemeDt.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DialogLayer.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/SnapshotChildScaled.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <vector>

namespace torvia {

using namespace ui;

namespace {

// Scales the panel in from 80 % of its width and 10 % of its height and
// fades it in, each time the dialog is shown.
class EntryAnimation : public Bin {
public:
    // Connects to map, so each time the dialog is shown again the panel restarts from its small,
    // faded state.
    explicit EntryAnimation(Gtk::Widget* child) : Glib::ObjectBase("TorviaMessageEntry") {
        setChild(child);
        signal_map().connect([this] { play(); });
    }
    // The scale runs d + 400 ms and the fade runs d ms after a delay of d − 200 ms. For d = 300,
    // the scale lasts 700 ms and the fade starts at 100 ms and ends at 400 ms.
    void play() {
        unsigned d = ThemeDt::d;
        sx_ = 0.8;
        sy_ = 0.1;
        scaleAnim_.start(
            d + 400,
            [this](double t) {
                // Width grows from 0.8 to 1 and height from 0.1 to 1. At t = 0.5 these lines give
                // 0.9 and 0.55.
                sx_ = 0.8 + 0.2 * t;
                sy_ = 0.1 + 0.9 * t;
                queue_draw();
            },
            exponentialEaseOut);
        // With no transition time, no fade is started and the panel is opaque at once, though the
        // scale still takes 400 ms.
        if (d == 0) {
            opacity_ = 1;
        } else {
            // The guard keeps the unsigned subtraction from wrapping when d is under 200.
            unsigned delay = d > 200 ? d - 200 : 0;
            fadeAnim_.start(
                d,
                [this](double t) {
                    opacity_ = t;
                    queue_draw();
                },
                exponentialEaseOut, delay);
        }
    }
    double opacity() const { return opacity_; }
    double scaleX() const { return sx_; }

protected:
    // Draws only the child, with the current scale and opacity; nothing is drawn while there is no
    // child.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        if (child_) snapshotChildScaled(*this, *child_, snap, sx_, sy_, opacity_);
    }

private:
    // Start at full size and opacity, so the widget looks normal until play sets the starting
    // values.
    double sx_ = 1, sy_ = 1, opacity_ = 1;
    // Two animators let the fade start later and end sooner than the scale.
    Animator scaleAnim_{*this}, fadeAnim_{*this};
};

// Tints the symbolic icon with the palette's "fg" through a generated CSS class. Without that
// palette color, the icon keeps the theme's color.
Gtk::Widget* fgIcon(const std::string& name, int size) {
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name(name);
    img->set_pixel_size(size);
    if (auto fg = paletteColor("fg")) img->add_css_class(DynCss::klass("color:" + cssColor(*fg) + ";"));
    return img;
}

} // namespace

// Builds a column of three rows: the title with an optional close icon, the icon beside the
// scrolling message, and a lower row. The column goes into a bordered, blurred panel wrapped in
// the entry animation, and the dialog is added to the context's dialog layer.
MessageDialog* WidsManager::showMessage(Gtk::Widget& context, const std::string& message, const std::string& title,
                                        const MessageOptions& o) {
    const double W = ui::windowWidth(context);
    auto* dlg = Gtk::make_managed<MessageDialog>(title, o.isDismisible);
    ui::setAccessibleLabel(*dlg, title);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* titleText = getText(title, {.size = 27});
    titleText->set_hexpand(true);
    titleText->set_name("messageTitle");
    heading->append(*titleText);
    // The close icon is offered only for a dismissible dialog.
    if (o.isDismisible) {
        auto* cancel = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap = [dlg] { dlg->dismiss(); }, .child = fgIcon("window-close-symbolic", 20)});
        cancel->set_name("messageCancel");
        cancel->set_valign(Gtk::Align::START);
        setAccessibleLabel(*cancel, "Close");
        heading->append(*cancel);
    }
    column->append(*heading);

    // Both widths come from the window width. The message column is given its own width, so the
    // text wraps there and not at the panel's width.
    double pw = MessageDialog::panelWidth(W), mw = MessageDialog::messageWidth(W);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 20);
    body->set_vexpand(true);
    // The icon name defaults to the one MessageDialog picks for the title, and its size defaults
    // to 70 pixels.
    auto* icon = fgIcon(o.icon.value_or(MessageDialog::iconFor(title)), int(o.icoSize.value_or(70)));
    icon->set_name("messageIcon");
    icon->set_valign(Gtk::Align::START);
    body->append(*icon);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("messageScroll");
    // Scrolling is vertical only, and only once the message is taller than the room it has.
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_hexpand(true);
    scroll->set_vexpand(true);
    auto* text = getText(message);
    text->set_name("messageText");
    BoxStyle colStyle;
    colStyle.width = mw;
    auto* textBox = Gtk::make_managed<AnimatedBox>(colStyle, 0u);
    textBox->set_name("messageColumn");
    textBox->set_halign(Gtk::Align::START);
    textBox->set_valign(Gtk::Align::START);
    textBox->setChild(text);
    scroll->set_child(*textBox);
    body->append(*scroll);
    column->append(*body);

    // A caller's child replaces the default Close button. That button is added even when the
    // dialog is not dismissible, and it dismisses the dialog.
    Gtk::Widget* lower = o.child;
    if (!lower) {
        auto* close = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [dlg] { dlg->dismiss(); }, .text = "Close"});
        close->set_name("messageClose");
        lower = close;
    }
    // At the right end, unless it takes the panel's whole width (a list
    // that wraps to the panel).
    if (!lower->get_hexpand()) lower->set_halign(Gtk::Align::END);
    column->append(*lower);

    auto* panel =
        getContainer({.child = column, .width = pw, .height = o.height, .border = true, .pad = 20, .blur = true});
    panel->set_name("messagePanel");
    // The panel is registered with the dialog before it is wrapped, so the dialog knows the panel
    // itself and not the animation around it.
    dlg->setPanel(panel);
    dlg->setChild(Gtk::make_managed<EntryAnimation>(panel));
    // In the dialog layer of the context's window; without a window there
    // is nowhere to show it (it goes at once).
    if (auto* layer = DialogLayer::of(context)) layer->add(*dlg);
    else dlg->dismiss();
    // The dialog may already be dismissed here when the context had no dialog layer.
    return dlg;
}

// ---- Notifications ----

unsigned WidsManager::barMs = 4000;

namespace {

// A pointer to a widget that becomes null when the widget is finalized.
std::shared_ptr<Gtk::Widget*> watch(Gtk::Widget* w) {
    // The shared cell holds the widget pointer. A heap copy of the shared pointer keeps the cell
    // alive until the weak-reference callback clears it and frees that copy.
    auto p = std::make_shared<Gtk::Widget*>(w);
    // A null widget gets a cell with no weak reference, which stays null.
    if (!w) return p;
    auto* keep = new std::shared_ptr<Gtk::Widget*>(p);
    g_object_weak_ref(
        G_OBJECT(w->gobj()),
        [](gpointer data, GObject*) {
            auto* k = static_cast<std::shared_ptr<Gtk::Widget*>*>(data);
            **k = nullptr;
            delete k;
        },
        keep);
    return p;
}

} // namespace

// Shows a popover bar near the bottom middle of the window's content, stacked above the bars
// already shown there, and removes it after barMs.
void WidsManager::showBar(Gtk::Widget& context, const std::string& message) {
    auto* root = dynamic_cast<Gtk::Window*>(context.get_root());
    Gtk::Widget* anchor = root ? root->get_child() : nullptr;
    // Under the dialog layer, the bar points at the pages it holds.
    if (auto* layer = dynamic_cast<DialogLayer*>(anchor)) anchor = layer->content();
    // There is no window or content to anchor to, so nothing is shown.
    if (!anchor) return;
    auto* bar = Gtk::make_managed<Gtk::Popover>();
    bar->set_name("notifyBar");
    // The bar does not close on outside clicks and does not take focus, so it cannot disturb what
    // the user is doing.
    bar->set_autohide(false);
    bar->set_has_arrow(false);
    bar->set_can_focus(false);
    bar->add_css_class("torvia-bar");
    bar->set_position(Gtk::PositionType::TOP);
    BoxStyle st;
    st.fill = paletteColor("fg");
    st.padX = 16;
    st.padY = 14;
    auto* box = Gtk::make_managed<AnimatedBox>(st, 0u);
    auto* text = getText(message, {.color = "bg", .fontWeight = 700});
    text->set_name("notifyBarText");
    box->setChild(text);
    bar->set_child(*box);
    bar->set_parent(*anchor);
    // Bars still shown stack: a new one sits above them (two in one place
    // would draw their texts over each other).
    static std::vector<std::shared_ptr<Gtk::Widget*>> shown;
    // Drops bars that were finalized or unparented, so only live bars count toward the stacking.
    std::erase_if(shown, [](const auto& b) { return !*b || !(*b)->get_parent(); });
    int above = 0;
    // Adds each live bar's natural height plus an 8-pixel gap, counting only bars on the same
    // anchor.
    for (const auto& b : shown)
        if ((*b)->get_parent() == anchor) {
            int mn = 0, nat = 0, x = 0, y = 0;
            (*b)->measure(Gtk::Orientation::VERTICAL, -1, mn, nat, x, y);
            above += nat + 8;
        }
    // Points at the anchor's horizontal middle, 8 pixels above its bottom, raised by the stack and
    // never above 0. For a height of 720 with one 50-pixel bar shown, y = 720 − 8 − 58 = 654.
    Gdk::Rectangle at(anchor->get_width() / 2, std::max(0, anchor->get_height() - 8 - above), 1, 1);
    bar->set_pointing_to(at);
    auto alive = watch(bar);
    shown.push_back(alive);
    // Both the destroy handler and the timeout call this. The check skips a bar that was already
    // finalized.
    auto remove = [alive] {
        if (Gtk::Widget* w = *alive) {
            auto* p = static_cast<Gtk::Popover*>(w);
            p->popdown();
            p->unparent();
        }
    };
    // Taken away when the window's content goes, or when its time is up.
    anchor->signal_destroy().connect(remove);
    Glib::signal_timeout().connect_once(remove, barMs);
    bar->popup();
}

namespace {

// Shows the bar only if the context widget still exists.
void barIfWatched(const std::shared_ptr<Gtk::Widget*>& ctx, const std::string& message) {
    if (Gtk::Widget* w = *ctx) WidsManager::showBar(*w, message);
}

} // namespace

// Tries a desktop notification first and falls back to the in-window bar. The context is watched
// because the widget can be finalized while the send is awaited.
Task<void> WidsManager::notify(Gtk::Widget* context, std::string message, std::string head) {
    std::shared_ptr<Gtk::Widget*> ctx = watch(context);
    bool sent = false;
    try {
        sent = co_await Notifications::send(head, message);
    } catch (...) {
        // Any exception from sending counts as not sent, so the bar is shown instead.
        sent = false;
    }
    if (!sent) barIfWatched(ctx, message);
}

} // namespace torvia
