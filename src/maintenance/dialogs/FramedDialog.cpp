// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/dialogs/FramedDialog.hpp"

#include "maintenance/effects/AppearEffect.hpp"
#include "platform/Async.hpp"
#include "ui/DynCss.hpp"
#include "ui/WindowSize.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include <algorithm>
#include <tuple>

namespace torvia {

FramedDialog::FramedDialog(Gtk::Window* parent, const PanelMaker& makePanel, const Look& look) {
    set_title(look.title);
    set_name(look.title);
    set_decorated(false);
    set_modal(true);
    set_hide_on_close(true);
    // As large as the window it is over (its default size while that has
    // not been shown); over none, as large as the screen it comes up on.
    int w = 0, h = 0;
    if (parent) {
        set_transient_for(*parent);
        w = ui::windowWidth(*parent);
        h = ui::windowHeight(*parent);
    }
    if (w <= 0 || h <= 0) std::tie(w, h) = ui::screenSize(parent ? static_cast<Gtk::Widget&>(*parent) : *this);
    set_default_size(w, h);
    add_css_class(ui::DynCss::klass("background: none;"));

    Gtk::Widget* panel = makePanel(w, h, [this] { close(); });
    panel->set_halign(Gtk::Align::CENTER);
    panel->set_valign(Gtk::Align::CENTER);
    panel->set_hexpand(true);
    panel->set_vexpand(true);
    auto* page = Gtk::make_managed<Gtk::Box>();
    page->add_css_class(ui::DynCss::klass(look.backdropCss));
    page->append(*panel);
    if (look.appear) set_child(*Gtk::make_managed<AppearEffect>(page));
    else set_child(*page);

    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            close();
            return true;
        },
        false);
    add_controller(keys);
    if (look.tapOutsideCloses) {
        auto tap = Gtk::GestureClick::create();
        tap->signal_released().connect([this, panel](int, double x, double y) {
            double px = 0, py = 0;
            if (!translate_coordinates(*panel, x, y, px, py) || !panel->contains(px, py)) close();
        });
        add_controller(tap);
    }
}

namespace {

// A plain function, so no lambda capture lives in a coroutine frame.
CallbackAwaiter<bool> showUntilClosed(Gtk::Window* parent, FramedDialog::PanelMaker makePanel,
                                      FramedDialog::Look look) {
    return CallbackAwaiter<bool>([=](CallbackAwaiter<bool>::Completion done) {
        auto* dlg = new FramedDialog(parent, makePanel, look);
        // The caller goes on at the next idle moment, never inside the hide.
        dlg->signal_hide().connect([dlg, done] {
            Glib::signal_idle().connect_once([dlg, done] {
                delete dlg;
                done(true);
            });
        });
        dlg->present();
    });
}

Task<void> untilClosed(CallbackAwaiter<bool> shown) { co_await shown; }

} // namespace

// Plain functions: the dialog's look and panel are bound before any
// coroutine frame exists.
Task<void> FramedDialog::run(Gtk::Widget& context, PanelMaker makePanel, Look look) {
    return untilClosed(
        showUntilClosed(dynamic_cast<Gtk::Window*>(context.get_root()), std::move(makePanel), std::move(look)));
}

} // namespace torvia
