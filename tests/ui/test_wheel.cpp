// SPDX-License-Identifier: GPL-3.0-or-later
// The colour wheel and the colour picker in a window: pointer and keyboard
// input, what assistive technologies read, the code box, and the pixels.
#include "ControlTest.hpp"

#include "ui/ColourPicker.hpp"
#include "ui/ColourWheel.hpp"
#include "ui/GetTextBox.hpp"

#include <cmath>

using namespace torvia;
using namespace torvia::test;

namespace {

// Returns an empty string when the widget's accessible property already holds the value. Otherwise
// it returns the value the toolkit reports, or "(unset)" when that report is empty, so a failed
// EXPECT_EQ prints what was actually set.
std::string accessibleMismatch(Gtk::Widget& w, GtkAccessibleProperty p, const std::string& value) {
    char* v = gtk_test_accessible_check_property(GTK_ACCESSIBLE(w.gobj()), p, value.c_str());
    std::string out = v ? (*v ? v : "(unset)") : "";
    g_free(v);
    return out;
}

// Sends a key press and release to the widget's key controller, as the
// toolkit does for a focused widget.
void key(Gtk::Widget& w, guint keyval, bool shift = false) {
    // The list model and each item fetched from it are owned references, which is why both are
    // unreferenced below.
    GListModel* list = gtk_widget_observe_controllers(w.gobj());
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
        auto* c = static_cast<GtkEventController*>(g_list_model_get_item(list, i));
        if (GTK_IS_EVENT_CONTROLLER_KEY(c)) {
            gboolean handled = FALSE;
            const guint state = shift ? GDK_SHIFT_MASK : 0;
            // The keycode is passed as zero, so the handler must respond to the keyval alone; the
            // handled flag is collected but not checked.
            g_signal_emit_by_name(c, "key-pressed", keyval, 0u, state, &handled);
            g_signal_emit_by_name(c, "key-released", keyval, 0u, state);
        }
        g_object_unref(c);
    }
    g_object_unref(list);
}

