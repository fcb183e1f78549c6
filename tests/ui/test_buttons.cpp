// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons, switches, pop-up panels and tabs: looks per state, timers,
// accessible names and the colours drawn.
#include "ControlTest.hpp"

#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/Buttons.hpp"
#include "ui/WidsManager.hpp"

using namespace torvia;
using namespace torvia::test;

// Each test starts from ControlTest::SetUp: the dark palette, an empty DataFile and ThemeDt::d at
// 300.
class ButtonsTest : public ControlTest {};

// Idle fill is "bg" (0xFF353535) with a fully transparent border. Hover is "altbg" and press is
// "sltbg", and pressing also makes the border opaque white.
TEST_F(ButtonsTest, FaceColourPerState) {
    auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Apply"});
    show(b);
    EXPECT_EQ(accessibleLabelMismatch(*b, "Apply"), "");
    EXPECT_EQ(*b->faceStyle().fill, 0xFF353535u);
    EXPECT_EQ(*b->faceStyle().border, 0x00FFFFFFu);
    b->pointerEnter();
    EXPECT_EQ(*b->faceStyle().fill, 0xFF595757u);
    b->pressDown();
    EXPECT_EQ(*b->faceStyle().fill, 0xFF565656u);
    EXPECT_EQ(*b->faceStyle().border, 0xFFFFFFFFu);
    // Waits out the transition (d plus a margin) so the render shows the pressed look and not a
    // blend.
    pump(ThemeDt::d + 100);
    auto px = render(*b);
    // Row 3 lies inside the face. Row 0 is the border, which is anti-aliased, hence the tolerance
    // of 60.
    EXPECT_TRUE(near(px.at(px.width / 2, 3), 0xFF565656)) << hex(px.at(px.width / 2, 3));
    EXPECT_TRUE(near(px.at(px.width / 2, 0), 0xFFFFFFFF, 60)) << hex(px.at(px.width / 2, 0));
}

TEST_F(ButtonsTest, LightenRaisesLightness) {
    ThemeDt::themeColors.set("bg", 0xFF999999); // lightness 0.6
    GetButtons a(ButtonOptions{.text = "a", .lighten = true});
    EXPECT_EQ(*a.faceStyle().fill, 0xFFFFFFFFu);
    GetButtons b(ButtonOptions{.text = "b", .lighten = true, .lightenFactor = 1.4});
    // Lightness 0.6 × 1.4 = 0.84, and 0.84 × 255 ≈ 214 = 0xD6 on each channel. A factor of 1.0
    // leaves a colour as it is.
    EXPECT_EQ(*b.faceStyle().fill, 0xFFD6D6D6u); // lightness 0.84
    EXPECT_EQ(lightenColor(0xFF3584E4, 1.0), 0xFF3584E4u);
}

// Opacity changes only the backdrop (blur 15, additive tint) and the alpha of the fill. For
// example, 0.5 × 255 = 127.5 gives 0x80.
TEST_F(ButtonsTest, OpacityAddsFrostedBackdrop) {
    GetButtons plain(ButtonOptions{.text = "x"});
    GetButtons frosted(ButtonOptions{.text = "x", .opacity = 1.0});
    EXPECT_EQ(*plain.faceStyle().fill, *frosted.faceStyle().fill);
    EXPECT_DOUBLE_EQ(plain.backdrop()->blur(), 0);
    EXPECT_DOUBLE_EQ(frosted.backdrop()->blur(), 15);
    EXPECT_TRUE(frosted.backdrop()->additiveTint());
    GetButtons half(ButtonOptions{.text = "x", .opacity = 0.5});
    EXPECT_EQ(*half.faceStyle().fill >> 24, 0x80u);
}

