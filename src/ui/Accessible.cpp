// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessible.hpp"

#include <gtk/gtk.h>

namespace torvia::ui {

// The label is passed through a GValue that holds its own copy of the string. The GValue updates
// this one property, and g_value_unset frees the copy afterwards.
void setAccessibleLabel(Gtk::Widget& w, const std::string& label) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_STRING);
    g_value_set_string(&v, label.c_str());
    GtkAccessibleProperty props[] = {GTK_ACCESSIBLE_PROPERTY_LABEL};
    gtk_accessible_update_property_value(GTK_ACCESSIBLE(w.gobj()), 1, props, &v);
    g_value_unset(&v);
}

// The same pattern as the label, but with a boolean GValue and the HIDDEN state instead of a
// property.
void setAccessibleHidden(Gtk::Widget& w, bool hidden) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_BOOLEAN);
    g_value_set_boolean(&v, hidden);
    GtkAccessibleState states[] = {GTK_ACCESSIBLE_STATE_HIDDEN};
    gtk_accessible_update_state_value(GTK_ACCESSIBLE(w.gobj()), 1, states, &v);
    g_value_unset(&v);
}

} // namespace torvia::ui
