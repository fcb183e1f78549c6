// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Reachability.hpp"

#include "support/MainLoop.hpp"
#include "ui/Buttons.hpp"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/popover.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/text.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace torvia::test {

namespace {

bool hasClickGesture(Gtk::Widget& w) {
    bool found = false;
    GListModel* controllers = gtk_widget_observe_controllers(w.gobj());
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        auto* c = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        found = GTK_IS_GESTURE_CLICK(c);
        g_object_unref(c);
    }
    g_object_unref(controllers);
    return found;
}

// Controls whose inner widgets are parts of the one control.
bool isWhole(Gtk::Widget& w) {
    return dynamic_cast<GetButtons*>(&w) || dynamic_cast<GetToggleButton*>(&w) || dynamic_cast<TabButton*>(&w) ||
           dynamic_cast<Gtk::Button*>(&w) || dynamic_cast<Gtk::MenuButton*>(&w) || dynamic_cast<Gtk::Switch*>(&w) ||
           dynamic_cast<Gtk::CheckButton*>(&w) || dynamic_cast<Gtk::Entry*>(&w) ||
           dynamic_cast<Gtk::SearchEntry*>(&w) || dynamic_cast<Gtk::PasswordEntry*>(&w) ||
           dynamic_cast<Gtk::SpinButton*>(&w) || dynamic_cast<Gtk::DropDown*>(&w) || dynamic_cast<Gtk::Text*>(&w) ||
           dynamic_cast<Gtk::Scale*>(&w);
}

bool shown(Gtk::Widget& w) {
    return w.get_visible() && w.get_mapped() && w.get_child_visible() && w.is_sensitive() && w.get_can_target() &&
           w.get_opacity() > 0 && w.get_width() > 0 && w.get_height() > 0;
}

void collect(Gtk::Widget& w, const std::function<bool(Gtk::Widget&)>& skip, std::vector<Gtk::Widget*>& out) {
    if (!shown(w) || (skip && skip(w))) return;
    // A popover is a surface of its own: checked with it as the root.
    if (dynamic_cast<Gtk::Popover*>(&w)) return;
    if (isControl(w)) out.push_back(&w);
    if (isWhole(w)) return;
    for (auto* c = w.get_first_child(); c; c = c->get_next_sibling()) collect(*c, skip, out);
}

bool boundsIn(Gtk::Widget& w, Gtk::Widget& target, graphene_rect_t& r) {
    return gtk_widget_compute_bounds(w.gobj(), target.gobj(), &r);
}

bool isInside(Gtk::Widget* inner, Gtk::Widget* outer) {
    for (auto* p = inner; p; p = p->get_parent())
        if (p == outer) return true;
    return false;
}

// The scrolled windows around w, innermost first.
std::vector<Gtk::ScrolledWindow*> scrollersAround(Gtk::Widget& w, Gtk::Widget& root) {
    std::vector<Gtk::ScrolledWindow*> out;
    for (auto* p = w.get_parent(); p && p != &root; p = p->get_parent())
        if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(p)) out.push_back(s);
    return out;
}

// Scrolls s so that w's centre lies in its view, near the middle; says
// whether anything moved.
bool scrollTo(Gtk::ScrolledWindow& s, Gtk::Widget& w) {
    graphene_rect_t r;
    if (!boundsIn(w, s, r)) return false;
    bool moved = false;
    auto bring = [&](const Glib::RefPtr<Gtk::Adjustment>& adj, double start, double size, double view) {
        if (!adj) return;
        if (start >= 0 && start + size <= view) return;
        double centre = start + size / 2;
        double value = adj->get_value() + centre - view / 2;
        value =
            std::clamp(value, adj->get_lower(), std::max(adj->get_lower(), adj->get_upper() - adj->get_page_size()));
        if (std::abs(value - adj->get_value()) < 0.5) return;
        adj->set_value(value);
        moved = true;
    };
    bring(s.get_vadjustment(), r.origin.y, r.size.height, s.get_height());
    bring(s.get_hadjustment(), r.origin.x, r.size.width, s.get_width());
    return moved;
}

std::string typeName(Gtk::Widget* w) { return G_OBJECT_TYPE_NAME(w->gobj()); }

} // namespace

bool isControl(Gtk::Widget& w) {
    if (isWhole(w)) return true;
    // Labels take clicks to select text; a flow or list takes the clicks of
    // its children, which are the controls.
    if (dynamic_cast<Gtk::Label*>(&w) || dynamic_cast<Gtk::TextView*>(&w) || dynamic_cast<Gtk::FlowBox*>(&w) ||
        dynamic_cast<Gtk::ListBox*>(&w))
        return false;
    return hasClickGesture(w);
}

