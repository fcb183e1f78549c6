// Text box, icon tile, adaptive list and placeholder.
#include "ControlTest.hpp"

#include "support/Frames.hpp"
#include "support/TempHome.hpp"
#include "ui/AdaptiveList.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/Buttons.hpp"
#include "ui/GetIcons.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidsManager.hpp"

using namespace torvia;
using namespace torvia::test;

// Empty fixture, so each test below runs with ControlTest's setup around it.
class InputsTest : public ControlTest {};

// The sizes follow the height option: 50 gives text 12, hint about 13.51 and icon 20, while
// leaving the height out gives 16, about 21.62 and an icon size of -1.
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

// One typed character shows the buttons. The entry's activate signal and the submit click each
// pass the current text to onDone, and the clear click empties the box without calling it.
TEST_F(InputsTest, TypingShowsButtonsAndEnterSubmits) {
    std::vector<std::string> done;
    auto* box = Gtk::make_managed<GetTextBox>(
        TextBoxOptions{.onDone = [&](const std::string& t) { done.push_back(t); }, .width = 400.0, .hint = "Search", .kind = "src"});
    show(box);
    EXPECT_EQ(box->get_width(), 400);
    EXPECT_EQ(accessibleLabelMismatch(*box->entry(), "Search"), "");
    EXPECT_FALSE(box->buttonsShown());
    box->entry()->set_text("a");
    EXPECT_TRUE(box->buttonsShown());
    EXPECT_EQ(accessibleLabelMismatch(*box->submitButton(), "Search"), "");
    EXPECT_EQ(accessibleLabelMismatch(*box->clearButton(), "Clear"), "");
    // The signals are emitted directly on the GObjects, so no real key or pointer event is needed.
    g_signal_emit_by_name(box->entry()->gobj(), "activate");
    g_signal_emit_by_name(box->submitButton()->gobj(), "clicked");
    g_signal_emit_by_name(box->clearButton()->gobj(), "clicked");
    pump(20);
    // One delivery of "a" from activate and one from the click; the clear click adds none.
    EXPECT_EQ(done, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(box->buttonsShown());
    // The frosted container inside the box is found by type, and with these options its clip
    // radius is 100.
    auto* frost = findType<AnimatedBlurryContainer>(box);
    ASSERT_TRUE(frost);
    EXPECT_DOUBLE_EQ(frost->clipRadius(), 100);
}

// A caller's buffer is emptied when the box takes it and is the same object tx() returns. It keeps
// the typed text after the box dies at the end of the inner scope, and it can still be written.
TEST_F(InputsTest, PagesHolderIsClearedAndOutlivesTheBox) {
    auto holder = Gtk::EntryBuffer::create("old text");
    {
        GetTextBox box(TextBoxOptions{.controller = holder});
        EXPECT_EQ(holder->get_text(), "");
        EXPECT_EQ(box.tx(), holder);
        box.entry()->set_text("typed");
    }
    EXPECT_EQ(holder->get_text(), "typed");
    holder->set_text("still usable");
    // Initial text counts as typed text, so the buttons show at once.
    GetTextBox withInitial(TextBoxOptions{.initialText = "start"});
    EXPECT_EQ(withInitial.text(), "start");
    EXPECT_TRUE(withInitial.buttonsShown());
}

TEST_F(InputsTest, PasswordBoxHidesText) {
    GetTextBox box(TextBoxOptions{.obscure = true});
    EXPECT_FALSE(box.entry()->get_visibility());
    EXPECT_EQ(box.entry()->get_invisible_char(), gunichar(0x2022));
    EXPECT_FALSE(box.isSearch());
}

namespace {

// Writes a 16 by 16 SVG filled with one opaque red rectangle; the render check below expects that
// red at the sample's centre.
void touch(const TempHome& h, const std::string& rel) {
    h.write(rel, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                 "<rect width='16' height='16' fill='#ff0000'/></svg>");
}

// True when any visible toplevel window is named "messageDialog".
bool dialogOpen() {
    for (auto* w : Gtk::Window::list_toplevels())
        if (std::string(w->get_name()) == "messageDialog" && w->get_visible()) return true;
    return false;
}

// Dismisses every MessageDialog toplevel and runs the loop briefly, so a dialog from one test is
// gone before a later test calls dialogOpen.
void closeDialogs() {
    for (auto* w : Gtk::Window::list_toplevels())
        if (auto* d = dynamic_cast<MessageDialog*>(w)) d->dismiss();
    pump(30);
}

} // namespace

// Slots fill in order from both the apps/scalable and the NxN/apps layouts. The lowercase weather
// file fills slot 2, so the file under apps/24 is not used, and slot 3 finds nothing. A missing
// folder gives "NotFound" in every slot.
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

TEST_F(InputsTest, CorruptIconPackAsksFirst) {
    TempHome h;
    touch(h, "Broken/apps/scalable/org.gnome.Nautilus.svg");
    touch(h, "Broken/24x24/apps/gnome-settings.svg");
    int refreshed = 0;
    // appliedIcon is static state shared across tests; clearing it lets the final check prove that
    // the tap applied nothing.
    ThemeDt::appliedIcon = "";
    auto* tile = Gtk::make_managed<GetIcons>(h.at("Broken"), [&] { ++refreshed; });
    show(tile);
    // Waits up to 100 rounds of 10 ms for ready(); the assert stops the test if it never comes.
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
    // Tapping a corrupt tile opens a dialog instead of applying: the callback does not run and
    // appliedIcon stays empty.
    tile->tap();
    pump(50);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(ThemeDt::appliedIcon, "");
    closeDialogs();
}

TEST_F(InputsTest, PackWithTwoMissingAppliesOnOneTap) {
    TempHome h;
    for (auto rel : {"Good/apps/scalable/org.gnome.Files.svg", "Good/apps/scalable/gnome-settings.svg",
                     "Good/128x128/apps/org.gnome.Weather.svg", "Good/apps/scalable/org.gnome.gedit.svg"})
        touch(h, rel);
    int refreshed = 0;
    auto* tile = Gtk::make_managed<GetIcons>(h.at("Good"), [&] { ++refreshed; });
    show(tile);
    for (int i = 0; i < 100 && !tile->ready(); ++i) pump(10);
    // Waits the animation length ThemeDt::d plus 50, so a transition of that length has ended
    // before the checks.
    pump(ThemeDt::d + 50);
    EXPECT_FALSE(tile->corrupt());
    EXPECT_TRUE(findByName(tile, "iconTileGrid"));
    // There is no border before the pack is applied. The tile built after the tap for the same
    // pack has one, so the border marks the applied pack.
    EXPECT_FALSE(tile->tile()->options().border);
    // The sample picture is drawn (red square).
    auto* sample = findByName(tile, "iconSample0");
    ASSERT_TRUE(sample);
    auto px = render(*sample);
    EXPECT_TRUE(near(px.at(px.width / 2, px.height / 2), 0xFFFF0000, 10)) << hex(px.at(px.width / 2, px.height / 2));
    // One tap on a sound pack applies it at once: the callback has run and appliedIcon is set
    // before any pumping, and no dialog opens.
    tile->tap();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(ThemeDt::appliedIcon, "Good");
    EXPECT_FALSE(dialogOpen());
    GetIcons again(h.at("Good"), [] {});
    EXPECT_TRUE(again.tile()->options().border);
    pump(50);
}

// A missing file gives an empty texture.
TEST_F(InputsTest, SvgTextureRendersAtSize) {
    TempHome h;
    touch(h, "a.svg");
    auto tex = svgTexture(h.at("a.svg"), 48);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->get_width(), 48);
    EXPECT_FALSE(svgTexture(h.at("missing.svg"), 48));
}

