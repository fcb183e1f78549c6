// SPDX-License-Identifier: GPL-3.0-or-later
// The CSS section model on small samples: how a file is divided into named
// sections, and that a replacement changes its own section only.
#include "theming/maker/AdvancedThemeMakerState.hpp"
#include "theming/maker/CSS.hpp"

#include "platform/FileIO.hpp"

#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace torvia;
using torvia::test::TempHome;

namespace {

// Builds a CSS object from text, without disk. The theme name comes from the folder two levels
// above gtk.css, here "Foo".
CSS loaded(const std::string& text) {
    CSS css("/nowhere/Foo/gtk-3.0/gtk.css");
    css.cssContents = text;
    css.getNamedParts();
    return css;
}

// One sample: a label used as the test name, the input text, and the expected section names and
// bodies in order.
struct Division {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::string> bodies;
};

class Divide : public ::testing::TestWithParam<Division> {};

TEST_P(Divide, NamesAndBodies) {
    const Division& d = GetParam();
    CSS css = loaded(d.text);
    EXPECT_EQ(css.namedParts, d.names);
    ASSERT_EQ(css.namedParts.size(), d.bodies.size());
    // fetchNamedPortion(i) returns the body of the i-th named section.
    for (size_t i = 0; i < d.bodies.size(); ++i) EXPECT_EQ(css.fetchNamedPortion(int(i)), d.bodies[i]) << i;
}

// The samples trace these rules. A comment at offset 0 names nothing, so the other inputs begin
// with a space. A comment of five or more words ends the body before it without naming a section.
// "one  two  three" splits into five parts and so names nothing. An unclosed comment stops the
// scan, so "B" is lost. A boxed comment keeps its inner star lines as the name. An empty comment
// names "", and comments side by side give empty bodies.
INSTANTIATE_TEST_SUITE_P(
    Samples, Divide,
    ::testing::Values(Division{"comment at offset 0 names nothing",
                               "/* Top */\na {}\n/* Buttons */\nbutton { color: red; }\n",
                               {"Buttons"},
                               {"button { color: red; }\n"}},
                      Division{"five words end a body but name nothing",
                               " /* Buttons */\nbutton {}\n/* this is not a name */\nstray {}\n/* Entries */\nentry {}",
                               {"Buttons", "Entries"},
                               {"button {}", "entry {}"}},
                      Division{"double spaces make extra parts",
                               " /* one  two  three */\nx {}\n/* one two three */\ny {}",
                               {"one two three"},
                               {"y {}"}},
                      Division{
                          "an unclosed comment ends the scan", " /* A */\na {}\n/* B\nb {}\n c {}", {"A"}, {"a {}"}},
                      Division{"boxed comment keeps its star lines, body after the closing line",
                               " /*****\n * Base States *\n *****/\nlabel { color: #fff; }\n",
                               {"****\n * Base States *\n ****"},
                               {"label { color: #fff; }\n"}},
                      Division{"a body holding '*' is kept whole",
                               " /* Reset */\n* { margin: 0; }\n/* Next */\nn {}",
                               {"Reset", "Next"},
                               {"* { margin: 0; }", "n {}"}},
                      Division{"empty comment and empty bodies",
                               " /**/\n/* A */\n\n/* B */ /* C */\nc {}",
                               {"", "A", "B", "C"},
                               {"", "", "", "c {}"}}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes '_'. The unsigned char cast keeps isalnum defined for bytes above 127.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(CssSections, CleanNamesAndLookupIgnoringCase) {
    CSS css = loaded(" /*****\n * Base States *\n *****/\nx {}\n/* Buttons */\nb {}\n");
    // cleanName turns the boxed name into "Base States". It also drops slashes, backslashes and
    // outer spaces, so " /a\\b/ " gives "ab".
    EXPECT_EQ(CSS::cleanName(css.namedParts[0]), "Base States");
    EXPECT_EQ(CSS::cleanName(" /a\\b/ "), "ab");
    // Lookup ignores case, and an absent name gives -1.
    EXPECT_EQ(css.getNamedIndex("buttons"), 1);
    EXPECT_EQ(css.getNamedIndex("BUTTONS"), 1);
    EXPECT_EQ(css.getNamedIndex("Entries"), -1);
    EXPECT_EQ(css.themeName, "Foo");
}

// A replacement copies the source body verbatim into its own section only,
// even when the same text stands elsewhere, when the section name also
// occurs in a selector, and when the bodies hold "*".
TEST(CssSections, ReplacementChangesItsOwnSectionOnly) {
    // The target's sections are 0 Buttons, 1 Entries and 2 Reset. The leading ".Buttons-like {}"
    // comes before any name and is no section. The source's sections are buttons, Reset and x.
    CSS target = loaded(".Buttons-like {}\n/* Buttons */\nsame {}\n/* Entries */\nsame {}\n/* Reset */\n* {}\n");
    CSS source = loaded(" /* buttons */\nbutton { color: #111; }\n/* Reset */\n* { margin: 0; } /* x */\n");
    // With no source index, the source section is found by name ignoring case: "Buttons" takes
    // "buttons". Only the first "same {}" changes.
    target.replaceNamedPortion(0, source);
    EXPECT_EQ(target.cssContents,
              ".Buttons-like {}\n/* Buttons */\nbutton { color: #111; }\n/* Entries */\nsame {}\n/* Reset */\n* {}\n");
    target.replaceNamedPortion(2, source);
    EXPECT_EQ(target.cssContents, ".Buttons-like {}\n/* Buttons */\nbutton { color: #111; }\n/* Entries */\nsame {}\n"
                                  "/* Reset */\n* { margin: 0; } ");
    // The later sections moved with the text before them.
    EXPECT_EQ(target.fetchNamedPortion(1), "same {}");
    // The third argument picks source section 0 directly, even though its name differs from
    // "Entries".
    target.replaceNamedPortion(1, source, 0);
    EXPECT_EQ(target.fetchNamedPortion(1), "button { color: #111; }");
    EXPECT_EQ(target.fetchNamedPortion(2), "* { margin: 0; } ");
    // Each replaced target index is recorded in call order.
    EXPECT_EQ(target.editedIndices, (std::vector<int>{0, 2, 1}));
    // Matching by name fails here because the source's only section is "Other", and the call
    // throws out_of_range.
    EXPECT_THROW(target.replaceNamedPortion(1, loaded(" /* Other */\no {}")), std::out_of_range);
}

TEST(CssSections, ReplacementIntoAnEmptyBodyGivesItALine) {
    CSS source = loaded(" /* A */\nnew {}\n/* B */\nb {}");
    CSS onLine = loaded(" /* A */ /* B */\nb {}");
    onLine.replaceNamedPortion(0, source);
    // Section A's body was the single space between the two comments. The new body gets its own
    // line: the space is kept, then "\nnew {}\n".
    EXPECT_EQ(onLine.cssContents, " /* A */ \nnew {}\n/* B */\nb {}");
    CSS atEnd = loaded(" /* B */\nb {}\n/* A */");
    atEnd.replaceNamedPortion(1, source);
    // An empty body at the end of the text gains a leading newline before the new body.
    EXPECT_EQ(atEnd.cssContents, " /* B */\nb {}\n/* A */\nnew {}");
    EXPECT_EQ(atEnd.fetchNamedPortion(0), "b {}");
}

TEST(CssSections, SaveWritesReadsBackAndClearsMarks) {
    TempHome home;
    home.write(".themes/New/gtk-3.0/gtk.css", " /* Buttons */\nold {}\n/* Entries */\ne {}\n");
    home.write(".themes/Src/gtk-3.0/gtk.css", " /* Buttons */\nnew {}\n/* Extra */\nx {}\n");
    CSS target(home.at(".themes/New/gtk-3.0/gtk.css"));
    CSS source(home.at(".themes/Src/gtk-3.0/gtk.css"));
    // Loading and saving are asynchronous, and each is run to completion.
    runUntilDone(target.fetchCSS());
    runUntilDone(source.fetchCSS());
    EXPECT_EQ(target.themeName, "New");
    target.replaceNamedPortion(0, source);
    runUntilDone(target.saveCSS());
    // Only the Buttons body changes on disk. After saving, the marks are cleared and both section
    // names remain.
    EXPECT_EQ(home.read(".themes/New/gtk-3.0/gtk.css"), " /* Buttons */\nnew {}\n/* Entries */\ne {}\n");
    EXPECT_TRUE(target.editedIndices.empty());
    EXPECT_EQ(target.namedParts, (std::vector<std::string>{"Buttons", "Entries"}));

    // A write that fails leaves the text and the marks in memory.
    target.replaceNamedPortion(1, source, 1);
    const std::string pending = target.cssContents;
    // (the folder turned into a file: no user, root included, can write there)
    std::filesystem::remove_all(home.at(".themes/New/gtk-3.0"));
    home.write(".themes/New/gtk-3.0", "");
    // The failed save throws but keeps the pending text and the mark for index 1.
    EXPECT_ANY_THROW(runUntilDone(target.saveCSS()));
    EXPECT_EQ(target.cssContents, pending);
    EXPECT_EQ(target.editedIndices, (std::vector<int>{1}));

    CSS missing(home.at(".themes/None/gtk-4.0/gtk.css"));
    // A missing file throws on load and leaves both the text and the section list empty.
    EXPECT_ANY_THROW(runUntilDone(missing.fetchCSS()));
    EXPECT_TRUE(missing.cssContents.empty());
    EXPECT_TRUE(missing.namedParts.empty());
}

} // namespace

namespace {

using Part = AdvancedThemeMakerState::Part;

// The maker on real themes: a copy of Arc as the new theme (its Shell
// stylesheet has named sections) with Arc-Dark as the source, then the GTK
// parts of a copy of Materia with Materia-dark; each part keeps to its pair.
TEST(ThemeMaker, ReplacesSavesAndKeepsPartsApart) {
    TempHome home;
    namespace fs = std::filesystem;
    fs::create_directories(home.at(".themes"));
    fs::copy("/usr/share/themes/Arc", home.at(".themes/Arc-MOD"), fs::copy_options::recursive);
    // The first argument is the source theme and the second the theme being modded, as the
    // themeName checks show.
    AdvancedThemeMakerState s("/usr/share/themes/Arc-Dark", home.at(".themes/Arc-MOD"));
    runUntilDone(s.fetchGTKs());
    EXPECT_FALSE(s.loading);
    EXPECT_FALSE(s.pair(Part::Shell).moddedFailure);
    EXPECT_EQ(s.pair(Part::Shell).modded.themeName, "Arc-MOD");
    EXPECT_EQ(s.pair(Part::Shell).source.themeName, "Arc-Dark");

    auto& shell = s.pair(Part::Shell);
    // sharedSections gives indices in the modded file whose names also occur in the source.
    // Calendar must be one of them.
    const auto shared = AdvancedThemeMakerState::sharedSections(shell.modded, shell.source);
    const int calendar = shell.modded.getNamedIndex("Calendar");
    ASSERT_GE(calendar, 0);
    ASSERT_NE(std::find(shared.begin(), shared.end(), calendar), shared.end());
    const std::string darkBody = shell.source.fetchNamedPortion(shell.source.getNamedIndex("Calendar"));
    const std::string lightBody = shell.modded.fetchNamedPortion(calendar);
    // The two bodies differ, so the replacement can be seen in the file.
    ASSERT_NE(darkBody, lightBody);
    const std::string gtk3Before = FileIO::readTextSync(home.at(".themes/Arc-MOD/gtk-3.0/gtk.css"));

    s.replace(Part::Shell, calendar);
    EXPECT_TRUE(AdvancedThemeMakerState::edited(shell.modded, calendar));
    const std::string once = shell.modded.cssContents;
    s.replace(Part::Shell, calendar, 0); // already replaced: nothing
    EXPECT_EQ(shell.modded.cssContents, once);
    const std::string onDisk = FileIO::readTextSync(home.at(".themes/Arc-MOD/gnome-shell/gnome-shell.css"));
    EXPECT_EQ(onDisk.find(darkBody), std::string::npos); // nothing written before the save

    EXPECT_TRUE(runUntilDone(s.save()).empty());
    const std::string saved = FileIO::readTextSync(home.at(".themes/Arc-MOD/gnome-shell/gnome-shell.css"));
    EXPECT_NE(saved.find(darkBody), std::string::npos);
    // The size changes by exactly the difference in body lengths, so nothing outside the Calendar
    // body changed.
    EXPECT_EQ(saved.size(), onDisk.size() - lightBody.size() + darkBody.size());
    EXPECT_TRUE(shell.modded.editedIndices.empty());
    // The GTK 3 file is untouched because only the Shell part was edited.
    EXPECT_EQ(FileIO::readTextSync(home.at(".themes/Arc-MOD/gtk-3.0/gtk.css")), gtk3Before);

    // Another source for GTK 4.0 changes that block only.
    runUntilDone(s.chooseSource(Part::GTK4, "/usr/share/themes/Materia"));
    EXPECT_EQ(s.pair(Part::GTK4).source.themeName, "Materia");
    EXPECT_EQ(s.pair(Part::GTK3).source.themeName, "Arc-Dark");
    EXPECT_EQ(s.pair(Part::Shell).source.themeName, "Arc-Dark");
    EXPECT_FALSE(AdvancedThemeMakerState::extraSections(s.pair(Part::GTK4).modded, s.pair(Part::GTK4).source).empty());
    // A source choice that fails sets sourceFailure and leaves that pair's source with no
    // sections.
    runUntilDone(s.chooseSource(Part::GTK4, home.at("no-such-theme")));
    EXPECT_TRUE(s.pair(Part::GTK4).sourceFailure.has_value());
    EXPECT_TRUE(s.pair(Part::GTK4).source.namedParts.empty());
}

TEST(ThemeMaker, MissingFilesEndTheLoadingAndSaveFailuresAreReported) {
    TempHome home;
    namespace fs = std::filesystem;
    fs::create_directories(home.at(".themes"));
    fs::copy("/usr/share/themes/Materia", home.at(".themes/M"), fs::copy_options::recursive);
    fs::remove_all(home.at(".themes/M/gtk-4.0"));
    AdvancedThemeMakerState s("/usr/share/themes/Numix", home.at(".themes/M"));
    runUntilDone(s.fetchGTKs());
    // A missing part does not keep loading from ending. It is recorded as that part's failure
    // instead.
    EXPECT_FALSE(s.loading);
    EXPECT_TRUE(s.pair(Part::GTK4).moddedFailure.has_value());
    EXPECT_TRUE(s.pair(Part::Shell).sourceFailure.has_value()); // Numix has no Shell part
    EXPECT_FALSE(s.pair(Part::GTK3).moddedFailure.has_value());

    // Materia-dark as the GTK 3 source: shared names, one replaced; the
    // folder turned into a file makes the save fail, which is reported.
    runUntilDone(s.chooseSource(Part::GTK3, "/usr/share/themes/Materia-dark"));
    const auto shared = AdvancedThemeMakerState::sharedSections(s.pair(Part::GTK3).modded, s.pair(Part::GTK3).source);
    ASSERT_FALSE(shared.empty());
    s.replace(Part::GTK3, shared.front());
    fs::remove_all(home.at(".themes/M/gtk-3.0"));
    home.write(".themes/M/gtk-3.0", "");
    // save returns one message per failed part, prefixed with the part's label, and the failed
    // part keeps its one mark.
    const auto failures = runUntilDone(s.save());
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 tests for the prefix only.
    EXPECT_EQ(failures[0].rfind("GTK 3.0: ", 0), 0u);
    EXPECT_EQ(s.pair(Part::GTK3).modded.editedIndices.size(), 1u);
}

} // namespace
