// SPDX-License-Identifier: GPL-3.0-or-later
// Text box, icon tile, adaptive list and placeholder.
#include "ControlTest.hpp"

#include "platform/SvgRaster.hpp"
#include "support/Dialogs.hpp"
#include "support/Frames.hpp"
#include "support/StallMeter.hpp"
#include "support/TempHome.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetIcons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/image.h>
#include <sys/stat.h>

#include <functional>

using namespace torvia;
using namespace torvia::test;

class InputsTest : public ControlTest {};

// A box given height 50 gets text 12, hint about 13.51 and icon 20, while default options give
// text 16, hint about 21.62 and icon -1. The hint is not a fixed multiple of the text size:
// 13.51/12 is about 1.13, but 21.62/16 is about 1.35.
TEST_F(InputsTest, TextBoxSizesFromHeight) {
    GetTextBox small(TextBoxOptions{.height = 50.0, .hint = "Name"});
    EXPECT_DOUBLE_EQ(small.textSize(), 12);
    EXPECT_NEAR(small.hintSize(), 13.51, 0.01);
    EXPECT_EQ(small.iconSize(), 20);
    GetTextBox normal(TextBoxOptions{.hint = "Name"});
    EXPECT_DOUBLE_EQ(normal.textSize(), 16);
    EXPECT_NEAR(normal.hintSize(), 21.62, 0.01);
    EXPECT_EQ(normal.iconSize(), -1);
}