// Does nothing unless TORVIA_SCREENSHOT_DIR is set and non-empty. It renders the widget through
// its window's own renderer and saves the result as controls.wheel-<what>.png.
void saveShot(Pixels&, Gtk::Widget& w, const std::string& what) {
    const char* dir = g_getenv("TORVIA_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    g_mkdir_with_parents(dir, 0755);
    GdkPaintable* p = gtk_widget_paintable_new(w.gobj());
    GtkSnapshot* s = gtk_snapshot_new();
    gdk_paintable_snapshot(p, s, w.get_width(), w.get_height());
    GskRenderNode* node = gtk_snapshot_free_to_node(s);
    g_object_unref(p);
    // An empty snapshot gives no render node, for example on a widget of zero size, so there is
    // nothing to save.
    if (!node) return;
    graphene_rect_t vp = GRAPHENE_RECT_INIT(0, 0, float(w.get_width()), float(w.get_height()));
    GdkTexture* tex = gsk_renderer_render_texture(gtk_native_get_renderer(gtk_widget_get_native(w.gobj())), node, &vp);
    gdk_texture_save_to_png(tex, (std::string(dir) + "/controls.wheel-" + what + ".png").c_str());
    g_object_unref(tex);
    gsk_render_node_unref(node);
}

using Wheel = ControlTest;

TEST_F(Wheel, PointerChangesEndOnRelease) {
    auto* wheel = Gtk::make_managed<ColourWheel>(0xFF3584E4);
    wheel->set_size_request(300, 300);
    show(wheel);
    std::vector<Color> changing, changed;
    wheel->signalChanging().connect([&](Color c) { changing.push_back(c); });
    wheel->signalChanged().connect([&](Color c) { changed.push_back(c); });

    // The pointer aims at the midpoint between the ring's inner and outer radii, so presses land
    // well inside the ring. The centre of 150,150 relies on the 300 by 300 size request.
    const double cx = 150, cy = 150, rm = (wheel->outerRadius() + wheel->innerRadius()) / 2;
    // Top is hue 0 and the right side is hue 90, so hue grows clockwise on screen. The press and
    // the move each emit one changing signal, and only the release emits changed.
    wheel->pointerPress(cx, cy - rm); // the top of the ring: red
    wheel->pointerMove(cx + rm, cy);  // the right: hue 90
    EXPECT_EQ(changing.size(), 2u);
    EXPECT_TRUE(changed.empty());
    wheel->pointerRelease();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NEAR(wheel->hsv().hue, 90, 0.5);
    EXPECT_EQ(changed[0], wheel->colour());

    // The square: top-right is the pure hue, the bottom black.
    const double half = wheel->squareSide() / 2;
    wheel->pointerPress(cx + half, cy - half);
    wheel->pointerRelease();
    EXPECT_EQ(changed.back(), (HSVColor{90, 1, 1}.toColor()));
    wheel->pointerPress(cx, cy + half);
    wheel->pointerRelease();
    // Alpha is masked off, so only the colour channels must be zero, which means black.
    EXPECT_EQ(changed.back() & 0xFFFFFF, 0u);
    // A press in the gap between square and ring changes nothing.
    const size_t before = changed.size();
    // Three pixels past the square's bottom-right corner on both axes lies outside the square but
    // short of the ring's inner radius.
    wheel->pointerPress(cx + half + 3, cy + half + 3);
    wheel->pointerRelease();
    EXPECT_EQ(changed.size(), before);

    wheel->setColour(0xFFFF0000);
    pump(30);
    Pixels px = render(*wheel);
    saveShot(px, *wheel, "red");
    // The pixel's alpha is forced to opaque so that only the colour channels are compared, with a
    // tolerance of 40.
    EXPECT_TRUE(near(px.at(150, int(cy - rm)) | 0xFF000000u, 0xFFFF0000, 40)) << hex(px.at(150, int(cy - rm)));
    // Inside the square each pixel shows its saturation and value.
    const double side = wheel->squareSide(), left = std::floor(cx - side / 2), top = std::floor(cy - side / 2);
    for (auto [fx, fy] : {std::pair{0.7, 0.3}, std::pair{0.2, 0.8}, std::pair{0.5, 0.5}, std::pair{0.05, 0.1}}) {
        const int x = int(left + fx * side), y = int(top + fy * side);
        // The expected colour uses the pixel centre (+0.5). Saturation rises left to right and
        // value falls top to bottom, at hue 0 because the colour is red. For example, fx=0.5 gives
        // about 50% saturation and 50% value.
        const Color want = HSVColor{0, (x + 0.5 - left) / side, 1 - (y + 0.5 - top) / side}.toColor();
        EXPECT_TRUE(near(px.at(x, y), want, 10)) << fx << "," << fy << ": " << hex(px.at(x, y)) << " not " << hex(want);
    }
}

TEST_F(Wheel, KeyboardAndAccessibleValues) {
    auto* wheel = Gtk::make_managed<ColourWheel>(HSVColor{100, 0.5, 0.5}.toColor());
    wheel->set_size_request(240, 240);
    show(wheel);
    EXPECT_EQ(accessibleLabelMismatch(wheel->hueRing(), "Hue"), "");
    EXPECT_EQ(accessibleLabelMismatch(wheel->toneSquare(), "Saturation and value"), "");
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(wheel->hueRing().gobj())), GTK_ACCESSIBLE_ROLE_SLIDER);
    EXPECT_TRUE(wheel->hueRing().get_focusable());
    EXPECT_TRUE(wheel->toneSquare().get_focusable());

    std::vector<Color> changed;
    wheel->signalChanged().connect([&](Color c) { changed.push_back(c); });
    const double hue = wheel->hsv().hue;
    // Right adds 1 degree. Shift+Left then takes away 10, which gives hue−9 in all.
    key(wheel->hueRing(), GDK_KEY_Right);
    EXPECT_NEAR(wheel->hsv().hue, hue + 1, 1e-6);
    key(wheel->hueRing(), GDK_KEY_Left, true);
    EXPECT_NEAR(wheel->hsv().hue, hue - 9, 1e-6);
    EXPECT_EQ(changed.size(), 2u); // each key let go ends a change
    char text[32];
    // The value text reads the rounded hue, so a start of 100 gives "91 degrees".
    std::snprintf(text, sizeof text, "%d degrees", int(std::lround(hue - 9)));
    EXPECT_EQ(accessibleMismatch(wheel->hueRing(), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, text), "");

    const double v = wheel->hsv().value, s = wheel->hsv().saturation;
    // Shift+Up adds 0.1 to value and plain Left removes 0.01 from saturation. From 0.5 and 0.5 the
    // text becomes "saturation 49%, value 60%".
    key(wheel->toneSquare(), GDK_KEY_Up, true);
    key(wheel->toneSquare(), GDK_KEY_Left);
    EXPECT_NEAR(wheel->hsv().value, v + 0.1, 1e-6);
    EXPECT_NEAR(wheel->hsv().saturation, s - 0.01, 1e-6);
    std::snprintf(text, sizeof text, "saturation %d%%, value %d%%", int(std::lround((s - 0.01) * 100)),
                  int(std::lround((v + 0.1) * 100)));
    EXPECT_EQ(accessibleMismatch(wheel->toneSquare(), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, text), "");
    // Thirty steps of 0.1 would overshoot, so this checks that value is clamped at exactly 1.0.
    for (int i = 0; i < 30; ++i) key(wheel->toneSquare(), GDK_KEY_Up, true);
    EXPECT_DOUBLE_EQ(wheel->hsv().value, 1.0);
    // Other keys are left to the window (Tab moves on).
    const size_t before = changed.size();
    key(wheel->toneSquare(), GDK_KEY_a);
    EXPECT_EQ(changed.size(), before);
}

