// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UiSupport.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "core/AppData.hpp"
#include "core/ThemeDt.hpp"
#include "ui/AppTheme.hpp"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace torvia::ui {

// Built on the first call and kept for the life of the process.
const ColorMap& fallbackPalette() {
    static const ColorMap m = ThemeDt::startPalette();
    return m;
}

std::optional<Color> paletteColor(const std::string& key) {
    // An app colour wins over the fallback; only a key the app palette lacks falls through, and a
    // key neither holds gives nothing.
    if (auto c = ThemeDt::themeColors.find(key)) return c;
    return fallbackPalette().find(key);
}

ColorMap paletteNow() {
    // Starts from a copy of the fallback and sets each app entry over it, so the result holds
    // every key of both with the app's colour where both have one.
    ColorMap m = fallbackPalette();
    for (const auto& [k, v] : ThemeDt::themeColors.entries()) m.set(k, v);
    return m;
}

// Copies the current palette before replacing it, and the destructor puts that copy back; nested
// scopes must end in the reverse order they began, or an outer palette is restored too early.
PaletteScope::PaletteScope(const ColorMap& use) : saved_(ThemeDt::themeColors) { ThemeDt::themeColors = use; }
PaletteScope::~PaletteScope() { ThemeDt::themeColors = saved_; }

// Alpha is the top byte and only it changes: alpha 0x80 (128) at opacity 0.5 becomes 64 (0x40).
// The clamp keeps an opacity above 1 from raising alpha.
Color withOpacity(Color c, double opacity) {
    double a = ((c >> 24) & 0xFF) * std::clamp(opacity, 0.0, 1.0);
    return (Color(std::lround(a)) << 24) | (c & 0x00FFFFFF);
}

GdkRGBA toGdk(Color c) {
    // Each byte of 0xAARRGGBB becomes a share of 255: 0xFF336699 gives red 0.2, green 0.4, blue
    // 0.6, alpha 1.
    return GdkRGBA{((c >> 16) & 0xFF) / 255.f, ((c >> 8) & 0xFF) / 255.f, (c & 0xFF) / 255.f,
                   ((c >> 24) & 0xFF) / 255.f};
}

Gdk::RGBA toRGBA(Color c) {
    auto g = toGdk(c);
    return Gdk::RGBA(g.red, g.green, g.blue, g.alpha);
}

std::string cssNumber(double v, int precision) {
    char buf[64];
    // to_chars does not follow the locale, unlike printf; fixed format with precision 2 turns 0.5
    // into "0.50".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    return std::string(buf, r.ptr);
}

std::string cssPx(double v) { return cssNumber(v, 2) + "px"; }

std::string cssColor(Color c) {
    char buf[64];
    // The channels are integers, so snprintf writes them with no decimal separator; only alpha
    // goes through cssNumber, to four places: 0x80FF0000 gives "rgba(255,0,0,0.5020)".
    std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    return buf + cssNumber(((c >> 24) & 0xFF) / 255.0, 4) + ")";
}

Color mix(Color a, Color b, double t) {
    Color out = 0;
    // All four bytes, alpha included, are interpolated and rounded alone: mixing 0xFF000000 with
    // 0xFFFFFFFF at t = 0.5 gives 127.5, rounded to 0x80, in each colour byte, so 0xFF808080.
    for (int s = 0; s < 32; s += 8) {
        double x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
        out |= Color(std::lround(x + (y - x) * t)) << s;
    }
    return out;
}

// The clamp means ThemeDt::c only ever gets 0..1.
double ease(double t) { return ThemeDt::c(std::clamp(t, 0.0, 1.0)); }
// The formula alone gives about 0.999 at t = 1, hence the branch; at t = 0.5 it gives 0.96875.
double exponentialEaseOut(double t) { return t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t); }

// ---- Animator ----

bool Animator::instant = false;

Animator::~Animator() { stop(); }

