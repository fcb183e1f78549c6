// SPDX-License-Identifier: GPL-3.0-or-later
// The factory: text styles, plain boxes and frosted panels, settings cards,
// tooltips, the app bar and the wallpaper preview.
#include "ControlTest.hpp"

#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "platform/Task.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/WidsManager.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

using namespace torvia;
using namespace torvia::test;

namespace {

// One text case: the "MAXSIZE" setting, the options given, and the family, size and weight
// expected.
struct TextCase {
    bool maxSizeOn;
    TextOptions opts;
    std::string family;
    double size;
    int weight;
};

} // namespace

class FactoryTest : public ControlTest {};

TEST_F(FactoryTest, TextStyleFollowsSizeWeightAndFont) {
    // The default is Lexend Deca 13 at weight 300. MAXSIZE raises the default size to 15, and an
    // explicit 16 under MAXSIZE comes with weight 200. stylize uses Audiowide at 400 even when 700
    // is asked for.
    std::vector<TextCase> cases = {
        {false, {}, "Lexend Deca", 13, 300},
        {true, {}, "Lexend Deca", 15, 300},
        {true, {.size = 16}, "Lexend Deca", 16, 200},
        {false, {.size = 15}, "Lexend Deca", 15, 300},
        {false, {.fontWeight = 700, .size = 27}, "Lexend Deca", 27, 700},
        {false, {.fontWeight = 700, .stylize = true}, "Audiowide", 13, 400},
    };
    for (auto& c : cases) {
        AppData::DataFile["MAXSIZE"] = c.maxSizeOn;
        auto st = WidsManager::textStyle(c.opts);
        EXPECT_EQ(st.family, c.family);
        EXPECT_DOUBLE_EQ(st.size, c.size);
        EXPECT_EQ(st.weight, c.weight);
    }
    // The plain style uses the system font at 400 unless a weight is given.
    AppData::DataFile["GNOMEUI"] = true;
    EXPECT_EQ(WidsManager::textStyle({}).family, "");
    EXPECT_EQ(WidsManager::textStyle({}).weight, 400);
    EXPECT_EQ(WidsManager::textStyle({.fontWeight = 600}).weight, 600);
}

TEST_F(FactoryTest, TextColourOpacityAndMissingKey) {
    auto st = WidsManager::textStyle({.color = "altbg", .opacity = 0.5});
    ASSERT_TRUE(st.color);
    // Opacity 0.5 sets only the alpha, to 0x80, and keeps the "altbg" RGB of 0x595757.
    EXPECT_EQ(*st.color, 0x80595757u);
    EXPECT_FALSE(WidsManager::textStyle({.color = "nosuchkey"}).color);
    // An empty palette falls back to the fixed palette.
    ThemeDt::themeColors.clear();
    EXPECT_EQ(*WidsManager::textStyle({}).color, 0xFFFFFFFFu);
}

TEST_F(FactoryTest, TextLabelAlignmentAndLines) {
    // center takes precedence over right.
    auto* centred = WidsManager::getText("x", {.center = true, .right = true});
    EXPECT_FLOAT_EQ(centred->get_xalign(), 0.5f);
    auto* right = WidsManager::getText("x", {.right = true});
    EXPECT_FLOAT_EQ(right->get_xalign(), 1.0f);
    auto* lines = WidsManager::getText("a b c", {.maxLines = 2});
    EXPECT_EQ(lines->get_lines(), 2);
    // Only the "Hello" label is shown. The three labels above never get a parent and are released
    // at the end by sinking and dropping their floating references.
    show(WidsManager::getText("Hello", {.size = 20}));
    auto* l = findType<Gtk::Label>(window->get_child());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->get_text(), "Hello");
    // Rendered in the palette's "fg" (white) on nothing.
    auto px = render(*l);
    // Picks the most opaque pixel, which lies inside a glyph. Its RGB is then compared with the
    // alpha forced to opaque.
    std::uint32_t best = 0;
    for (auto p : px.data)
        if ((p >> 24) > (best >> 24)) best = p;
    EXPECT_GT(best >> 24, 128u);
    EXPECT_TRUE(near(best | 0xFF000000, 0xFFFFFFFF, 10)) << hex(best);
    g_object_ref_sink(centred->gobj());
    g_object_unref(centred->gobj());
    g_object_ref_sink(right->gobj());
    g_object_unref(right->gobj());
    g_object_ref_sink(lines->gobj());
    g_object_unref(lines->gobj());
}

