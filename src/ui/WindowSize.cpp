// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowSize.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace torvia::ui {

namespace {

// The size of the window w is in, each side its default while the window has
// none yet; 0 without a window.
std::pair<int, int> rootSize(const Gtk::Widget& w) {
    auto* win = dynamic_cast<const Gtk::Window*>(w.get_root());
    if (!win) return {0, 0};
    int dw = 0, dh = 0;
    win->get_default_size(dw, dh);
    // Each side falls back to the default size until the window has been allocated. GTK reports an
    // unset default as −1, which windowWidth and windowHeight clamp to 0.
    return {win->get_width() > 0 ? win->get_width() : dw, win->get_height() > 0 ? win->get_height() : dh};
}

} // namespace

namespace {

// What followWindowSize keeps on its widget.
struct SizeFollower {
    GtkWidget* widget = nullptr;
    std::function<void()> relayout;
    // {−1, −1} means the widget has not yet been laid out for any window size.
    std::pair<int, int> laidOutFor{-1, -1};
    GdkSurface* surface = nullptr;
    gulong layoutId = 0;
    // The pending idle source, or 0 when none is queued.
    guint idleId = 0;

    // Removes the surface handler and any queued idle, so neither can call into the freed
    // follower.
    ~SizeFollower() {
        disconnect();
        if (idleId) g_source_remove(idleId);
    }
    void disconnect() {
        if (surface && layoutId) g_signal_handler_disconnect(surface, layoutId);
        surface = nullptr;
        layoutId = 0;
    }
    // Returns the window's allocated size: {−1, −1} without a window, and 0 sides before the first
    // allocation.
    std::pair<int, int> now() const {
        auto* win = GTK_IS_WINDOW(gtk_widget_get_root(widget)) ? GTK_WINDOW(gtk_widget_get_root(widget)) : nullptr;
        if (!win) return {-1, -1};
        return {gtk_widget_get_width(GTK_WIDGET(win)), gtk_widget_get_height(GTK_WIDGET(win))};
    }
    // A layout pass of the window's surface: the window has its new size
    // once the pass is over, so the page is laid out at the idle moment after.
    void check() {
        // Several layout signals before the idle runs are merged into one relayout.
        if (idleId) return;
        idleId = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &SizeFollower::onIdle, this, nullptr);
    }
    static gboolean onIdle(gpointer self) {
        auto* f = static_cast<SizeFollower*>(self);
        f->idleId = 0;
        auto size = f->now();
        // Skips the relayout when there is no real size yet or the size is unchanged. Two passes
        // at 1100×720 give one relayout.
        if (size.first <= 0 || size == f->laidOutFor) return G_SOURCE_REMOVE;
        f->laidOutFor = size;
        if (f->relayout) f->relayout();
        return G_SOURCE_REMOVE;
    }
    // A new realize can come with another surface, so the old handler is dropped before
    // connecting. The check then catches the size the widget is realized into.
    static void onRealize(GtkWidget*, gpointer self) {
        auto* f = static_cast<SizeFollower*>(self);
        f->disconnect();
        GtkNative* native = gtk_widget_get_native(f->widget);
        f->surface = native ? gtk_native_get_surface(native) : nullptr;
        if (f->surface)
            f->layoutId =
                g_signal_connect_swapped(f->surface, "layout", G_CALLBACK(+[](SizeFollower* s) { s->check(); }), f);
        f->check();
    }
    // The surface goes away on unrealize, so its handler is removed.
    static void onUnrealize(GtkWidget*, gpointer self) { static_cast<SizeFollower*>(self)->disconnect(); }
};

} // namespace

// The follower is stored as widget data and freed when the widget is finalized. Its destructor
// disconnects from the surface and cancels any queued idle.
void followWindowSize(Gtk::Widget& w, std::function<void()> relayout) {
    auto* f = new SizeFollower;
    f->widget = w.gobj();
    f->relayout = std::move(relayout);
    // A widget already in a shown window was laid out for it.
    f->laidOutFor = f->now();
    g_signal_connect(w.gobj(), "realize", G_CALLBACK(&SizeFollower::onRealize), f);
    g_signal_connect(w.gobj(), "unrealize", G_CALLBACK(&SizeFollower::onUnrealize), f);
    // An already realized widget gets no further realize signal, so the connection is made now.
    if (gtk_widget_get_realized(w.gobj())) SizeFollower::onRealize(w.gobj(), f);
    g_object_set_data_full(G_OBJECT(w.gobj()), "torvia-size-follower", f,
                           [](gpointer p) { delete static_cast<SizeFollower*>(p); });
}

int windowWidth(const Gtk::Widget& w) { return std::max(0, rootSize(w).first); }

int windowHeight(const Gtk::Widget& w) { return std::max(0, rootSize(w).second); }

// Uses the window's size once it has a positive width; otherwise the widget's own size, which is 0
// before it is allocated.
std::pair<int, int> windowOrOwnSize(const Gtk::Widget& w) {
    if (auto* win = dynamic_cast<const Gtk::Window*>(w.get_root()); win && win->get_width() > 0)
        return {win->get_width(), win->get_height()};
    return {w.get_width(), w.get_height()};
}

// Uses the monitor of the widget's surface. Without one it uses the display's first monitor, and
// without any monitor it returns {0, 0}.
std::pair<int, int> screenSize(const Gtk::Widget& w) {
    GdkDisplay* display = gtk_widget_get_display(const_cast<GtkWidget*>(w.gobj()));
    if (!display) return {0, 0};
    GdkMonitor* monitor = nullptr;
    GtkNative* native = gtk_widget_get_native(const_cast<GtkWidget*>(w.gobj()));
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (surface) monitor = gdk_display_get_monitor_at_surface(display, surface);
    GdkRectangle r{0, 0, 0, 0};
    if (monitor) {
        gdk_monitor_get_geometry(monitor, &r);
    } else if (GListModel* monitors = gdk_display_get_monitors(display); g_list_model_get_n_items(monitors) > 0) {
        // g_list_model_get_item returns a new reference, released after the geometry is read.
        auto* first = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
        gdk_monitor_get_geometry(first, &r);
        g_object_unref(first);
    }
    return {std::max(0, r.width), std::max(0, r.height)};
}

} // namespace torvia::ui