void Animator::stop() {
    // The toolkit drops the callback itself when the widget is already gone.
    if (tickId_ && owner_.gobj() && GTK_IS_WIDGET(owner_.gobj())) gtk_widget_remove_tick_callback(owner_.gobj(), tickId_);
    // Cleared even when the widget is gone, so running() turns false and a second stop() does
    // nothing.
    tickId_ = 0;
}

void Animator::start(unsigned durationMs, std::function<void(double)> onFrame, Curve curve, unsigned delayMs,
                     std::function<void()> onDone) {
    // Removes any earlier tick callback before frame_ and done_ are replaced; an earlier onDone is
    // dropped without being called.
    stop();
    frame_ = std::move(onFrame);
    done_ = std::move(onDone);
    // A null curve falls back to ease.
    curve_ = curve ? std::move(curve) : Curve(ease);
    duration_ = durationMs;
    delay_ = delayMs;
    // A negative start means the first tick sets it, so the delay counts from the first frame, not
    // from this call.
    startUs_ = -1;
    // Only zero duration with no delay, or instant, finishes here without a tick callback; a zero
    // duration with a delay still waits out its delay on ticks.
    if ((durationMs == 0 && delayMs == 0) || instant) {
        frame_(1.0);
        if (done_) done_();
        return;
    }
    // The start state is drawn at once, so the widget shows it during the delay.
    frame_(0.0);
    tickId_ = gtk_widget_add_tick_callback(owner_.gobj(), &Animator::onTick, this, nullptr);
}