TEST_F(FactoryTest, PlainBoxDrawsFillBorderAndPadding) {
    auto* child = Gtk::make_managed<Gtk::Box>();
    child->set_size_request(20, 20);
    auto* w = WidsManager::getContainer({.child = child, .width = 100, .height = 60, .border = true});
    show(w);
    EXPECT_EQ(w->get_width(), 100);
    EXPECT_EQ(w->get_height(), 60);
    auto* box = dynamic_cast<ui::AnimatedBox*>(w);
    ASSERT_TRUE(box);
    // Padding of 10 and a 1.5-pixel border. Below, (50, 30) is the centre of the 100 by 60 box,
    // (50, 0) is the top edge and (0, 0) is the clipped corner.
    EXPECT_DOUBLE_EQ(box->targetStyle().padX, 10);
    EXPECT_DOUBLE_EQ(box->targetStyle().borderWidth, 1.5);
    auto px = render(*w);
    EXPECT_TRUE(near(px.at(50, 30), 0xFF595757)) << hex(px.at(50, 30));   // "altbg" fill
    EXPECT_TRUE(near(px.at(50, 0), 0xFFFFFFFF, 40)) << hex(px.at(50, 0)); // "fg" border
    EXPECT_EQ(px.at(0, 0) >> 24, 0u);                                     // rounded corner
}

TEST_F(FactoryTest, BoxWithUnknownColourHasNoFill) {
    // "none" is no palette key, so the box has no fill and its centre stays transparent.
    auto* w = WidsManager::getContainer({.width = 40, .height = 40, .colour = "none"});
    show(w);
    auto px = render(*w);
    EXPECT_EQ(px.at(20, 20) >> 24, 0u);
}

TEST_F(FactoryTest, FrostedPanelIgnoresFillAndBorder) {
    // With blur set, the colour and border options are ignored. The panel blurs by 50 without
    // additive tint, clips at radius 10, and wraps a fill-less box with a faint 1.2-pixel border.
    auto* w = WidsManager::getContainer({.width = 200, .height = 120, .colour = "altbg", .border = true, .blur = true});
    auto* frost = dynamic_cast<AnimatedBlurryContainer*>(w);
    ASSERT_TRUE(frost);
    EXPECT_DOUBLE_EQ(frost->blur(), 50);
    EXPECT_FALSE(frost->additiveTint());
    EXPECT_DOUBLE_EQ(frost->clipRadius(), 10);
    auto* inner = dynamic_cast<ui::AnimatedBox*>(frost->child());
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->targetStyle().fill);
    EXPECT_DOUBLE_EQ(inner->targetStyle().borderWidth, 1.2);
    EXPECT_EQ(*inner->targetStyle().border, 0x33FFFFFFu);
    show(w);
    auto px = render(*w);
    // The middle is the "bg" tint, not "altbg".
    EXPECT_TRUE(near(px.at(100, 60), 0xFF353535, 12)) << hex(px.at(100, 60));
}

TEST_F(FactoryTest, PlainStyleTurnsFrostedPanelIntoPlainBox) {
    // Under the plain style a blur request gives an AnimatedBox with the default "altbg" fill
    // instead.
    AppData::DataFile["GNOMEUI"] = true;
    auto* w = WidsManager::getContainer({.width = 50, .height = 50, .blur = true});
    EXPECT_TRUE(dynamic_cast<ui::AnimatedBox*>(w));
    show(w);
    auto px = render(*w);
    EXPECT_TRUE(near(px.at(25, 25), 0xFF595757)) << hex(px.at(25, 25));
}

TEST_F(FactoryTest, BlurZeroShowsChildAlone) {
    auto* child = WidsManager::getContainer({.width = 30, .height = 30, .colour = "none"});
    // With blur 0 only the child is drawn, and this child is transparent. With no blur argument
    // the default is 5.
    auto* c = Gtk::make_managed<AnimatedBlurryContainer>(child, 0.0, false);
    show(c);
    auto px = render(*c);
    EXPECT_EQ(px.at(15, 15) >> 24, 0u);
    EXPECT_DOUBLE_EQ(Gtk::make_managed<AnimatedBlurryContainer>(nullptr)->blur(), 5);
}