std::vector<Gtk::Widget*> shownControls(Gtk::Widget& scope, const std::function<bool(Gtk::Widget&)>& skip) {
    std::vector<Gtk::Widget*> out;
    collect(scope, skip, out);
    return out;
}

std::string describe(Gtk::Widget* w) {
    if (!w) return "nothing";
    std::string out;
    std::string name = w->get_name();
    std::string type = typeName(w);
    if (!name.empty() && name != type && name.rfind("gtkmm__", 0) != 0) out = "\"" + name + "\"";
    std::string text;
    if (auto* b = dynamic_cast<GetButtons*>(w)) text = b->text();
    else if (auto* t = dynamic_cast<TabButton*>(w); t && t->label()) text = t->label()->get_text();
    else if (auto* l = dynamic_cast<Gtk::Label*>(w)) text = l->get_text();
    else if (auto* e = dynamic_cast<Gtk::Entry*>(w)) text = e->get_placeholder_text();
    if (text.empty() && !w->get_tooltip_text().empty()) text = w->get_tooltip_text();
    if (!text.empty() && "\"" + text + "\"" != out) out += (out.empty() ? "" : " ") + std::string("'") + text + "'";
    out += (out.empty() ? "" : " ") + std::string("(") + type + ")";
    // A nameless inner widget is told by the nearest named widget around it.
    if (name.empty() || name == type || name.rfind("gtkmm__", 0) == 0)
        for (auto* p = w->get_parent(); p; p = p->get_parent()) {
            std::string pn = p->get_name();
            if (!pn.empty() && pn != typeName(p) && pn.rfind("gtkmm__", 0) != 0) {
                out += " in \"" + pn + "\"";
                break;
            }
        }
    return out;
}

void settleLayout(Gtk::Widget& w, unsigned deadlineMs) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(w.gobj());
    if (!clock) {
        drainMainLoop();
        return;
    }
    int frames = 0;
    gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* n) { ++*n; }), &frames);
    // Idle rebuilds (width watches) run between frames and queue the next
    // layout: three frames with the loop drained between them let a rebuild
    // that answers a new size reach the screen.
    for (int i = 0; i < 3; ++i) {
        drainMainLoop();
        int before = frames;
        gtk_widget_queue_draw(GTK_WIDGET(gtk_widget_get_root(w.gobj())));
        waitFor([&] { return frames > before; }, deadlineMs);
    }
    drainMainLoop();
    g_signal_handler_disconnect(clock, id);
}

namespace {

// Where every shown control of root is now.
std::vector<std::pair<Gtk::Widget*, std::array<float, 4>>> placesOf(Gtk::Widget& root) {
    std::vector<std::pair<Gtk::Widget*, std::array<float, 4>>> out;
    for (auto* c : shownControls(root)) {
        graphene_rect_t r;
        if (!boundsIn(*c, root, r)) r = GRAPHENE_RECT_INIT(-1, -1, -1, -1);
        out.push_back({c, {r.origin.x, r.origin.y, r.size.width, r.size.height}});
    }
    return out;
}

} // namespace

bool waitUntilStill(Gtk::Widget& root, unsigned deadlineMs) {
    const gint64 end = g_get_monotonic_time() + gint64(deadlineMs) * 1000;
    auto last = placesOf(root);
    int stillFrames = 0;
    while (g_get_monotonic_time() < end) {
        settleLayout(root, 500);
        auto now = placesOf(root);
        if (now == last) {
            if (++stillFrames >= 2) return true;
        } else {
            stillFrames = 0;
            last = std::move(now);
        }
    }
    return false;
}

