// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor page in a window, on a copy of a real theme: the tiles
// and the panel in the very wide and the narrow layouts, a colour picked
// through the code box, the filter, Apply and Reset, read back from the files.
#include "theming/PageTest.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"
#include "platform/Task.hpp"
#include "support/RunUntilDone.hpp"
#include "support/StallMeter.hpp"
#include "support/TempHome.hpp"
#include "theming/editor/ChangeColors.hpp"
#include "theming/editor/ColourTileGrid.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Buttons.hpp"
#include "ui/ColourPicker.hpp"
#include "ui/GetTextBox.hpp"

#include <filesystem>
#include <iostream>
#include <optional>

using namespace torvia;
using namespace torvia::test;

namespace {

class EditorWindow : public PageTest {
protected:
    TempHome home;
    AppFrame* frame = nullptr;
    std::string css;

    void SetUp() override {
        PageTest::SetUp();
        SystemInfo::homeDir = home.path();
        std::filesystem::create_directories(home.at(".themes"));
        std::filesystem::copy("/usr/share/themes/Materia", home.at(".themes/Materia"),
                              std::filesystem::copy_options::recursive);
        css = home.at(".themes/Materia/gtk-3.0/gtk.css");
    }
    ChangeColors* open(int width, int height, bool updateApp = true, bool keep = true) {
        frame = Gtk::make_managed<AppFrame>();
        frame->setHome(std::make_unique<Gtk::Box>());
        showPage(frame, width, height);
        auto page = std::make_unique<ChangeColors>(css, updateApp, keep);
        auto* p = page.get();
        frame->push(std::move(page), AppFrame::Transition::None);
        waitFor([&] { return p->get_mapped() && p->tiles() && p->tiles()->get_width() > 0; });
        pump(50);
        return p;
    }
    static void tap(GetButtons* b) {
        b->pressDown();
        b->tapUp();
    }
};

TEST_F(EditorWindow, VeryWidePicksThroughTheCodeBoxAndApplies) {
    auto* page = open(1200, 800);
    ASSERT_NE(page->tiles(), nullptr);
    EXPECT_EQ(page->tiles()->size(), page->state.colours.size());
    EXPECT_EQ(page->tiles()->columns(), 8);
    auto* picker = findType<ColourPicker>(page);
    ASSERT_NE(picker, nullptr) << "the very wide layout shows the panel beside the tiles";
    pump(100);
    screenshot("editor-very-wide");
    // Drawn at once: the tiles have their place in the window.
    EXPECT_GT(page->tiles()->tile(0)->get_width(), 20);
    Pixels shown = render(*page->tiles());
    EXPECT_TRUE(near(shown.at(shown.width / 16, shown.width / 16), page->state.colours[0] | 0xFF000000u, 40))
        << hex(shown.at(shown.width / 16, shown.width / 16));

    const auto bg = std::find(page->state.colours.begin(), page->state.colours.end(), 0xFFF9F9F9u);
    ASSERT_NE(bg, page->state.colours.end());
    tap(page->tiles()->tile(int(bg - page->state.colours.begin())));
    EXPECT_TRUE(waitFor([&] { return page->state.selectedIndex == int(bg - page->state.colours.begin()); }));
    picker = nullptr;
    waitFor([&] { return (picker = findType<ColourPicker>(page)) && picker->codeBox().text() == "#F9F9F9"; });
    ASSERT_NE(picker, nullptr);
    picker->codeBox().tx()->set_text("#204a87");
    picker->codeBox().submit();
    ASSERT_TRUE(waitFor([&] { return FileIO::readTextSync(css + "-new").find("#204a87") != std::string::npos; }));
    EXPECT_TRUE(waitFor([&] { return ThemeDt::themeColors.at("bg") == 0xFF204A87u; }));
    screenshot("editor-after-pick");

    auto* apply = dynamic_cast<GetButtons*>(findByName(page, "applySystem"));
    ASSERT_NE(apply, nullptr);
    tap(apply);
    // The page closes (no dialog is open) and the file holds the edit.
    ASSERT_TRUE(waitFor([&] { return frame->depth() == 1; }));
    EXPECT_NE(FileIO::readTextSync(css).find("theme_bg_color #204a87;"), std::string::npos);
    EXPECT_FALSE(FileIO::exists(css + "-new"));
}

// The page that opened the editor redraws the window once the editor has
// closed (the Theme tab refreshes the whole window): by then the app's
// palette is the file's again, not the reset edits.
TEST_F(EditorWindow, ResetGivesTheAppTheFilesColoursBeforeTheEditorCloses) {
    frame = Gtk::make_managed<AppFrame>();
    frame->setHome(std::make_unique<Gtk::Box>());
    showPage(frame, 1200, 800);
    ThemeDt::themeColors = runUntilDone(ThemeDt::extractColors(css));
    const Color fileBg = ThemeDt::themeColors.at("bg");
    auto page = std::make_unique<ChangeColors>(css, true, true);
    auto* p = page.get();
    std::optional<Color> bgAtClose;
    auto opener = [](std::unique_ptr<Gtk::Widget> editor, std::optional<Color>* seen) -> Task<void> {
        co_await AppFrame::pushAndWait(std::move(editor), AppFrame::Transition::None);
        *seen = ThemeDt::themeColors.at("bg");
    };
    spawn(opener(std::move(page), &bgAtClose), "opener");
    ASSERT_TRUE(waitFor([&] { return p->get_mapped() && p->tiles() && p->tiles()->get_width() > 0; }));
    pump(50);
    const auto bg = std::find(p->state.colours.begin(), p->state.colours.end(), 0xFFF9F9F9u);
    ASSERT_NE(bg, p->state.colours.end());
    tap(p->tiles()->tile(int(bg - p->state.colours.begin())));
    ColourPicker* picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = findType<ColourPicker>(p)) && picker->codeBox().text() == "#F9F9F9"; }));
    picker->codeBox().tx()->set_text("#204a87");
    picker->codeBox().submit();
    ASSERT_TRUE(waitFor([&] { return ThemeDt::themeColors.at("bg") == 0xFF204A87u; }));
    auto* reset = dynamic_cast<GetButtons*>(findByName(p, "resetColours"));
    ASSERT_NE(reset, nullptr);
    tap(reset);
    ASSERT_TRUE(waitFor([&] { return bgAtClose.has_value(); }));
    EXPECT_EQ(frame->depth(), 1);
    EXPECT_EQ(*bgAtClose, fileBg) << "the window was redrawn in the edited colours";
    EXPECT_FALSE(FileIO::exists(css + "-new"));
}