TEST_F(InputsTest, TypingShowsButtonsAndEnterSubmits) {
    std::vector<std::string> done;
    // onDone collects every submitted text, so the test can count submissions. The width is pinned
    // to 400 so the allocated width can be compared exactly.
    auto* box = Gtk::make_managed<GetTextBox>(TextBoxOptions{
        .onDone = [&](const std::string& t) { done.push_back(t); }, .width = 400.0, .hint = "Search", .kind = "src"});
    show(box);
    EXPECT_EQ(box->get_width(), 400);
    EXPECT_EQ(accessibleLabelMismatch(*box->entry(), "Search"), "");
    // The submit and clear buttons stay hidden while the entry is empty and appear as soon as it
    // holds text.
    EXPECT_FALSE(box->buttonsShown());
    box->entry()->set_text("a");
    EXPECT_TRUE(box->buttonsShown());
    EXPECT_EQ(accessibleLabelMismatch(*box->submitButton(), "Search"), "");
    EXPECT_EQ(accessibleLabelMismatch(*box->clearButton(), "Clear"), "");
    // Enter and the submit click each submit "a", so done ends with two entries. The clear click
    // then empties the text, which hides the buttons again. pump(20) lets the queued handlers run
    // before the checks.
    g_signal_emit_by_name(box->entry()->gobj(), "activate");
    g_signal_emit_by_name(box->submitButton()->gobj(), "clicked");
    g_signal_emit_by_name(box->clearButton()->gobj(), "clicked");
    pump(20);
    EXPECT_EQ(done, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(box->buttonsShown());
    // The box sits inside a frosted container, and its clip radius of 100 is what rounds the box's
    // ends.
    auto* frost = findType<AnimatedBlurryContainer>(box);
    ASSERT_TRUE(frost);
    EXPECT_DOUBLE_EQ(frost->clipRadius(), 100);
}

TEST_F(InputsTest, PagesHolderIsClearedAndOutlivesTheBox) {
    // The buffer is created outside the box's scope so its state can be checked after the box is
    // destroyed.
    auto holder = Gtk::EntryBuffer::create("old text");
    {
        // Given a controller, the box uses that buffer itself: the earlier "old text" is cleared
        // on construction, and tx() returns the same RefPtr.
        GetTextBox box(TextBoxOptions{.controller = holder});
        EXPECT_EQ(holder->get_text(), "");
        EXPECT_EQ(box.tx(), holder);
        box.entry()->set_text("typed");
    }
    // The text typed into the box is still in the buffer after the box is gone, and the buffer
    // still takes set_text, because the test's RefPtr keeps it alive.
    EXPECT_EQ(holder->get_text(), "typed");
    holder->set_text("still usable");
    // initialText counts as typed text, so the buttons are shown from the start.
    GetTextBox withInitial(TextBoxOptions{.initialText = "start"});
    EXPECT_EQ(withInitial.text(), "start");
    EXPECT_TRUE(withInitial.buttonsShown());
}

TEST_F(InputsTest, PasswordBoxHidesText) {
    // An obscured box hides its characters behind U+2022 bullets and does not report itself as a
    // search box.
    GetTextBox box(TextBoxOptions{.obscure = true});
    EXPECT_FALSE(box.entry()->get_visibility());
    EXPECT_EQ(box.entry()->get_invisible_char(), gunichar(0x2022));
    EXPECT_FALSE(box.isSearch());
}

namespace {

// Writes a 16 x 16 SVG that is one opaque red square, so a rendered sample can be checked by its
// centre pixel.
void touch(const TempHome& h, const std::string& rel) {
    h.write(rel, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                 "<rect width='16' height='16' fill='#ff0000'/></svg>");
}

bool dialogOpen() { return !openDialogs().empty(); }

// Pumps 30 ms after closing so the dialogs' closing work runs before the test ends.
void closeAllDialogs() {
    closeDialogs();
    pump(30);
}

} // namespace

// Each sample slot is filled by the first matching file found. Slot 0 matches apps/scalable, slot
// 1 matches 24x24/apps, and slot 2 matches the lower-case weather name under 64x64/apps. Slot 3
// matches nothing and reads "NotFound", and a folder that does not exist gives "NotFound" in every
// slot.
TEST_F(InputsTest, IconSampleLookupOrder) {
    TempHome h;
    touch(h, "Pack/apps/scalable/org.gnome.Nautilus.svg");
    touch(h, "Pack/24x24/apps/gnome-settings.svg");
    touch(h, "Pack/64x64/apps/org.gnome.weather.svg");
    touch(h, "Pack/apps/24/org.gnome.Weather.svg"); // later name of the row: not used
    auto s = GetIcons::lookupSamples(h.at("Pack"));
    EXPECT_EQ(s[0], h.at("Pack/apps/scalable/org.gnome.Nautilus.svg"));
    EXPECT_EQ(s[1], h.at("Pack/24x24/apps/gnome-settings.svg"));
    EXPECT_EQ(s[2], h.at("Pack/64x64/apps/org.gnome.weather.svg"));
    EXPECT_EQ(s[3], "NotFound");
    auto none = GetIcons::lookupSamples(h.at("no such folder"));
    for (auto& x : none) EXPECT_EQ(x, "NotFound");
}

// Only two samples are found and four are missing, so the pack is flagged corrupt. A warning label
// appears, and the tile stays labelled with the pack's folder name.
TEST_F(InputsTest, CorruptIconPackAsksFirst) {
    TempHome h;
    touch(h, "Broken/apps/scalable/org.gnome.Nautilus.svg");
    touch(h, "Broken/24x24/apps/gnome-settings.svg");
    int refreshed = 0;
    // Cleared first so the check after the tap shows that the tap applied nothing.
    ThemeDt::appliedIcon = "";
    auto* tile = Gtk::make_managed<GetIcons>(h.at("Broken"), [&] { ++refreshed; });
    show(tile);
    // Looks up samples asynchronously: waits up to 100 x 10 ms for the tile to report ready.
    for (int i = 0; i < 100 && !tile->ready(); ++i) pump(10);
    ASSERT_TRUE(tile->ready());
    pump(50);
    EXPECT_TRUE(tile->corrupt());
    int missing = 0;
    for (auto& s : tile->samples()) missing += s == "NotFound";
    EXPECT_EQ(missing, 4);
    auto* warn = dynamic_cast<Gtk::Label*>(findByName(tile, "iconTileCorrupt"));
    ASSERT_TRUE(warn);
    EXPECT_EQ(warn->get_text(), "Icon-pack may be corrupt.");
    EXPECT_EQ(accessibleLabelMismatch(*tile->tile(), "Broken"), "");
    // Tapping a corrupt pack opens a dialog instead of applying it, so the refresh callback is not
    // run and appliedIcon stays empty.
    tile->tap();
    pump(50);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(ThemeDt::appliedIcon, "");
    closeAllDialogs();
}

// With only two samples missing the pack is not corrupt, so the line for corrupt lies above two
// missing. A tap applies it straight away: the refresh runs once, appliedIcon becomes "Good" and
// no dialog opens.
TEST_F(InputsTest, PackWithTwoMissingAppliesOnOneTap) {
    TempHome h;
    for (auto rel : {"Good/apps/scalable/org.gnome.Files.svg", "Good/apps/scalable/gnome-settings.svg",
                     "Good/128x128/apps/org.gnome.Weather.svg", "Good/apps/scalable/org.gnome.gedit.svg"})
        touch(h, rel);
    int refreshed = 0;
    auto* tile = Gtk::make_managed<GetIcons>(h.at("Good"), [&] { ++refreshed; });
    show(tile);
    for (int i = 0; i < 100 && !tile->ready(); ++i) pump(10);
    // Waits for sample 0 to be drawn, then pumps past the animation length ThemeDt::d.
    ASSERT_TRUE(waitFor([tile] { return tile->drawn(0); }));
    pump(ThemeDt::d + 50);
    EXPECT_FALSE(tile->corrupt());
    EXPECT_TRUE(findByName(tile, "iconTileGrid"));
    // The tile has no border while its pack is not the applied one. A second tile made after the
    // tap gets the border.
    EXPECT_FALSE(tile->tile()->options().border);
    // The sample picture is drawn (red square).
    auto* sample = findByName(tile, "iconSample0");
    ASSERT_TRUE(sample);
    auto px = render(*sample);
    EXPECT_TRUE(near(px.at(px.width / 2, px.height / 2), 0xFFFF0000, 10)) << hex(px.at(px.width / 2, px.height / 2));
    tile->tap();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(ThemeDt::appliedIcon, "Good");
    EXPECT_FALSE(dialogOpen());
    GetIcons again(h.at("Good"), [] {});
    EXPECT_TRUE(again.tile()->options().border);
    pump(50);
}

// a.svg at 48 renders 48 x 48. The 10 x 100 SVG asked at 20 is capped at 20 * maxAspect tall, and
// a width of 100000 is capped at maxWidth. A missing file, plain text, a file larger than
// maxFileBytes and a FIFO with no writer (which a plain open for reading would wait on) all throw
// ImageError.
TEST_F(InputsTest, SvgRasterDrawsAtTheSizeAskedAndRefusesWhatItCannotRead) {
    TempHome h;
    touch(h, "a.svg");
    h.write("tall.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='100'/>");
    h.write("not.svg", "plain text");
    h.write("over.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>" +
                            std::string(SvgRaster::maxFileBytes, ' '));
    ASSERT_EQ(mkfifo(h.at("fifo.svg").c_str(), 0644), 0);
    Image a = SvgRaster::render(h.at("a.svg"), 48);
    EXPECT_EQ(a.width(), 48);
    EXPECT_EQ(a.height(), 48);
    // Straight red, opaque: no premultiplied or swapped channels.
    const guchar* p = gdk_pixbuf_read_pixels(a.pixbuf());
    // The bytes of the first pixel are R, G, B, A in that order, each unscaled.
    EXPECT_EQ(int(p[0]), 255);
    EXPECT_EQ(int(p[1]), 0);
    EXPECT_EQ(int(p[2]), 0);
    EXPECT_EQ(int(p[3]), 255);
    Image tall = SvgRaster::render(h.at("tall.svg"), 20);
    EXPECT_EQ(tall.height(), 20 * SvgRaster::maxAspect);
    EXPECT_EQ(SvgRaster::render(h.at("a.svg"), 100000).width(), SvgRaster::maxWidth);
    for (const char* bad : {"missing.svg", "not.svg", "over.svg", "fifo.svg"})
        EXPECT_THROW(SvgRaster::render(h.at(bad), 48), ImageError) << bad;
}

namespace {

// An SVG holding a flat 4000 x 4000 picture: small on disk, slow to draw.
std::string slowSvg() {
    // Fills a 4000 x 4000 RGB pixbuf with one colour (gdk_pixbuf_fill takes RGBA, so this is
    // opaque red). It saves it as PNG at compression 9, where a flat picture packs small, and
    // embeds it base64 in a data URI. The file stays under maxFileBytes but takes 16 million
    // pixels to draw.
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 4000);
    gdk_pixbuf_fill(pb, 0xFF0000FF);
    gchar* png = nullptr;
    gsize n = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb, &png, &n, "png", nullptr, "compression", "9", nullptr));
    g_object_unref(pb);
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(png), n);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='4000'>"
                      "<image width='4000' height='4000' href='data:image/png;base64," +
                      std::string(b64) + "'/></svg>";
    g_free(b64);
    g_free(png);
    return svg;
}

} // namespace