std::vector<Unreachable> unreachable(Gtk::Widget& root, const ReachOptions& options) {
    // Controls that move (a slide, a rebuild that answers a new size) are
    // checked where they come to rest.
    if (options.waitStill) waitUntilStill(root);
    std::vector<Unreachable> out;
    Gtk::Widget& scope = options.scope ? *options.scope : root;
    const int W = root.get_width(), H = root.get_height();
    auto fail = [&](Gtk::Widget* c, std::string problem) {
        out.push_back({options.page, W, H, describe(c), std::move(problem)});
    };
    auto check = [&](Gtk::Widget* c) {
        graphene_rect_t r;
        if (!boundsIn(*c, root, r)) {
            fail(c, "has no place in the window");
            return;
        }
        std::ostringstream where;
        where << "at " << std::lround(r.origin.x) << "," << std::lround(r.origin.y) << " size "
              << std::lround(r.size.width) << "x" << std::lround(r.size.height);
        // Half a pixel of slack for fractional positions of animated parts.
        if (r.origin.x < -0.5 || r.origin.y < -0.5 || r.origin.x + r.size.width > W + 0.5 ||
            r.origin.y + r.size.height > H + 0.5) {
            fail(c, "lies outside the window (" + where.str() + ")");
            return;
        }
        // The parts of it that a scrolled window shows.
        for (auto* s : scrollersAround(*c, root)) {
            graphene_rect_t sr;
            if (!boundsIn(*s, root, sr)) continue;
            double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
            if (cx < sr.origin.x || cx > sr.origin.x + sr.size.width || cy < sr.origin.y ||
                cy > sr.origin.y + sr.size.height) {
                fail(c, "is cut off by the scrolled window " + describe(s) + " (" + where.str() + ")");
                return;
            }
        }
        double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
        GtkWidget* picked = gtk_widget_pick(root.gobj(), cx, cy, GTK_PICK_DEFAULT);
        Gtk::Widget* p = picked ? Glib::wrap(picked) : nullptr;
        if (!isInside(p, c)) fail(c, "is covered by " + describe(p) + " (" + where.str() + ")");
    };

    std::vector<Gtk::Widget*> later;
    auto controls = shownControls(scope, options.skip);
    // A page may rebuild while its controls are checked (a command it ran
    // has ended, a scroll laid it out again): every listed control is held
    // until the end, and one that has left the window since is passed over.
    std::vector<Glib::RefPtr<Gtk::Widget>> held;
    for (auto* c : controls) {
        c->reference();
        held.push_back(Glib::make_refptr_for_instance(c));
    }
    auto stillThere = [&](Gtk::Widget* c) {
        return gtk_widget_is_ancestor(c->gobj(), root.gobj()) && gtk_widget_get_native(c->gobj()) && shown(*c);
    };
    // The ones in view first; then, one at a time, scroll to those hidden in
    // a scrolled window.
    for (auto* c : controls) {
        bool hidden = false;
        if (options.scroll)
            for (auto* s : scrollersAround(*c, root)) {
                graphene_rect_t r;
                if (!boundsIn(*c, *s, r)) continue;
                double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
                if (cx < 0 || cy < 0 || cx > s->get_width() || cy > s->get_height() || r.origin.y < 0 ||
                    r.origin.y + r.size.height > s->get_height() || r.origin.x < 0 ||
                    r.origin.x + r.size.width > s->get_width())
                    hidden = true;
            }
        if (hidden) later.push_back(c);
        else if (stillThere(c)) check(c);
    }
    for (auto* c : later) {
        if (!stillThere(c)) continue;
        bool moved = false;
        for (auto* s : scrollersAround(*c, root)) moved = scrollTo(*s, *c) || moved;
        if (moved) settleLayout(root);
        if (stillThere(c)) check(c);
    }
    return out;
}

const WindowSize everyWindowSize[8] = {{560, 600},  {560, 900},  {800, 600},  {800, 900},
                                       {1100, 600}, {1100, 900}, {1600, 600}, {1600, 900}};

std::vector<Unreachable> unreachableAtEverySize(Gtk::Window& win, const ReachOptions& options,
                                                const std::function<void(int, int)>& after) {
    std::vector<Unreachable> out;
    for (auto s : everyWindowSize) {
        if (!resizeWindow(win, s.width, s.height)) {
            out.push_back({options.page, s.width, s.height, describe(&win),
                           "did not take the size (it is " + std::to_string(win.get_width()) + "x" +
                               std::to_string(win.get_height()) + ")"});
            continue;
        }
        auto found = unreachable(win, options);
        out.insert(out.end(), found.begin(), found.end());
        // The page did not widen (or heighten) the window it was given.
        if (win.get_width() != s.width || win.get_height() != s.height)
            out.push_back({options.page, s.width, s.height, describe(&win),
                           "was made " + std::to_string(win.get_width()) + "x" + std::to_string(win.get_height()) +
                               " by the page"});
        if (after) after(s.width, s.height);
    }
    return out;
}

namespace {

// A text the control shows: its own label or a label inside it.
bool showsText(Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && !l->get_text().empty()) return true;
    for (auto* c = w.get_first_child(); c; c = c->get_next_sibling())
        if (c->get_visible() && showsText(*c)) return true;
    return false;
}