TEST_F(ButtonsTest, SpacingAndCorners) {
    GetButtons plain(ButtonOptions{.text = "x"});
    EXPECT_DOUBLE_EQ(plain.faceStyle().padX, 8);
    EXPECT_DOUBLE_EQ(plain.faceStyle().radius, 10);
    GetButtons round(ButtonOptions{.text = "x", .rounded = true});
    EXPECT_DOUBLE_EQ(round.faceStyle().padX, 20);
    EXPECT_DOUBLE_EQ(round.faceStyle().padY, 10);
    EXPECT_DOUBLE_EQ(round.faceStyle().radius, 100);
    // hoverInset trades padding for margin on hover: padX goes from 15 to 10 and margin from 0 to
    // 5.
    GetButtons inset(ButtonOptions{.text = "x", .rounded = true, .hoverInset = true});
    EXPECT_DOUBLE_EQ(inset.faceStyle().padX, 15);
    EXPECT_DOUBLE_EQ(inset.faceStyle().margin, 0);
    inset.pointerEnter();
    EXPECT_DOUBLE_EQ(inset.faceStyle().padX, 10);
    EXPECT_DOUBLE_EQ(inset.faceStyle().margin, 5);
    GetButtons bordered(ButtonOptions{.text = "x", .border = true});
    EXPECT_EQ(*bordered.faceStyle().border, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(bordered.faceStyle().borderWidth, 2);
}

// Taps are counted at once on each tapUp. The press look ends on a timer that restarts at every
// release. It is still on 150 after the second release and off by 250 after it.
TEST_F(ButtonsTest, TwoTapsRunTwiceAndPressEndsAfterTheLast) {
    int taps = 0;
    auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [&] { ++taps; }, .text = "x"});
    show(b);
    b->pressDown();
    b->tapUp();
    pump(100);
    b->pressDown();
    b->tapUp();
    EXPECT_EQ(taps, 2);
    pump(150);
    EXPECT_TRUE(b->pressed()); // 250 ms after the first release, 150 after the second
    pump(100);
    EXPECT_FALSE(b->pressed());
}

// A leave followed by a re-entry within 15 keeps the hover. A leave that is not undone clears it
// within 80.
TEST_F(ButtonsTest, QuickReentryKeepsHover) {
    auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.text = "x"});
    show(b);
    b->pointerEnter();
    b->pointerLeave();
    pump(15);
    b->pointerEnter();
    pump(80);
    EXPECT_TRUE(b->hovered());
    b->pointerLeave();
    pump(80);
    EXPECT_FALSE(b->hovered());
}

// After pressCancel the press look stays until its timer ends (under 250), and onTap never runs.
TEST_F(ButtonsTest, CancelledPressRunsNothing) {
    int taps = 0;
    auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.onTap = [&] { ++taps; }, .text = "x"});
    show(b);
    b->pressDown();
    b->pressCancel();
    EXPECT_TRUE(b->pressed());
    pump(250);
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(taps, 0);
}

// onTap runs during tapUp, before the delete. Pumping past the release timer then checks that
// nothing pending runs on the freed button.
TEST_F(ButtonsTest, ButtonGoneCancelsTimers) {
    int taps = 0;
    {
        auto* b = new GetButtons(ButtonOptions{.onTap = [&] { ++taps; }, .text = "x"});
        b->pressDown();
        b->tapUp();
        b->pointerLeave();
        delete b;
    }
    pump(260); // nothing fires on the deleted button
    EXPECT_EQ(taps, 1);
}

TEST_F(ButtonsTest, ToggleLooksAndWaitsForOwner) {
    bool value = true;
    GetToggleButton* t = nullptr;
    t = Gtk::make_managed<GetToggleButton>(value, [&] { value = !value; });
    show(t);
    // A 43 by 23 switch with the knob at x 23 when on. Pixel 8 lies in the track and pixel 31 in
    // the knob.
    EXPECT_EQ(t->get_width(), 43);
    EXPECT_EQ(t->get_height(), 23);
    EXPECT_DOUBLE_EQ(t->knobLeft(), 23);
    auto px = render(*t);
    EXPECT_TRUE(near(px.at(8, 11), 0xFFFFFFFF)) << hex(px.at(8, 11));   // "fg" track
    EXPECT_TRUE(near(px.at(31, 11), 0xFF353535)) << hex(px.at(31, 11)); // "bg" knob
    // Its accessible action is the tap.
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(t->gobj()), "switch.toggle", nullptr));
    EXPECT_FALSE(value);
    value = true;
    t->click();
    EXPECT_FALSE(value);
    EXPECT_DOUBLE_EQ(t->knobLeft(), 23); // the owner has not redrawn it yet
    // Only setValue moves the knob; it moves to x 4 once the transition of d has run.
    t->setValue(value);
    pump(ThemeDt::d + 100);
    EXPECT_DOUBLE_EQ(t->knobLeft(), 4);
    pump(400);
    px = render(*t);
    EXPECT_TRUE(near(px.at(34, 11), 0xFF353535)) << hex(px.at(34, 11)); // "bg" track
    EXPECT_TRUE(near(px.at(12, 11), 0xFFFFFFFF)) << hex(px.at(12, 11)); // "fg" knob
}

