// SPDX-License-Identifier: GPL-3.0-or-later
// The message dialogs open now (they live in their windows' dialog layers),
// for tests that look for one by name, tap beside its panel or press Escape.
#pragma once

#include "ui/DialogLayer.hpp"
#include "ui/MessageDialog.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace torvia::test {

// The open dialogs, oldest first; with a window, only that window's.
inline std::vector<MessageDialog*> openDialogs(Gtk::Window* window = nullptr) {
    std::vector<MessageDialog*> out;
    for (auto* d : MessageDialog::shown())
        if (!window || d->get_root() == window) out.push_back(d);
    return out;
}

// The open dialog of that widget name, or nullptr.
inline MessageDialog* findDialog(const std::string& name) {
    for (auto* d : MessageDialog::shown())
        if (std::string(d->get_name()) == name) return d;
    return nullptr;
}

// Whether d is still open (it frees itself once closed).
inline bool isOpen(MessageDialog* d) {
    for (auto* x : MessageDialog::shown())
        if (x == d) return true;
    return false;
}

// Closes every open dialog.
inline void closeDialogs() {
    for (auto* d : MessageDialog::shown()) d->dismiss();
}

// The first controller of type T on w.
template <class Check>
GtkEventController* controllerOf(Gtk::Widget& w, Check isType) {
    GtkEventController* found = nullptr;
    GListModel* list = gtk_widget_observe_controllers(w.gobj());
    for (guint i = 0; i < g_list_model_get_n_items(list) && !found; ++i) {
        auto* c = static_cast<GtkEventController*>(g_list_model_get_item(list, i));
        if (isType(c)) found = c;
        g_object_unref(c);
    }
    g_object_unref(list);
    return found;
}

// A tap (press and release) at (x, y) of the dialog, as the pointer gives it.
inline void tapDialogAt(MessageDialog& d, double x, double y) {
    auto* tap = controllerOf(d, [](GtkEventController* c) { return GTK_IS_GESTURE_CLICK(c); });
    if (!tap) return;
    g_signal_emit_by_name(tap, "pressed", 1, x, y);
    g_signal_emit_by_name(tap, "released", 1, x, y);
}

// Escape pressed in d's window; whether something took it.
inline bool pressEscape(MessageDialog& d) {
    auto* layer = dynamic_cast<DialogLayer*>(d.get_parent());
    if (!layer) return false;
    auto* keys = controllerOf(*layer, [](GtkEventController* c) { return GTK_IS_EVENT_CONTROLLER_KEY(c); });
    if (!keys) return false;
    gboolean handled = FALSE;
    g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_Escape, 9u, GdkModifierType(0), &handled);
    return handled;
}

} // namespace torvia::test