gboolean Animator::onTick(GtkWidget*, GdkFrameClock* clock, gpointer p) {
    auto* self = static_cast<Animator*>(p);
    gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (self->startUs_ < 0) self->startUs_ = now;
    // Example: delay 100 ms, duration 200 ms; 250 ms after the first tick elapsed is 150, t =
    // 0.75, and the frame gets curve(0.75).
    double elapsedMs = (now - self->startUs_) / 1000.0 - self->delay_;
    if (elapsedMs < 0) return G_SOURCE_CONTINUE;
    double t = self->duration_ == 0 ? 1.0 : std::min(1.0, elapsedMs / self->duration_);
    // The last frame gets exactly 1 whatever the curve returns there.
    self->frame_(t >= 1.0 ? 1.0 : self->curve_(t));
    if (t >= 1.0) {
        // Cleared before onDone, so a start() from inside onDone does not remove this callback's
        // id; done_ is moved out first so that start() can set a new done_ without destroying the
        // one running.
        self->tickId_ = 0;
        auto done = std::move(self->done_);
        if (done) done();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// ---- DynCss ----

std::string DynCss::klass(const std::string& declarations, const std::string& selectorTail) {
    // Shared by every call: the rule key to class name map, the single provider and the whole
    // stylesheet text built so far.
    static std::map<std::string, std::string> rules; // key -> class name
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static std::string text;
    // Equal declarations with an equal tail reuse one class; the same declarations with another
    // tail get a class of their own.
    std::string key = selectorTail + "{" + declarations + "}";
    auto it = rules.find(key);
    if (it != rules.end()) return it->second;
    // Names follow the count of rules: the first is "tvd0", the next "tvd1"; rules are never
    // removed, so no name repeats.
    std::string name = "tvd" + std::to_string(rules.size());
    rules.emplace(key, name);
    // The rule joins the text before the display check, so a rule made with no display is still
    // loaded once a later call finds one.
    text += "." + name + selectorTail + " {" + declarations + "}\n";
    auto display = Gdk::Display::get_default();
    if (!display) return name;
    if (!provider) {
        provider = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_display(display, provider, AppTheme::controlPriority);
    }
    // Loading replaces the provider's whole content, which is why all rules are kept in one text
    // and loaded again on each new one.
    provider->load_from_data(text);
    return name;
}

// ---- Bin ----

Bin::Bin() : Glib::ObjectBase("TorviaBin") {
    // Children go before the toolkit finalizes this widget.
    destroyConn_ = signal_destroy().connect([this] { setChild(nullptr); });
}

Bin::~Bin() {
    // Disconnected first so the destroy handler cannot run during destruction; setChild(nullptr)
    // then unparents a child the destroy signal never removed.
    destroyConn_.disconnect();
    setChild(nullptr);
}

void Bin::setChild(Gtk::Widget* child) {
    // Passing the current child again changes nothing.
    if (child_ == child) return;
    // The old child leaves before the new one is parented; the new child must have no other
    // parent.
    if (child_) child_->unparent();
    child_ = child;
    if (child_) child_->set_parent(*this);
    // Without a C object, as during destruction, no resize is queued.
    if (gobj()) queue_resize();
}

Gtk::SizeRequestMode Bin::get_request_mode_vfunc() const {
    // Follows the child's mode so a height-for-width child is measured as one.
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void Bin::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    // A missing or hidden child measures 0 with no baseline (-1).
    min = nat = 0;
    minB = natB = -1;
    // Widths are asked without a height (see AnimatedBox).
    if (child_ && child_->get_visible())
        child_->measure(o, o == Gtk::Orientation::HORIZONTAL ? -1 : forSize, min, nat, minB, natB);
}

void Bin::size_allocate_vfunc(int w, int h, int baseline) {
    // The child gets the whole area from the origin; a hidden child is not allocated.
    if (child_ && child_->get_visible()) child_->size_allocate(Gtk::Allocation(0, 0, w, h), baseline);
}

WidthWatch::WidthWatch(std::function<void(int)> changed) : changed_(std::move(changed)) {}

WidthWatch::~WidthWatch() { idle_.disconnect(); }

void WidthWatch::size_allocate_vfunc(int w, int h, int baseline) {
    // The child is allocated first; an allocation of the same width, such as a height change,
    // reports nothing, and the first one always differs from -1.
    Bin::size_allocate_vfunc(w, h, baseline);
    if (w == width_) return;
    width_ = w;
    // Not from inside the allocation: the answer may rebuild the child.
    idle_.disconnect();
    // width_ is read when the idle runs, so several widths before it give one call with the
    // latest.
    idle_ = Glib::signal_idle().connect([this] {
        if (changed_) changed_(width_);
        return false;
    });
}

namespace {

// The size of the window w is in, each side its default while the window has
// none yet; 0 without a window.
std::pair<int, int> rootSize(const Gtk::Widget& w) {
    auto* win = dynamic_cast<const Gtk::Window*>(w.get_root());
    if (!win) return {0, 0};
    int dw = 0, dh = 0;
    win->get_default_size(dw, dh);
    // Each side on its own: before the window has a width, the default width stands in, so an
    // unshown window with default size 800×600 gives {800, 600}.
    return {win->get_width() > 0 ? win->get_width() : dw, win->get_height() > 0 ? win->get_height() : dh};
}

} // namespace

namespace {

// What followWindowSize keeps on its widget.
struct SizeFollower {
    GtkWidget* widget = nullptr;
    std::function<void()> relayout;
    // -1 on both sides means no layout has been recorded.
    std::pair<int, int> laidOutFor{-1, -1};
    GdkSurface* surface = nullptr;
    gulong layoutId = 0;
    guint idleId = 0;

    // Removing the pending idle keeps onIdle from running with a deleted follower.
    ~SizeFollower() {
        disconnect();
        if (idleId) g_source_remove(idleId);
    }
    void disconnect() {
        if (surface && layoutId) g_signal_handler_disconnect(surface, layoutId);
        surface = nullptr;
        layoutId = 0;
    }
    std::pair<int, int> now() const {
        // Unlike rootSize, no default size stands in, and no window gives {-1, -1}.
        auto* win = GTK_IS_WINDOW(gtk_widget_get_root(widget)) ? GTK_WINDOW(gtk_widget_get_root(widget)) : nullptr;
        if (!win) return {-1, -1};
        return {gtk_widget_get_width(GTK_WIDGET(win)), gtk_widget_get_height(GTK_WIDGET(win))};
    }
    // A layout pass of the window's surface: the window has its new size
    // once the pass is over, so the page is laid out at the idle moment after.
    void check() {
        // One idle at a time: several layout passes before it runs give a single check.
        if (idleId) return;
        idleId = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &SizeFollower::onIdle, this, nullptr);
    }
    static gboolean onIdle(gpointer self) {
        auto* f = static_cast<SizeFollower*>(self);
        f->idleId = 0;
        auto size = f->now();
        // Example: laid out for {800, 600}, window now 1024×600, so relayout runs; later passes at
        // 1024×600 stop here.
        if (size.first <= 0 || size == f->laidOutFor) return G_SOURCE_REMOVE;
        // Recorded before relayout, so a layout pass that relayout itself causes at this size does
        // nothing.
        f->laidOutFor = size;
        if (f->relayout) f->relayout();
        return G_SOURCE_REMOVE;
    }
    static void onRealize(GtkWidget*, gpointer self) {
        auto* f = static_cast<SizeFollower*>(self);
        // The handler on a previous surface goes first, so realizing again in another window
        // leaves one handler.
        f->disconnect();
        GtkNative* native = gtk_widget_get_native(f->widget);
        f->surface = native ? gtk_native_get_surface(native) : nullptr;
        if (f->surface)
            f->layoutId = g_signal_connect_swapped(f->surface, "layout",
                                                   G_CALLBACK(+[](SizeFollower* s) { s->check(); }), f);
        // Checks now as well, for a widget put into a window whose size differs from the one it
        // was built for.
        f->check();
    }
    static void onUnrealize(GtkWidget*, gpointer self) { static_cast<SizeFollower*>(self)->disconnect(); }
};

} // namespace

void followWindowSize(Gtk::Widget& w, std::function<void()> relayout) {
    // Owned by w through object data: the destroy notify below deletes it when w is finalized,
    // removing its surface handler and any pending idle.
    auto* f = new SizeFollower;
    f->widget = w.gobj();
    f->relayout = std::move(relayout);
    // A widget already in a shown window was laid out for it.
    f->laidOutFor = f->now();
    g_signal_connect(w.gobj(), "realize", G_CALLBACK(&SizeFollower::onRealize), f);
    g_signal_connect(w.gobj(), "unrealize", G_CALLBACK(&SizeFollower::onUnrealize), f);
    // A widget already realized gets no realize signal, so its surface is taken up here.
    if (gtk_widget_get_realized(w.gobj())) SizeFollower::onRealize(w.gobj(), f);
    g_object_set_data_full(G_OBJECT(w.gobj()), "torvia-size-follower", f,
                           [](gpointer p) { delete static_cast<SizeFollower*>(p); });
}

// GTK reports -1 for an unset default size; the max turns that into 0.
int windowWidth(const Gtk::Widget& w) { return std::max(0, rootSize(w).first); }

int windowHeight(const Gtk::Widget& w) { return std::max(0, rootSize(w).second); }

std::pair<int, int> windowOrOwnSize(const Gtk::Widget& w) {
    // The window counts only once it has a width; before that the widget's own size is used, which
    // is 0 until it is allocated.
    if (auto* win = dynamic_cast<const Gtk::Window*>(w.get_root()); win && win->get_width() > 0)
        return {win->get_width(), win->get_height()};
    return {w.get_width(), w.get_height()};
}

std::pair<int, int> screenSize(const Gtk::Widget& w) {
    GdkDisplay* display = gtk_widget_get_display(const_cast<GtkWidget*>(w.gobj()));
    if (!display) return {0, 0};
    GdkMonitor* monitor = nullptr;
    GtkNative* native = gtk_widget_get_native(const_cast<GtkWidget*>(w.gobj()));
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    // The monitor the window's surface is on, once it has a surface.
    if (surface) monitor = gdk_display_get_monitor_at_surface(display, surface);
    GdkRectangle r{0, 0, 0, 0};
    if (monitor) {
        gdk_monitor_get_geometry(monitor, &r);
    } else if (GListModel* monitors = gdk_display_get_monitors(display); g_list_model_get_n_items(monitors) > 0) {
        // get_item returns a new reference, released right after reading the geometry.
        auto* first = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
        gdk_monitor_get_geometry(first, &r);
        g_object_unref(first);
    }
    // With no monitor at all, r stays zero and the result is {0, 0}.
    return {std::max(0, r.width), std::max(0, r.height)};
}

void snapshotChildScaled(Gtk::Widget& parent, Gtk::Widget& child, const Glib::RefPtr<Gtk::Snapshot>& snap, double sx,
                         double sy, double opacity, double blur) {
    GtkSnapshot* s = snap->gobj();
    gtk_snapshot_save(s);
    float cx = parent.get_width() / 2.f, cy = parent.get_height() / 2.f;
    graphene_point_t c = GRAPHENE_POINT_INIT(cx, cy), back = GRAPHENE_POINT_INIT(-cx, -cy);
    gtk_snapshot_translate(s, &c);
    gtk_snapshot_scale(s, float(sx), float(sy));
    gtk_snapshot_translate(s, &back);
    gtk_snapshot_push_opacity(s, opacity);
    // A radius of 0.01 or less adds no blur node.
    if (blur > 0.01) gtk_snapshot_push_blur(s, blur);
    gtk_widget_snapshot_child(parent.gobj(), child.gobj(), s);
    if (blur > 0.01) gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
    gtk_snapshot_restore(s);
}

Gtk::Widget* gap(int height) {
    auto* g = Gtk::make_managed<Gtk::Box>();
    // A width of -1 leaves the width to the layout; only the height is fixed.
    g->set_size_request(-1, height);
    return g;
}

Gtk::FlowBox* tapFlow(int columnGap, int rowGap) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    // Children are never selected by a click.
    flow->set_selection_mode(Gtk::SelectionMode::NONE);
    flow->set_column_spacing(static_cast<guint>(columnGap));
    flow->set_row_spacing(static_cast<guint>(rowGap));
    return flow;
}