TEST_F(EditorWindow, NarrowOpensTheDialogFilterAndReset) {
    auto* page = open(800, 700, true, true);
    EXPECT_EQ(findType<ColourPicker>(page), nullptr);
    EXPECT_EQ(page->tiles()->columns(), 10);
    tap(page->tiles()->tile(2));
    ASSERT_TRUE(waitFor([&] { return page->colourDialog() && page->colourDialog()->get_visible(); }));
    pump(100);
    auto* picker = findType<ColourPicker>(page->colourDialog());
    ASSERT_NE(picker, nullptr);
    picker->enterCode("#00ff00");
    ASSERT_TRUE(waitFor([&] { return (page->state.writtenColours[2] & 0xFFFFFF) == 0x00FF00u; }));
    EXPECT_NE(FileIO::readTextSync(css + "-new"), FileIO::readTextSync(css));
    // Reset closes the dialog only; the page reloads from the file.
    auto* dialog = page->colourDialog();
    auto* reset = dynamic_cast<GetButtons*>(findByName(dialog, "resetColours"));
    ASSERT_NE(reset, nullptr);
    tap(reset);
    ASSERT_TRUE(waitFor([&] { return !page->colourDialog(); }));
    EXPECT_TRUE(waitFor([&] { return FileIO::exists(css + "-new") && page->state.editedIndex.empty(); }));
    EXPECT_EQ(frame->top(), page);
    EXPECT_EQ(FileIO::readTextSync(css + "-new"), FileIO::readTextSync(css));

    // The filter on: every tile joins the group; a tap takes one out.
    page->state.toggleUseFilter();
    page->refreshPage();
    pump(30);
    EXPECT_EQ(page->state.editedIndex.size(), page->state.colours.size());
    tap(page->tiles()->tile(0));
    EXPECT_TRUE(waitFor([&] { return page->state.editedIndex.size() + 1 == page->state.colours.size(); }));
    EXPECT_EQ(page->colourDialog(), nullptr) << "no dialog while the filter is on";
    EXPECT_TRUE(page->tiles()->tile(1)->options().lighten);
    EXPECT_FALSE(page->tiles()->tile(0)->options().border);
    screenshot("editor-narrow-filter");
}

TEST_F(EditorWindow, ABigStylesheetIsReadWithoutHoldingUpTheWindow) {
    // Materia's stylesheet many times over: about 12 MB, under the 16 MB cap.
    const std::string one = FileIO::readTextSync(css);
    std::string big;
    while (big.size() < (12u << 20)) big += one;
    FileIO::writeTextSync(css, big);
    // What reading it costs where it is read.
    const gint64 t0 = g_get_monotonic_time();
    const auto direct = ChangeColorsState::readColours(css, home.at("direct-copy.css"));
    const long long readMs = (g_get_monotonic_time() - t0) / 1000;
    ASSERT_FALSE(direct.empty());
    long long longest = 0;
    ChangeColors* page = nullptr;
    {
        StallMeter meter;
        page = open(1200, 800);
        longest = meter.longestMs();
    }
    EXPECT_EQ(page->state.colours, direct);
    std::cout << "reading the stylesheet: " << readMs << " ms; longest main-loop stall: " << longest << " ms"
              << std::endl;
    // Read on the main loop, the stall would be the whole reading time.
    EXPECT_LT(longest, std::max<long long>(readMs / 2, 150));
}

} // namespace