TEST_F(ButtonsTest, PopMenuButtonOpensFrostedPanel) {
    auto* body = WidsManager::getText("menu body");
    auto* face = Gtk::make_managed<Gtk::Image>();
    face->set_from_icon_name("open-menu-symbolic");
    auto* m = Gtk::make_managed<GetPopMenuButton>(body, face);
    show(m);
    // With no third argument the tooltip and accessible name are "Show Menu". The constructor call
    // below shows that a third argument replaces both.
    EXPECT_EQ(m->tooltip(), "Show Menu");
    EXPECT_EQ(accessibleLabelMismatch(*m->menuButton(), "Show Menu"), "");
    EXPECT_FALSE(m->popover()->get_has_arrow());
    m->open();
    pump(ThemeDt::d + 100);
    EXPECT_TRUE(m->popover()->get_visible());
    // The panel inside the popover is found by type, not by name.
    auto* panel = findType<AnimatedBlurryContainer>(m->popover());
    ASSERT_TRUE(panel);
    // 800 wide, or the window less a margin on each side where it is narrower.
    EXPECT_EQ(panel->get_width(),
              std::min(GetPopMenuButton::panelWidth, window->get_width() - 2 * GetPopMenuButton::windowMargin));
    m->close();
    GetPopMenuButton named(WidsManager::getText("b"), WidsManager::getText("f"), "More");
    EXPECT_EQ(named.tooltip(), "More");
}

namespace {
// One tab case: the high-contrast setting, the "rowSltBG" colour, whether the tab is selected, and
// whether an opaque border is expected.
struct TabCase {
    bool hcontrast;
    Color rowSltBG;
    bool selected;
    bool border;
};
} // namespace

TEST_F(ButtonsTest, TabBorderAndFill) {
    // An opaque border appears only on a selected tab, either in high contrast or when "rowSltBG"
    // equals "bg" and so would not stand out. An unselected tab has no fill at all.
    std::vector<TabCase> cases = {
        {false, 0xFF727272, true, false},  {true, 0xFF727272, true, true},
        {true, 0xFF727272, false, false},  {false, 0xFF353535, true, true}, // "rowSltBG" equals "bg"
        {false, 0xFF353535, false, false},
    };
    for (auto& c : cases) {
        AppData::DataFile["HCONTRAST"] = c.hcontrast;
        ThemeDt::themeColors.set("rowSltBG", c.rowSltBG);
        // Index 2 with selectedTab 2 makes the tab selected; 0 makes it unselected.
        int selectedTab = c.selected ? 2 : 0;
        TabButton tab(
            "Icons", 2, [] {}, selectedTab);
        auto st = tab.boxStyle();
        EXPECT_EQ((*st.border >> 24) == 0xFF, c.border) << c.hcontrast << " " << hex(c.rowSltBG);
        EXPECT_DOUBLE_EQ(st.borderWidth, 2);
        if (c.selected) EXPECT_EQ(*st.fill, c.rowSltBG);
        else EXPECT_FALSE(st.fill);
    }
}

TEST_F(ButtonsTest, TabClickSelectsAndRefreshes) {
    int selectedTab = 0, refreshed = 0;
    auto* tab = Gtk::make_managed<TabButton>(
        "Settings", 2, [&] { ++refreshed; }, selectedTab);
    show(tab);
    EXPECT_EQ(tab->get_width(), 150);
    EXPECT_EQ(accessibleLabelMismatch(*tab, "Settings"), "");
    EXPECT_EQ(tab->label()->get_text(), "Settings");
    tab->setHovered(true);
    // The hover fill is white at alpha 0x1A (26 of 255, about 10%).
    EXPECT_EQ(*tab->boxStyle().fill, 0x1AFFFFFFu);
    // A click writes the tab's own index (2) into selectedTab and calls the refresh callback once.
    tab->click();
    EXPECT_EQ(selectedTab, 2);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(tab->selected());
    EXPECT_EQ(*tab->boxStyle().fill, 0xFF727272u);
    pump(ThemeDt::d + 100);
    auto px = render(*tab);
    // x 140 is near the right end of the 150-wide tab, inside the selected fill.
    EXPECT_TRUE(near(px.at(140, px.height / 2), 0xFF727272)) << hex(px.at(140, px.height / 2));
}

TEST_F(ButtonsTest, IconOnlyButtonIsNamedByItsTooltip) {
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name("view-refresh-symbolic");
    auto* b = Gtk::make_managed<GetButtons>(ButtonOptions{.child = img, .rounded = true});
    auto* t = WidsManager::getTooltip(b, "Refresh");
    show(t);
    EXPECT_EQ(accessibleLabelMismatch(*b, "Refresh"), "");
    // A labelled button keeps its label.
    auto* named = Gtk::make_managed<GetButtons>(ButtonOptions{.text = "Apply"});
    auto* t2 = WidsManager::getTooltip(named, "Applies the theme");
    // t2 is never placed in the window. Sinking its floating reference and then dropping it
    // releases the tooltip and its button.
    g_object_ref_sink(t2->gobj());
    EXPECT_EQ(accessibleLabelMismatch(*named, "Apply"), "");
    g_object_unref(t2->gobj());
}
