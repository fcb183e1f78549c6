// SPDX-License-Identifier: GPL-3.0-or-later
// Message dialogs and notifications.
#include "ControlTest.hpp"

#include "core/Notifications.hpp"
#include "core/SystemInfo.hpp"
#include "platform/Task.hpp"
#include "support/Dialogs.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/Buttons.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <vector>

using namespace torvia;
using namespace torvia::test;

// Presents a 1000 x 700 window with a plain label page, so dialogs have a mapped window to sit
// over.
class MessagesTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        window->set_default_size(1000, 700);
        window->set_child(*WidsManager::getText("page"));
        window->present();
        pump(50);
    }
    // Waits up to 100 x 5 ms for the dialog to map, then past ThemeDt::d plus 450 ms, so the entry
    // animation is over before any check.
    MessageDialog* open(const std::string& msg, const std::string& title, const MessageOptions& o = {}) {
        auto* d = WidsManager::showMessage(*window, msg, title, o);
        for (int i = 0; i < 100 && !d->get_mapped(); ++i) pump(5);
        pump(ThemeDt::d + 450);
        return d;
    }
};

// "Error" and "ERROR" both give the error icon, so case does not matter for that title. "ERROR!",
// with one more character, falls to the information icon like any title that does not match.
TEST_F(MessagesTest, IconFromTitle) {
    struct Case {
        const char* title;
        const char* icon;
    };
    for (auto c : {Case{"Error", "dialog-error-symbolic"}, Case{"ERROR", "dialog-error-symbolic"},
                   Case{"Warning", "dialog-warning-symbolic"}, Case{"ERROR!", "dialog-information-symbolic"},
                   Case{"Authenticator", "dialog-information-symbolic"}, Case{"Info", "dialog-information-symbolic"}})
        EXPECT_EQ(MessageDialog::iconFor(c.title), c.icon) << c.title;
}

// The panel is 640 at 1600 (0.4 of the width) but 480 for 600 to 1200, since 0.4 x 1000 = 400 is
// raised to 480. The message column is about 0.658 of the panel: 0.658 x 640 is about 421, and
// 0.658 x 480 is about 315.8.
TEST_F(MessagesTest, WidthsFollowTheWindow) {
    EXPECT_DOUBLE_EQ(MessageDialog::panelWidth(1600), 640);
    EXPECT_NEAR(MessageDialog::messageWidth(1600), 421, 0.5);
    for (double w : {600.0, 1000.0, 1200.0}) {
        EXPECT_DOUBLE_EQ(MessageDialog::panelWidth(w), 480);
        EXPECT_NEAR(MessageDialog::messageWidth(w), 315.8, 0.05);
    }
}