Gtk::FlowBox* tileRows(int columns, int gap) {
    auto* flow = tapFlow(gap, gap);
    // Equal minimum and maximum fix the count per row: with columns = 3 every row holds 3 tiles
    // whatever the width, and homogeneous makes them one size.
    flow->set_min_children_per_line(static_cast<guint>(columns));
    flow->set_max_children_per_line(static_cast<guint>(columns));
    flow->set_homogeneous(true);
    return flow;
}

void setAccessibleLabel(Gtk::Widget& w, const std::string& label) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_STRING);
    // The value holds its own copy of the label; g_value_unset frees it.
    g_value_set_string(&v, label.c_str());
    GtkAccessibleProperty props[] = {GTK_ACCESSIBLE_PROPERTY_LABEL};
    // The count 1 matches the single property in the array.
    gtk_accessible_update_property_value(GTK_ACCESSIBLE(w.gobj()), 1, props, &v);
    g_value_unset(&v);
}

void setAccessibleHidden(Gtk::Widget& w, bool hidden) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_BOOLEAN);
    g_value_set_boolean(&v, hidden);
    GtkAccessibleState states[] = {GTK_ACCESSIBLE_STATE_HIDDEN};
    // The hidden state, as set here, also covers the widget's descendants.
    gtk_accessible_update_state_value(GTK_ACCESSIBLE(w.gobj()), 1, states, &v);
    g_value_unset(&v);
}

} // namespace torvia::ui
