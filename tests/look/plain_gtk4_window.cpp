// SPDX-License-Identifier: GPL-3.0-or-later
// A plain GTK 4 program, like any other on the desktop: a window holding a
// "suggested-action" button. It draws itself once, saves what it drew as a
// PNG and prints the button's place ("button X Y W H").
//   plain-gtk4-window OUT.png
#include <gtk/gtk.h>

static GtkWidget* window;
static GtkWidget* button;
static const char* out = nullptr;

static gboolean shoot(gpointer loop) {
    const int w = gtk_widget_get_width(window), h = gtk_widget_get_height(window);
    if (w <= 0 || !gtk_widget_get_mapped(window)) return G_SOURCE_CONTINUE;
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, w, h);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, (float)w, (float)h);
    GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &viewport);
    gdk_texture_save_to_png(texture, out);
    graphene_rect_t b;
    if (gtk_widget_compute_bounds(button, window, &b))
        g_print("button %d %d %d %d\n", (int)b.origin.x, (int)b.origin.y, (int)b.size.width, (int)b.size.height);
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    out = argv[1];
    gtk_init();
    window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 240, 160);
    button = gtk_button_new_with_label("Go");
    gtk_widget_add_css_class(button, "suggested-action");
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_window_set_child(GTK_WINDOW(window), button);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    gtk_window_present(GTK_WINDOW(window));
    g_timeout_add(200, shoot, loop);
    g_main_loop_run(loop);
    return 0;
}
