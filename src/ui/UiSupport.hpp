// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the styled controls: palette look-ups, the two
// style flags of the settings document, colour conversion, a frame-clock
// animator, a process-wide provider for generated CSS rules, and a widget
// base that holds a single child.
#pragma once

#include "core/AppData.hpp"
#include "core/Color.hpp"
#include "core/SettingsKeys.hpp"

#include <gdkmm/rgba.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace Gtk {
class FlowBox;
}

namespace torvia::ui {

// The palette colour of key: ThemeDt::themeColors first, then the fixed
// fallback palette; nothing for a key that neither holds.
std::optional<Color> paletteColor(const std::string& key);
// The palette as it is now (app palette over the fallback), for controls
// that change their look later with the colours they were made with.
ColorMap paletteNow();
// The fallback palette used while the app palette lacks a key.
const ColorMap& fallbackPalette();

// Draws with a given palette for as long as it lives (a control that
// redraws itself later keeps the palette it was made with).
class PaletteScope {
public:
    explicit PaletteScope(const ColorMap& use);
    ~PaletteScope();
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;
private:
    ColorMap saved_;
};

// The "GNOMEUI" and "MAXSIZE" settings.
inline bool plainStyle() { return AppData::boolSetting(keys::GNOMEUI); }
inline bool maxSize() { return AppData::boolSetting(keys::MAXSIZE); }

// Colour with its alpha multiplied by opacity.
Color withOpacity(Color c, double opacity);
Gdk::RGBA toRGBA(Color c);
GdkRGBA toGdk(Color c);
std::string cssColor(Color c);
// A number as CSS writes it, whatever the user's locale ("0.50", never "0,50").
std::string cssNumber(double v, int precision);
// A length in CSS pixels, to two places ("12.50px").
std::string cssPx(double v);
// Component-wise mix of two colours (t = 0 gives a, 1 gives b).
Color mix(Color a, Color b, double t);

// Eases t (0..1) with the standard curve.
double ease(double t);
// The exponential ease-out 1 - 2^(-10t) (exactly 1 at t = 1).
double exponentialEaseOut(double t);

// Runs a frame-clock animation on a widget: onFrame receives the eased
// progress 0..1 on every frame. A new start() replaces the running one.
// Stops when the owner goes away.
class Animator {
public:
    using Curve = std::function<double(double)>;
    explicit Animator(Gtk::Widget& owner) : owner_(owner) {}
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    // Zero duration (or an unmapped widget with no frame clock) jumps to 1.
    void start(unsigned durationMs, std::function<void(double)> onFrame, Curve curve = ease,
               unsigned delayMs = 0, std::function<void()> onDone = {});
    void stop();
    bool running() const { return tickId_ != 0; }
    // Time per animation step in tests: when set, every start() completes at once.
    static bool instant;

private:
    static gboolean onTick(GtkWidget*, GdkFrameClock* clock, gpointer self);
    Gtk::Widget& owner_;
    guint tickId_ = 0;
    gint64 startUs_ = -1;
    unsigned duration_ = 0, delay_ = 0;
    std::function<void(double)> frame_;
    std::function<void()> done_;
    Curve curve_;
};

// Generated CSS rules for per-instance looks (a font size, a symbolic icon
// colour). klass(selectorTail, declarations) returns a class name whose rule
// ".name<selectorTail> { declarations }" is loaded into one display provider.
class DynCss {
public:
    static std::string klass(const std::string& declarations, const std::string& selectorTail = {});
};

// A widget with one child that takes the whole area.
class Bin : public Gtk::Widget {
public:
    Bin();
    ~Bin() override;
    void setChild(Gtk::Widget* child);
    Gtk::Widget* child() const { return child_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;
    Gtk::Widget* child_ = nullptr;
    sigc::connection destroyConn_;
};

// A Bin that tells, at the next idle moment, when the width it is given
// changes (the first allocation included): pages whose layout follows the
// window's width rebuild from it. (A Gtk::Box's own size_allocate_vfunc is
// never called: its layout manager allocates it.)
class WidthWatch : public Bin {
public:
    explicit WidthWatch(std::function<void(int width)> changed);
    ~WidthWatch() override;

protected:
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    std::function<void(int)> changed_;
    int width_ = -1;
    sigc::connection idle_;
};

// Lays w out again (relayout, at the next idle moment) whenever the window
// it is in has another size than the one w was last laid out for: once w is
// in a window (it may have been built for none, or for another size) and on
// each change of that window's size, however long w stays in it. A page
// whose layout follows the window's size calls this once, in its
// constructor; it lasts as long as w.
void followWindowSize(Gtk::Widget& w, std::function<void()> relayout);

// The width of the window w is in (its default width while it has not been
// shown yet); 0 while w is in no window. A page that lays itself out from it
// follows the window's size (followWindowSize or a WidthWatch), so a layout
// made before the page is in a window is made again once it is there.
int windowWidth(const Gtk::Widget& w);
// The same for its height.
int windowHeight(const Gtk::Widget& w);
// The size of the window w is in, or w's own before that window has a size.
std::pair<int, int> windowOrOwnSize(const Gtk::Widget& w);

// The size of the screen (monitor) the window of w is on, the display's
// first screen while that window is on none yet; {0, 0} without a screen.
// A window that has no window to take its size from fits this.
std::pair<int, int> screenSize(const Gtk::Widget& w);

// Draws parent's child scaled by (sx, sy) about the parent's centre, at that
// opacity and, when blur is above 0, blurred by that radius in pixels: the
// pop-in of messages and pictures.
void snapshotChildScaled(Gtk::Widget& parent, Gtk::Widget& child, const Glib::RefPtr<Gtk::Snapshot>& snap, double sx,
                         double sy, double opacity, double blur = 0);

// An empty box `height` pixels high, between the parts of a column.
Gtk::Widget* gap(int height);

// A flow of controls (tiles, chips, cards) that the user taps, never
// selects, in rows with these gaps between them.
Gtk::FlowBox* tapFlow(int columnGap, int rowGap);
// The same with `columns` tiles of one size in every row.
Gtk::FlowBox* tileRows(int columns, int gap = 8);

// Sets the accessible label of a widget.
void setAccessibleLabel(Gtk::Widget& w, const std::string& label);
// Hides a widget and everything in it from assistive technologies (or shows
// it again): for controls that are out of sight but still in the tree.
void setAccessibleHidden(Gtk::Widget& w, bool hidden);

} // namespace torvia::ui