// Four slots get the slow SVG, one gets the red square and one gets an oversized file. oneMs times
// a single slow render on this thread as the baseline.
TEST_F(InputsTest, SlowAndHugeSvgSamplesNeverStallTheMainLoop) {
    TempHome h;
    const std::string slow = slowSvg();
    ASSERT_LT(slow.size(), SvgRaster::maxFileBytes);
    for (auto rel : {"Pack/apps/scalable/org.gnome.Files.svg", "Pack/apps/scalable/org.gnome.Weather.svg",
                     "Pack/apps/scalable/org.gnome.gedit.svg", "Pack/apps/scalable/org.gnome.Totem.svg"})
        h.write(rel, slow);
    touch(h, "Pack/apps/scalable/org.gnome.Music.svg");
    // Beyond the size budget: refused unread.
    h.write("Pack/apps/scalable/gnome-settings.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>" +
                                                         std::string(SvgRaster::maxFileBytes, ' ') + "</svg>");
    // What one slow sample costs where it is drawn.
    const gint64 t0 = g_get_monotonic_time();
    ASSERT_FALSE(SvgRaster::render(h.at("Pack/apps/scalable/org.gnome.Files.svg"), 60).empty());
    const gint64 oneMs = (g_get_monotonic_time() - t0) / 1000;

    // Stdout is captured so the refusal message for the oversized file can be checked.
    testing::internal::CaptureStdout();
    GetIcons* tile = nullptr;
    long long longest = 0;
    {
        // StallMeter records the longest main-loop gap while the tile is built. waitFor allows up
        // to 60 s for samples 0 and 5 to be drawn and sample 1 to be given up.
        StallMeter meter;
        tile = Gtk::make_managed<GetIcons>(h.at("Pack"), [] {});
        show(tile);
        EXPECT_TRUE(waitFor([&] { return tile->drawn(0) && tile->drawn(5) && tile->undrawable(1); }, 60000));
        pump(ThemeDt::d + 50);
        longest = meter.longestMs();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    // Four slow samples on the main loop would stall it four times as long.
    EXPECT_LT(longest, std::max<long long>(oneMs, 100)) << "one slow sample takes " << oneMs << " ms";
    std::cout << "one slow sample: " << oneMs << " ms; longest main-loop stall: " << longest << " ms" << std::endl;
    EXPECT_FALSE(tile->corrupt());
    EXPECT_NE(printed.find("Not drawing the icon sample: Not reading " + h.at("Pack/apps/scalable/gnome-settings.svg") +
                           ": larger than 1 MB"),
              std::string::npos)
        << printed;
    // The drawn sample shows its picture; the refused one the missing icon.
    auto* first = findByName(tile, "iconSample0");
    ASSERT_TRUE(first);
    auto px = render(*first);
    EXPECT_TRUE(near(px.at(px.width / 2, px.height / 2), 0xFFFF0000, 10)) << hex(px.at(px.width / 2, px.height / 2));
    auto* refused = findByName(tile, "iconSample1");
    ASSERT_TRUE(refused);
    std::vector<Gtk::Image*> icons;
    // Walks the refused sample's whole subtree depth first, gathering every Gtk::Image. Exactly
    // one must show the missing-icon name.
    std::function<void(Gtk::Widget*)> collect = [&](Gtk::Widget* w) {
        if (auto* i = dynamic_cast<Gtk::Image*>(w)) icons.push_back(i);
        for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) collect(c);
    };
    collect(refused);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->get_icon_name(), "image-missing-symbolic");
}