TEST_F(Wheel, PickerCodeBoxKeepsAlpha) {
    struct Case {
        const char* text;
        std::optional<Color> colour;
    };
    // readCode accepts codes with or without '#', in either case and with surrounding spaces, and
    // expands three digits ("f60" → FF6600). It always yields an opaque colour. Five digits,
    // non-hex text and the empty string give no colour.
    for (const Case& c : {Case{"#1a2b3c", 0xFF1A2B3C}, Case{"1A2B3C", 0xFF1A2B3C}, Case{" #f60 ", 0xFFFF6600},
                          Case{"#12345", std::nullopt}, Case{"zzzzzz", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(ColourPicker::readCode(c.text), c.colour) << c.text;

    // The initial alpha is 0x80, but the code box shows only the six colour digits, in upper case.
    auto* picker = Gtk::make_managed<ColourPicker>(0x80FF0000);
    picker->set_size_request(360, -1);
    show(picker);
    EXPECT_EQ(picker->codeBox().text(), "#FF0000");
    std::vector<Color> picked;
    picker->signalPicked().connect([&](Color c) { picked.push_back(c); });
    // A valid code picks once and keeps the picker's alpha of 0x80, giving 0x80204A87.
    picker->enterCode("#204a87");
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], 0x80204A87u);
    EXPECT_EQ(picker->codeBox().text(), "#204A87");
    // Invalid text neither picks nor replaces the last good code in the box.
    picker->enterCode("nonsense");
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_EQ(picker->codeBox().text(), "#204A87");
    // Dragging moves the code, only the release picks.
    auto& wheel = picker->wheel();
    const double cx = wheel.get_width() / 2.0, cy = wheel.get_height() / 2.0;
    wheel.pointerPress(cx, cy - (wheel.outerRadius() + wheel.innerRadius()) / 2);
    // While the pointer is held, the code box follows the wheel's colour, compared as opaque, but
    // no pick is emitted until release.
    EXPECT_EQ(ColourPicker::readCode(picker->codeBox().text()), (wheel.colour() | 0xFF000000u));
    EXPECT_EQ(picked.size(), 1u);
    wheel.pointerRelease();
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1] >> 24, 0x80u);
    const HSVColor blue = HSVColor::fromColor(0xFF204A87);
    // Pressing the top of the ring sets hue 0 and keeps the blue's saturation and value along with
    // the alpha of 0x80.
    EXPECT_EQ(picked[1], (HSVColor{0, blue.saturation, blue.value}.toColor(0x80)));
    pump(30);
    Pixels px = render(*picker);
    saveShot(px, *picker, "picker");
    // The square's marker stands at the colour's saturation and value.
    auto& sq = picker->wheel().toneSquare();
    double mx = 0, my = 0;
    // The marker sits at saturation × width and (1 − value) × height in the square's coordinates,
    // translated into the picker's coordinates. The translation fails if the two widgets have no
    // common ancestor.
    ASSERT_TRUE(sq.translate_coordinates(*picker, blue.saturation * sq.get_width(), (1 - blue.value) * sq.get_height(),
                                         mx, my));
    // The pixel four above the marker's centre must be near white.
    EXPECT_TRUE(near(px.at(int(mx), int(my) - 4), 0xFFFFFFFF, 30)) << hex(px.at(int(mx), int(my) - 4));
}

} // namespace