TEST_F(FactoryTest, BoxAnimatesOverTheDuration) {
    auto* w = WidsManager::getContainer({.width = 40, .height = 40});
    show(w);
    auto* box = dynamic_cast<ui::AnimatedBox*>(w);
    auto st = box->targetStyle();
    st.fill = 0xFFFF0000;
    // Moving to a new style animates: 60 in it is midway, and 460 in (past d of 300) it has landed
    // exactly on the target.
    box->setStyle(st);
    pump(60);
    EXPECT_TRUE(box->animating());
    EXPECT_NE(*box->drawnStyle().fill, 0xFFFF0000u);
    pump(400);
    EXPECT_FALSE(box->animating());
    EXPECT_EQ(*box->drawnStyle().fill, 0xFFFF0000u);
}

TEST_F(FactoryTest, SettingsCardSeparatesChildren) {
    // One row gives no separator and three rows give two: one between each pair of rows. Each
    // separator is 1 pixel high and filled with "bg" at alpha 0xE6.
    for (int n : {1, 3}) {
        std::vector<Gtk::Widget*> kids;
        for (int i = 0; i < n; ++i) kids.push_back(WidsManager::getText("row " + std::to_string(i)));
        auto* card = WidsManager::gtkColumn(kids, {.title = WidsManager::getText("Title"), .width = 300});
        show(card);
        int seps = 0;
        std::function<void(Gtk::Widget*)> count = [&](Gtk::Widget* w) {
            if (w->get_name() == "cardSeparator") {
                ++seps;
                EXPECT_EQ(w->get_height(), 1);
                auto* b = dynamic_cast<ui::AnimatedBox*>(w);
                EXPECT_EQ(*b->targetStyle().fill, 0xE6353535u);
            }
            for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) count(c);
        };
        count(card);
        EXPECT_EQ(seps, n - 1);
        // The card's inner "plainBox" takes the requested width of 300.
        auto* plain = findByName(card, "plainBox");
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->get_width(), 300);
    }
}

TEST_F(FactoryTest, TooltipShowsMessageInBubble) {
    auto* b = WidsManager::getText("hover me");
    auto* t = WidsManager::getTooltip(b, "Some help");
    show(t);
    EXPECT_TRUE(t->get_has_tooltip());
    // getTooltip returns a wrapper named "tooltip", with the tooltip set on it.
    EXPECT_EQ(t->get_name(), "tooltip");
}

// The pointer rests on w's centre, as a hand on a mouse would put it there
// (the X server sends the window its motion).
static void pointTo(Gtk::Widget& w) {
    // The widget's centre is mapped to its native widget, offset by the surface transform, and the
    // X pointer is warped there in the surface's X window. XFlush sends the warp at once. An
    // ASSERT failure returns early.
    auto* native = w.get_native();
    ASSERT_TRUE(native);
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(native->gobj(), &sx, &sy);
    graphene_point_t centre = GRAPHENE_POINT_INIT(float(w.get_width()) / 2, float(w.get_height()) / 2), at;
    ASSERT_TRUE(gtk_widget_compute_point(w.gobj(), GTK_WIDGET(native->gobj()), &centre, &at));
    GdkSurface* surface = gtk_native_get_surface(native->gobj());
    Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    XWarpPointer(x, None, gdk_x11_surface_get_xid(surface), 0, 0, 0, 0, int(at.x + sx), int(at.y + sy));
    XFlush(x);
}

// A control whose tooltip was shown goes (its page was rebuilt), and the
// next control's tooltip shows: the tooltip window still holds the first
// bubble when it takes the second (a critical here ends the test program).
TEST_F(FactoryTest, TooltipOfAGoneControlLeavesTheTooltipWindowWhole) {
    // XWarpPointer needs an X11 display, so the test is skipped under any other backend.
    if (!GDK_IS_X11_DISPLAY(Gdk::Display::get_default()->gobj())) GTEST_SKIP() << "needs the X11 display of Xvfb";
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 40);
    auto* first = WidsManager::getTooltip(WidsManager::getText("first control"), "First help");
    auto* second = WidsManager::getTooltip(WidsManager::getText("second control"), "Second help");
    row->append(*first);
    row->append(*second);
    show(row);
    // Which controls GTK asked for a tooltip (a hook runs before the
    // holders' handlers, which end the emission).
    struct Asked {
        GtkWidget* first;
        GtkWidget* second;
        int n[2];
    } asked{GTK_WIDGET(first->gobj()), GTK_WIDGET(second->gobj()), {0, 0}};
    const guint signal = g_signal_lookup("query-tooltip", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
            auto* a = static_cast<Asked*>(data);
            auto* w = g_value_get_object(&values[0]);
            if (w == a->first) ++a->n[0];
            if (w == a->second) ++a->n[1];
            return TRUE;
        },
        &asked, nullptr);
    pointTo(*first);
    EXPECT_TRUE(waitFor([&] { return asked.n[0] > 0; })) << "the first tooltip was never asked for";
    pump(100);
    // Takes the first control out of the row while its tooltip may be up, as a page rebuild would.
    row->remove(*first);
    pump(50);
    pointTo(*second);
    EXPECT_TRUE(waitFor([&] { return asked.n[1] > 0; })) << "the second tooltip was never asked for";
    pump(100);
    // The hook points at the local asked, so it is removed before the test returns.
    g_signal_remove_emission_hook(signal, hook);
}