namespace {

// A box with a fixed size request, used as a list child of known size.
Gtk::Widget* sized(int w, int h) {
    auto* b = Gtk::make_managed<Gtk::Box>();
    b->set_size_request(w, h);
    return b;
}

} // namespace

// The children are 300 and 250 wide, 550 together, with spacing 5. In 560-wide bounds they form a
// row as high as the taller child, 60. In 550-wide bounds they form a column of 40 + 5 + 60 + 5 =
// 110, with the second child at top 45. The widget is always 10 higher than listHeight, and
// lefts()[1] stays 300 even as a column.
TEST_F(InputsTest, AdaptiveListRowOrColumn) {
    for (int boundsWidth : {560, 550}) {
        auto* bounds = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        bounds->set_size_request(boundsWidth, -1);
        auto* list = Gtk::make_managed<AdaptiveList>(std::vector<Gtk::Widget*>{sized(300, 40), sized(250, 60)}, bounds, 5);
        bounds->append(*list);
        show(bounds);
        // Allows time for measuring, plus one animation of ThemeDt::d, plus a margin.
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

// With no children, only the extra 10 remains; redraw on the empty list is also run.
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

TEST_F(InputsTest, FutureWidShimmersThenShowsContent) {
    auto* content = WidsManager::getText("loaded");
    auto* f = Gtk::make_managed<FutureWid>(content, false, 120.0, 40.0);
    show(f);
    EXPECT_EQ(std::string(f->stack()->get_visible_child_name()), "placeholder");
    // The shimmer is sized 120 by 40 from the constructor arguments and is shown first; the stack
    // switches with a 700 ms transition.
    EXPECT_EQ(f->stack()->get_transition_duration(), 700u);
    auto* shimmer = findByName(f, "shimmer");
    ASSERT_TRUE(shimmer);
    EXPECT_EQ(shimmer->get_width(), 120);
    EXPECT_EQ(shimmer->get_height(), 40);
    // The shimmer moves: the clock runs.
    EXPECT_GT(framesIn(*f, 300), 1);
    // The visible child changes at once, and the wait allows up to 3000 ms for the transition to
    // map the content and unmap the shimmer.
    f->setValue(true);
    EXPECT_EQ(std::string(f->stack()->get_visible_child_name()), "content");
    ASSERT_TRUE(waitFor([&] { return content->get_mapped() && !shimmer->get_mapped(); }, 3000));
    // Once the content is there nothing moves, and the clock rests.
    EXPECT_TRUE(comesToRest(*f));
}
