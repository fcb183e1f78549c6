// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/adaptive/AdaptiveCard.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/gestureclick.h>

namespace torvia {

namespace {

// Handler for "card.open": GTK passes the raw widget, Glib::wrap finds the C++ card, and an unset
// onTap does nothing.
void openAction(GtkWidget* w, const char*, GVariant*) {
    if (auto* card = dynamic_cast<AdaptiveCard*>(Glib::wrap(w)))
        if (auto tap = card->onTap) tap();
}

void menuAction(GtkWidget* w, const char*, GVariant*) {
    if (auto* card = dynamic_cast<AdaptiveCard*>(Glib::wrap(w)))
        if (auto menu = card->onMenu) menu();
}

// Runs once for the card's own type, installing both actions and binding Return, keypad Enter and
// Space to opening, and the Menu key and Shift+F10 to the menu.
void cardClass(void* klass, void*) {
    auto* wc = GTK_WIDGET_CLASS(klass);
    gtk_widget_class_set_accessible_role(wc, GTK_ACCESSIBLE_ROLE_BUTTON);
    gtk_widget_class_install_action(wc, "card.open", nullptr, &openAction);
    gtk_widget_class_install_action(wc, "card.menu", nullptr, &menuAction);
    gtk_widget_class_add_binding_action(wc, GDK_KEY_Return, GdkModifierType(0), "card.open", nullptr);
    gtk_widget_class_add_binding_action(wc, GDK_KEY_KP_Enter, GdkModifierType(0), "card.open", nullptr);
    gtk_widget_class_add_binding_action(wc, GDK_KEY_space, GdkModifierType(0), "card.open", nullptr);
    gtk_widget_class_add_binding_action(wc, GDK_KEY_Menu, GdkModifierType(0), "card.menu", nullptr);
    gtk_widget_class_add_binding_action(wc, GDK_KEY_F10, GDK_SHIFT_MASK, "card.menu", nullptr);
}

} // namespace

AdaptiveCard::AdaptiveCard(std::array<Color, 4> colours)
    : Glib::ObjectBase("TorviaAdaptiveCard"), Glib::ExtraClassInit(&cardClass), MeshGradient(colours, 10) {
    set_cursor("pointer");
    set_focusable(true);
    auto click = Gtk::GestureClick::create();
    // Button 0 lets the gesture answer every mouse button, so the handler can tell the secondary
    // one from the rest.
    click->set_button(0);
    click->signal_released().connect([this, c = click.get()](int, double, double) {
        if (c->get_current_button() == GDK_BUTTON_SECONDARY) {
            if (onMenu) onMenu();
        } else if (onTap) {
            onTap();
        }
    });
    add_controller(click);
}

} // namespace torvia