bool hasAccessibleName(Gtk::Widget& w) {
    GtkAccessible* a = GTK_ACCESSIBLE(w.gobj());
    if (gtk_test_accessible_has_property(a, GTK_ACCESSIBLE_PROPERTY_LABEL)) {
        // Set, and not to the empty text.
        char* differs = gtk_test_accessible_check_property(a, GTK_ACCESSIBLE_PROPERTY_LABEL, "");
        const bool named = differs != nullptr;
        g_free(differs);
        if (named) return true;
    }
    if (gtk_test_accessible_has_relation(a, GTK_ACCESSIBLE_RELATION_LABELLED_BY)) return true;
    return showsText(w);
}

} // namespace

std::vector<Unreachable> unnamedControls(Gtk::Widget& root, const ReachOptions& options) {
    std::vector<Unreachable> out;
    Gtk::Widget& scope = options.scope ? *options.scope : root;
    for (auto* c : shownControls(scope, options.skip)) {
        // A scroll bar is told by its role.
        if (GTK_IS_SCROLLBAR(c->gobj()) || (c->get_parent() && GTK_IS_SCROLLBAR(c->get_parent()->gobj()))) continue;
        if (!hasAccessibleName(*c))
            out.push_back({options.page, root.get_width(), root.get_height(), describe(c), "has no accessible name"});
    }
    return out;
}

std::string report(const std::vector<Unreachable>& failures) {
    std::ostringstream s;
    for (const auto& f : failures)
        s << f.page << " at " << f.width << "x" << f.height << ": " << f.control << " " << f.problem << "\n";
    return s.str();
}

bool resizeWindow(Gtk::Window& win, int width, int height) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(win.gobj()));
    if (surface && GDK_IS_X11_SURFACE(surface)) {
        Display* dpy = GDK_SURFACE_XDISPLAY(surface);
        XResizeWindow(dpy, GDK_SURFACE_XID(surface), unsigned(width), unsigned(height));
        XFlush(dpy);
    } else {
        // Elsewhere the window is shown again at the new size.
        win.hide();
        gtk_widget_unrealize(GTK_WIDGET(win.gobj()));
        win.set_default_size(width, height);
        win.present();
    }
    bool ok = waitFor([&] { return win.get_mapped() && win.get_width() == width && win.get_height() == height; }, 5000);
    settleLayout(win);
    // The window has the size for a moment even when its page asks for
    // more: the toolkit widens it to the page's minimum once it has laid the
    // page out at that size. The size taken is one the page fits in, and the
    // one the window still has.
    int minW = 0, natW = 0, minH = 0, natH = 0, b1 = -1, b2 = -1;
    win.measure(Gtk::Orientation::HORIZONTAL, -1, minW, natW, b1, b2);
    win.measure(Gtk::Orientation::VERTICAL, width, minH, natH, b1, b2);
    return ok && minW <= width && minH <= height && win.get_width() == width && win.get_height() == height;
}

bool popoverInsideWindow(Gtk::Widget& popover, std::string* problem) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover.gobj()));
    if (!surface || !GDK_IS_POPUP(surface)) return true;
    GdkSurface* parent = gdk_popup_get_parent(GDK_POPUP(surface));
    if (!parent) return true;
    // The popover's drawn box within its surface (the surface adds the
    // shadow around it).
    graphene_rect_t box;
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(popover.gobj()), &sx, &sy);
    GtkWidget* content = gtk_widget_get_first_child(popover.gobj());
    if (!content || !gtk_widget_compute_bounds(content, popover.gobj(), &box))
        box = GRAPHENE_RECT_INIT(0, 0, float(popover.get_width()), float(popover.get_height()));
    double x = gdk_popup_get_position_x(GDK_POPUP(surface)) + sx + box.origin.x;
    double y = gdk_popup_get_position_y(GDK_POPUP(surface)) + sy + box.origin.y;
    int pw = gdk_surface_get_width(parent), ph = gdk_surface_get_height(parent);
    bool inside = x >= -0.5 && y >= -0.5 && x + box.size.width <= pw + 0.5 && y + box.size.height <= ph + 0.5;
    if (!inside && problem) {
        std::ostringstream s;
        s << "popover at " << std::lround(x) << "," << std::lround(y) << " size " << std::lround(box.size.width) << "x"
          << std::lround(box.size.height) << " in a window of " << pw << "x" << ph;
        *problem = s.str();
    }
    return inside;
}

} // namespace torvia::test