TEST_F(FactoryTest, AppBarHasBackArrowAndBackground) {
    // Pixel (width - 2, 5) sits at the bar's right end, away from the back arrow, so it shows the
    // 0xFF123456 background.
    auto* bar = WidsManager::gtkAppBar(*window, {.backgroundColor = 0xFF123456});
    show(bar);
    auto* back = findByName(bar, "appBarBack");
    ASSERT_TRUE(back);
    EXPECT_EQ(accessibleLabelMismatch(*back, "Back"), "");
    auto px = render(*bar);
    EXPECT_TRUE(near(px.at(px.width - 2, 5), 0xFF123456)) << hex(px.at(px.width - 2, 5));
}

TEST_F(FactoryTest, WallpaperSampleFallsBackToGradient) {
    TempHome home;
    // homeDir points into a temporary home, so no downscaled copy exists there.
    SystemInfo::homeDir = home.path();
    // No downscaled copy, and the wallpaper setting names a missing file.
    std::string uri = "file://" + home.at("missing.jpg");
    std::string cmd = "gsettings set org.gnome.desktop.background picture-uri '" + uri + "'";
    ASSERT_TRUE(g_spawn_command_line_sync(cmd.c_str(), nullptr, nullptr, nullptr, nullptr));
    auto* w = runUntilDone(WidsManager::getWallpaperSample());
    ASSERT_TRUE(w);
    // When there is no picture, the sample is a gradient. It runs from 0xFF40C4FF at the left edge
    // to 0xFF1565C0 at the right edge.
    EXPECT_EQ(w->get_name(), "wallpaperGradient");
    show(w);
    auto px = render(*w);
    EXPECT_TRUE(near(px.at(2, px.height / 2), 0xFF40C4FF, 12)) << hex(px.at(2, px.height / 2));
    EXPECT_TRUE(near(px.at(px.width - 3, px.height / 2), 0xFF1565C0, 12));
}

TEST_F(FactoryTest, WallpaperSampleShowsDownscaledCopy) {
    TempHome home;
    SystemInfo::homeDir = home.path();
    // The copy made of the wallpaper set (a picture ten times its size).
    auto pix = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 640, 640);
    // RGBA 0x00FF00FF is opaque green. The JPEG is saved without alpha.
    pix->fill(0x00FF00FF);
    pix->save(home.at("green.jpg"), "jpeg");
    const char* uri[] = {"gsettings", "set", "org.gnome.desktop.background", "picture-uri", nullptr, nullptr};
    const std::string address = "file://" + home.at("green.jpg");
    uri[4] = address.c_str();
    gint status = -1;
    // The argument vector is passed without a shell, and exit status 0 is required.
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(uri), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                             nullptr, &status, nullptr) &&
                status == 0);
    // Makes the downscaled copy in the home directory. copyIsOf then confirms that the copy
    // belongs to this wallpaper.
    runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at("green.jpg"), home.path()));
    ASSERT_TRUE(ImageResizer::copyIsOf(home.at("green.jpg"), home.path()));
    auto* w = runUntilDone(WidsManager::getWallpaperSample());
    EXPECT_EQ(w->get_name(), "wallpaperSample");
    show(w);
    auto px = render(*w);
    // The sample draws a dark title bar at the top with a white pill in it, and the green picture
    // below.
    EXPECT_TRUE(near(px.at(5, 5), 0xFF000000, 8)) << hex(px.at(5, 5));      // title bar
    EXPECT_TRUE(near(px.at(20, 14), 0xFFFFFFFF, 8)) << hex(px.at(20, 14));  // pill
    EXPECT_TRUE(near(px.at(80, 60), 0xFF00FF00, 30)) << hex(px.at(80, 60)); // picture
}