namespace {

// A box with a fixed size request, so the list's children have known sizes.
Gtk::Widget* sized(int w, int h) {
    auto* b = Gtk::make_managed<Gtk::Box>();
    b->set_size_request(w, h);
    return b;
}

} // namespace

// Children are 300 and 250 wide with a gap of 5. At 560 they lie in a row, and at 550 they fall
// into a column. The widget is 10 taller than listHeight: 60 to 70 in the row, and 40+5+60+5 = 110
// to 120 in the column. The second child's left stays at 300 in both layouts.
TEST_F(InputsTest, AdaptiveListRowOrColumn) {
    for (int boundsWidth : {560, 550}) {
        auto* bounds = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        bounds->set_size_request(boundsWidth, -1);
        auto* list =
            Gtk::make_managed<AdaptiveList>(std::vector<Gtk::Widget*>{sized(300, 40), sized(250, 60)}, bounds, 5);
        bounds->append(*list);
        show(bounds);
        // Waits for measuring, the layout animation (ThemeDt::d) and a margin before reading the
        // layout.
        pump(40 + ThemeDt::d + 100);
        EXPECT_TRUE(list->measured());
        if (boundsWidth == 560) {
            EXPECT_TRUE(list->isRow());
            EXPECT_DOUBLE_EQ(list->listHeight(), 60);
            EXPECT_EQ(list->get_height(), 70);
        } else {
            EXPECT_FALSE(list->isRow());
            EXPECT_DOUBLE_EQ(list->listHeight(), 40 + 5 + 60 + 5);
            EXPECT_EQ(list->get_height(), 120);
            EXPECT_DOUBLE_EQ(list->tops()[1], 45);
        }
        EXPECT_DOUBLE_EQ(list->lefts()[1], 300);
    }
}

