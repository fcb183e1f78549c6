// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Render.hpp"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>

namespace torvia::test {

// The widget is drawn at its current allocated size. When it draws nothing, the result is that
// size filled with zero, which is fully transparent black.
Pixels render(Gtk::Widget& w, const std::string& pngPath) {
    Pixels px;
    int width = w.get_width(), height = w.get_height();
    px.width = width;
    px.height = height;
    // The paintable follows the widget's current drawing. Snapshotting it at width by height
    // records the render nodes the window would draw now.
    GdkPaintable* paintable = gtk_widget_paintable_new(w.gobj());
    GtkSnapshot* s = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, s, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(s);
    g_object_unref(paintable);
    if (!node) {
        px.data.assign(size_t(width) * height, 0u);
        return px;
    }
    // The window's own renderer is used, so the pixels match what that window puts on screen.
    GskRenderer* r = gtk_native_get_renderer(gtk_widget_get_native(w.gobj()));
    graphene_rect_t vp = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* tex = gsk_renderer_render_texture(r, node, &vp);
    gsk_render_node_unref(node);
    // The size is read back from the texture, so the buffer matches the bytes downloaded into it.
    px.width = gdk_texture_get_width(tex);
    px.height = gdk_texture_get_height(tex);
    px.data.resize(size_t(px.width) * px.height);
    // The download uses GDK's default premultiplied 4-byte format with a stride of width times 4.
    // On a little-endian machine each uint32 then reads as 0xAARRGGBB.
    gdk_texture_download(tex, reinterpret_cast<guchar*>(px.data.data()), size_t(px.width) * 4);
    if (!pngPath.empty()) gdk_texture_save_to_png(tex, pngPath.c_str());
    g_object_unref(tex);
    // Undo the premultiplication.
    for (auto& p : px.data) {
        std::uint32_t a = p >> 24;
        // At alpha 0 or 255, premultiplied and straight values are the same.
        if (a == 0 || a == 255) continue;
        // Division is rounded to nearest and capped at 255. For example, a = 128 and c = 64 gives
        // (16320 + 64) / 128 = 128.
        auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    return px;
}

} // namespace torvia::test