// The dialog is put inside a DialogLayer within the window, not in a window of its own. A title of
// "Warning" gives the warning icon at 70 px. With no cancel mark, the close button is the way out,
// and a press followed by a release closes the dialog.
TEST_F(MessagesTest, WarningHasIconCloseButtonAndNoCancelMark) {
    auto* d = open("m", "Warning");
    // In the window, over its content.
    EXPECT_EQ(d->get_root(), window);
    EXPECT_NE(dynamic_cast<DialogLayer*>(d->get_parent()), nullptr);
    EXPECT_EQ(d->get_title(), "Warning");
    // Assistive technologies see a dialog named by its title.
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(d->gobj())), GTK_ACCESSIBLE_ROLE_DIALOG);
    EXPECT_EQ(accessibleLabelMismatch(*d, "Warning"), "");
    auto* icon = dynamic_cast<Gtk::Image*>(findByName(d, "messageIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_icon_name(), "dialog-warning-symbolic");
    EXPECT_EQ(icon->get_pixel_size(), 70);
    EXPECT_FALSE(findByName(d, "messageCancel"));
    auto* panel = findByName(d, "messagePanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->get_width(), 480);
    EXPECT_EQ(panel->get_height(), 350);
    auto* close = dynamic_cast<GetButtons*>(findByName(d, "messageClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(accessibleLabelMismatch(*close, "Close"), "");
    auto* title = dynamic_cast<Gtk::Label*>(findByName(d, "messageTitle"));
    EXPECT_DOUBLE_EQ(WidsManager::textStyle({.size = 27}).size, 27);
    EXPECT_EQ(title->get_text(), "Warning");
    close->pressDown();
    close->tapUp();
    pump(50);
    EXPECT_FALSE(isOpen(d));
    pump(20); // deleted at the next idle
}

// isDismisible adds a cancel mark, labelled "Close" for assistive technologies, which closes the
// dialog like the close button.
TEST_F(MessagesTest, DismissibleHasCancelMark) {
    auto* d = open("m", "Info", {.isDismisible = true});
    auto* cancel = dynamic_cast<GetButtons*>(findByName(d, "messageCancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(accessibleLabelMismatch(*cancel, "Close"), "");
    cancel->pressDown();
    cancel->tapUp();
    pump(50);
    EXPECT_FALSE(isOpen(d));
    pump(20);
}

// A tap on the panel and a focus change to another window both leave the dialog open. A tap at (5,
// 5), beside the panel, closes it. pressEscape returns true when Escape was taken, and here it
// closes the second dialog.
TEST_F(MessagesTest, ATapBesideADismissibleDialogOrEscapeClosesItFocusLossDoesNot) {
    auto* d = open("m", "Info", {.isDismisible = true});
    auto* panel = findByName(d, "messagePanel");
    ASSERT_TRUE(panel);
    graphene_rect_t r;
    ASSERT_TRUE(gtk_widget_compute_bounds(panel->gobj(), d->gobj(), &r));
    // A tap on the panel leaves it open; the window losing the focus to
    // another one (Alt-Tab) too.
    tapDialogAt(*d, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    auto* other = new Gtk::Window();
    other->set_default_size(200, 100);
    other->present();
    EXPECT_TRUE(waitFor([&] { return other->is_active() && !window->is_active(); }));
    pump(100);
    other->destroy();
    delete other;
    pump(50);
    EXPECT_TRUE(isOpen(d));
    // A tap beside the panel closes it.
    tapDialogAt(*d, 5, 5);
    EXPECT_FALSE(isOpen(d));
    pump(20);
    // Escape closes the next one.
    auto* e = open("m", "Info", {.isDismisible = true});
    EXPECT_TRUE(pressEscape(*e));
    EXPECT_FALSE(isOpen(e));
    pump(20);
}

// Without isDismisible, a tap beside the panel and Escape are both ignored. While the dialog is
// open the page cannot take focus, and picks at (5, 5) land on the dialog. dismiss() gives focus
// back to the page.
TEST_F(MessagesTest, ADialogThatIsNotDismissibleStaysUntilItsButton) {
    auto* d = open("m", "Error");
    tapDialogAt(*d, 5, 5);
    EXPECT_FALSE(pressEscape(*d));
    EXPECT_TRUE(isOpen(d));
    // The page under it takes no input meanwhile.
    EXPECT_FALSE(window->get_child() == d);
    auto* layer = dynamic_cast<DialogLayer*>(d->get_parent());
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->content()->get_can_focus());
    EXPECT_EQ(window->pick(5, 5), static_cast<Gtk::Widget*>(d));
    d->dismiss();
    pump(20);
    EXPECT_TRUE(layer->content()->get_can_focus());
}

namespace {

// Red and blue stripes 6 pixels wide across the whole area.
class Stripes : public Gtk::Widget {
public:
    // The ObjectBase name gives this custom widget a GType of its own. Expanding lets it fill the
    // window behind the dialog.
    Stripes() : Glib::ObjectBase("TorviaTestStripes") { set_hexpand(true), set_vexpand(true); }

protected:
    // Draws 6 px columns, red at even column indexes and blue at odd ones.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        GdkRGBA red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
        for (int x = 0; x < get_width(); x += 6) {
            graphene_rect_t r = GRAPHENE_RECT_INIT(float(x), 0, 6, float(get_height()));
            gtk_snapshot_append_color(snap->gobj(), (x / 6) % 2 ? &blue : &red, &r);
        }
    }
};

} // namespace

// Sets ThemeDt::d to 0 to turn off animation, so the render shows the final state. Six samples
// from x+8 to x+18 in steps of 2 cross stripes only 6 px wide. Each must be both red-heavy and
// blue-heavy, and all must be within 12 of the first: unblurred they would alternate between red
// and blue.
TEST_F(MessagesTest, TheFrostedPanelBlursWhatLiesUnderIt) {
    window->set_child(*Gtk::make_managed<Stripes>());
    pump(50);
    ThemeDt::d = 0;
    auto* d = open("m", "Info");
    auto* panel = findByName(d, "messagePanel");
    ASSERT_TRUE(panel);
    graphene_rect_t r;
    ASSERT_TRUE(gtk_widget_compute_bounds(panel->gobj(), GTK_WIDGET(window->gobj()), &r));
    g_mkdir_with_parents("screenshots", 0755);
    auto px = test::render(*window, "screenshots/controls.dialog-over-stripes.png");
    // Beside the panel: the stripes as they are.
    int y = int(r.origin.y + r.size.height / 2);
    EXPECT_TRUE(near(px.at(int(r.origin.x) - 30, y), 0xFFFF0000) || near(px.at(int(r.origin.x) - 30, y), 0xFF0000FF));
    // Under it, inside its padding: red and blue mixed by the blur (in the
    // tint's lightness), the same across several stripes; a flat tint would
    // be grey.
    std::vector<std::uint32_t> under;
    for (int x = int(r.origin.x) + 8; x < int(r.origin.x) + 20; x += 2) under.push_back(px.at(x, y));
    for (auto c : under) {
        int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        EXPECT_GT(red, green + 20) << hex(c);
        EXPECT_GT(blue, green + 20) << hex(c);
        EXPECT_TRUE(near(c, under.front(), 12)) << hex(c) << " " << hex(under.front());
    }
    d->dismiss();
    pump(20);
}

// A menu's panel lies in a pop-up surface of its own: it blurs what the
// window shows under that surface.
TEST_F(MessagesTest, AMenuPanelBlursWhatTheWindowShowsUnderIt) {
    // The menu is pinned top-left over the stripes. Its frosted panel is waited for until it is
    // mapped and 800 wide, then rendered on its own and sampled at x = 2, 5 and 8 in its padding.
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_child(*Gtk::make_managed<Stripes>());
    auto* menu = Gtk::make_managed<GetPopMenuButton>(WidsManager::getText("menu body"), WidsManager::getText("open"));
    menu->set_halign(Gtk::Align::START);
    menu->set_valign(Gtk::Align::START);
    overlay->add_overlay(*menu);
    window->set_child(*overlay);
    ThemeDt::d = 0;
    pump(50);
    menu->menuButton()->grab_focus();
    menu->open();
    auto* frost = findType<AnimatedBlurryContainer>(menu->popover());
    ASSERT_TRUE(frost);
    ASSERT_TRUE(waitFor([&] { return frost->get_mapped() && frost->get_width() == 800; }));
    pump(50);
    g_mkdir_with_parents("screenshots", 0755);
    auto px = test::render(*frost, "screenshots/controls.menu-over-stripes.png");
    // Inside the panel's padding, left of its text: red and blue mixed.
    int y = px.height / 2;
    for (int x = 2; x < 9; x += 3) {
        auto c = px.at(x, y);
        int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        EXPECT_GT(red, green + 20) << hex(c);
        EXPECT_GT(blue, green + 20) << hex(c);
    }
    menu->close();
    pump(20);
}

// 80 sentences overflow a 300-high panel, so the scroll's upper bound exceeds its page. The OK
// child stays mapped, the column keeps the 315.8 width of a 480 panel, and icoSize sets the icon
// to 40.
TEST_F(MessagesTest, LongMessageScrollsInsideTheBody) {
    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "A long line of the message number " + std::to_string(i) + ". ";
    auto* child = Gtk::make_managed<GetButtons>(ButtonOptions{.text = "OK"});
    auto* d = open(longText, "Error", {.child = child, .height = 300, .icoSize = 40});
    auto* panel = findByName(d, "messagePanel");
    EXPECT_EQ(panel->get_height(), 300);
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(findByName(d, "messageScroll"));
    ASSERT_TRUE(scroll);
    auto adj = scroll->get_vadjustment();
    EXPECT_GT(adj->get_upper(), adj->get_page_size());
    EXPECT_TRUE(child->get_mapped());
    auto* text = findByName(d, "messageColumn");
    EXPECT_NEAR(text->get_width(), 315.8, 1.0);
    EXPECT_EQ(dynamic_cast<Gtk::Image*>(findByName(d, "messageIcon"))->get_pixel_size(), 40);
    d->dismiss();
    pump(30);
}

// With animations off, the dialog still opens and stays open for as long as its entry would have
// taken.
TEST_F(MessagesTest, EntryAnimationWithAnimationsOff) {
    ThemeDt::d = 0;
    auto* d = WidsManager::showMessage(*window, "m", "Info");
    pump(100);
    EXPECT_TRUE(isOpen(d));
    pump(450);
    d->dismiss();
    pump(30);
}

namespace {

// A folder with a notify-send stand-in first on PATH.
class FakeNotifySend {
public:
    // Writes a bash script named notify-send into a temporary bin folder, makes it executable and
    // puts that folder first on PATH. The destructor restores the old PATH.
    explicit FakeNotifySend(const std::string& body) {
        bin_ = home_.at("bin");
        home_.write("bin/notify-send", "#!/bin/bash\n" + body);
        chmod((bin_ + "/notify-send").c_str(), 0755);
        oldPath_ = g_getenv("PATH");
        g_setenv("PATH", (bin_ + ":" + oldPath_).c_str(), TRUE);
    }
    ~FakeNotifySend() { g_setenv("PATH", oldPath_.c_str(), TRUE); }
    std::string at(const std::string& rel) const { return home_.at(rel); }
    std::string read(const std::string& rel) const { return home_.read(rel); }
    const TempHome& home() const { return home_; }

private:
    TempHome home_;
    std::string bin_, oldPath_;
};

} // namespace

// When notify-send fails, a bar in the window shows the message. barMs of 300 makes the bar gone
// by pump(400), and the default of 4000 is put back at the end. A null context shows nothing and
// throws nothing.
TEST_F(MessagesTest, FailingNotifySendShowsTheBar) {
    FakeNotifySend fake("exit 1\n");
    WidsManager::barMs = 300;
    runUntilDone(WidsManager::notify(window, "Done", "Info"));
    pump(50);
    auto* bar = findByName(window->get_child(), "notifyBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->get_visible());
    auto* text = dynamic_cast<Gtk::Label*>(findByName(bar, "notifyBarText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->get_text(), "Done");
    auto st = WidsManager::textStyle({.color = "bg", .fontWeight = 700});
    EXPECT_EQ(st.weight, 700);
    pump(400);
    EXPECT_FALSE(findByName(window->get_child(), "notifyBar"));
    // Without a context nothing is shown and nothing escapes.
    runUntilDone(WidsManager::notify(nullptr, "Done"));
    pump(20);
    EXPECT_FALSE(findByName(window->get_child(), "notifyBar"));
    WidsManager::barMs = 4000;
}

// Two failed notifications give two visible bars. The first points at least one bar height lower
// than the second (first.y - second.y >= height), so they do not overlap.
TEST_F(MessagesTest, ASecondBarStacksAboveTheFirst) {
    FakeNotifySend fake("exit 1\n");
    runUntilDone(WidsManager::notify(window, "First", "Info"));
    runUntilDone(WidsManager::notify(window, "Second", "Info"));
    pump(50);
    // Both show, the second above the first: two in one place would draw
    // their texts over each other.
    std::vector<Gtk::Popover*> bars;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* p = dynamic_cast<Gtk::Popover*>(w); p && w->get_name() == "notifyBar" && w->get_visible())
            bars.push_back(p);
        for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) walk(c);
    };
    walk(window->get_child());
    ASSERT_EQ(bars.size(), 2u);
    Gdk::Rectangle first, second;
    ASSERT_TRUE(bars[0]->get_pointing_to(first));
    ASSERT_TRUE(bars[1]->get_pointing_to(second));
    int mn = 0, height = 0, a = 0, b = 0;
    bars[0]->measure(Gtk::Orientation::VERTICAL, -1, mn, height, a, b);
    EXPECT_GE(first.get_y() - second.get_y(), height);
}

// The test sinks the label's floating ref so it owns it, then drops that ref while the script
// sleeps. The notify call that is still running must not use the freed label; the test passes if
// nothing crashes within 400 ms.
TEST_F(MessagesTest, ContextGoneBeforeTheAnswer) {
    FakeNotifySend fake("sleep 0.2; exit 1\n");
    auto* label = WidsManager::getText("gone");
    g_object_ref_sink(label->gobj());
    spawn(WidsManager::notify(label, "Done"));
    g_object_unref(label->gobj()); // finalized while notify-send runs
    pump(400);
    SUCCEED();
}

// The script writes each argument it gets, followed by a "--" line. The message, full of quotes,
// $HOME and ";", must arrive as one argument exactly as given. The arguments come in order: app
// name, an icon under SystemInfo::homeDir, "--", the summary and then the body. Since notify-send
// succeeds, no bar appears.
TEST_F(MessagesTest, NotifySendReceivesSeparateArguments) {
    FakeNotifySend fake("for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$HOME/../args.txt\"\n");
    TempHome home;
    SystemInfo::homeDir = home.path();
    std::string msg = "it's \"$HOME\"; rm -rf x";
    runUntilDone(WidsManager::notify(window, msg, "Head line"));
    std::ifstream in(std::string(g_getenv("HOME")) + "/../args.txt");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::string expect = "--app-name=Torvia\n--\n--icon=" + home.path() + "/ruo/apps/Torvia/iconfile.png\n--\n" +
                         // the end of the options, so a summary starting with "-" stays text
                         "--\n--\nHead line\n--\n" + msg + "\n--\n";
    EXPECT_EQ(all, expect);
    EXPECT_FALSE(findByName(window->get_child(), "notifyBar"));
}