// An empty list has listHeight 0, plus the same 10, giving 10. Redrawing it must go through
// without error.
TEST_F(InputsTest, EmptyAdaptiveListIsTenHigh) {
    auto* bounds = Gtk::make_managed<Gtk::Box>();
    auto* list = Gtk::make_managed<AdaptiveList>(std::vector<Gtk::Widget*>{}, bounds, 5);
    bounds->append(*list);
    show(bounds);
    pump(40);
    EXPECT_EQ(list->get_height(), 10);
    list->redraw();
    pump(30);
}

// The placeholder is a 120 x 40 shimmer that animates, so frames keep coming. setValue(true)
// switches to "content" over a 700 ms transition. Once the shimmer is unmapped the frame clock
// must stop.
TEST_F(InputsTest, FutureWidShimmersThenShowsContent) {
    auto* content = WidsManager::getText("loaded");
    auto* f = Gtk::make_managed<FutureWid>(content, false, 120.0, 40.0);
    show(f);
    EXPECT_EQ(std::string(f->stack()->get_visible_child_name()), "placeholder");
    EXPECT_EQ(f->stack()->get_transition_duration(), 700u);
    auto* shimmer = findByName(f, "shimmer");
    ASSERT_TRUE(shimmer);
    EXPECT_EQ(shimmer->get_width(), 120);
    EXPECT_EQ(shimmer->get_height(), 40);
    // The shimmer moves: the clock runs.
    EXPECT_GT(framesIn(*f, 300), 1);
    f->setValue(true);
    EXPECT_EQ(std::string(f->stack()->get_visible_child_name()), "content");
    ASSERT_TRUE(waitFor([&] { return content->get_mapped() && !shimmer->get_mapped(); }, 3000));
    // Once the content is there nothing moves, and the clock rests.
    EXPECT_TRUE(comesToRest(*f));
}
