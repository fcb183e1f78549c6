// SPDX-License-Identifier: GPL-3.0-or-later
// The repository page's install flow, the package picker and the local
// installer's state, against repositories cloned by real git from the
// loopback service and a recording stand-in for the terminal.
#include "stores/GitHubFixture.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "stores/installer/InstallerState.hpp"
#include "stores/repository/ThemeIcoInstState.hpp"
#include "stores/repository/ThemeicoInfoLogic.hpp"
#include "stores/repository/ThemeicoInfoState.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/HostileArchives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace torvia;
using namespace torvia::test;

namespace {

// The terminal stand-in records its arguments and runs the command after "--".
const char* kTerminal = "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/terminal.log\"\n"
                        "while [ \"$1\" != \"--\" ]; do shift; done; shift\n"
                        "exec \"$@\"\n";

// Fixture for a repository page, with View callbacks that record everything the page asks for or
// shows.
class RepositoryPage : public ::testing::Test {
protected:
    // Installs the recording script under the name gnome-terminal, so the page's terminal launch
    // runs it.
    void SetUp() override { terminal.add("gnome-terminal", kTerminal); }

    // forThemes picks whether found packages are treated as themes or icons, as pickedForThemes
    // later shows.
    std::unique_ptr<ThemeicoInfoState> page(const nlohmann::json& record, bool forThemes = true) {
        ThemeicoInfoState::View v;
        v.rebuild = [this] { ++rebuilds; };
        // Records each question and answers with the current value of agree, so tests choose
        // between confirming and cancelling.
        v.confirmScript = [this](std::string q) -> Task<bool> {
            questions.push_back(q);
            co_return agree;
        };
        // Messages are stored as "title: text", the form the expectations compare against.
        v.message = [this](std::string text, std::string title) { messages.push_back(title + ": " + text); };
        v.openPicker = [this](std::vector<std::string> p, bool themes) {
            picked = p;
            pickedForThemes = themes;
        };
        // The home path fills two context slots and tmp is the private area where clones go.
        return std::make_unique<ThemeicoInfoState>(record, forThemes,
                                                   StoreContext{gh.hosts(), home.path(), home.path(), tmp.path()}, v);
    }
    // Runs one press of the install button to completion.
    void install(ThemeicoInfoState& s) { runUntilDone(s.installPressed()); }
    std::string terminalLog() const { return terminal.read("terminal.log"); }

    GitHubFixture gh;
    TempHome home, tmp;
    StandIns terminal;
    int rebuilds = 0;
    // False by default, so a script question is cancelled unless a test sets it.
    bool agree = false;
    std::vector<std::string> questions, messages, picked;
    bool pickedForThemes = false;
};

} // namespace

TEST_F(RepositoryPage, ThemeRepositoryOpensThePickerAndClosingRemovesTheClone) {
    auto s = page(gh.addRepo("jnsh", "arc-theme", &GitHubFixture::arcTheme));
    // The clone address is built from the clone base plus owner/name.git.
    EXPECT_EQ(s->cloneAddress, gh.hosts().cloneBase + "jnsh/arc-theme.git");
    install(*s);
    // installing ends as false, not nullopt, after a finished install.
    EXPECT_EQ(s->installing, std::optional<bool>(false));
    ASSERT_EQ(picked, std::vector<std::string>{s->cloneFolder()});
    EXPECT_TRUE(pickedForThemes);
    EXPECT_TRUE(messages.empty());
    // clonedDir is static state shared by the page, copied here so it can be checked after the
    // page is gone.
    const std::string dir = ThemeicoInfoState::clonedDir;
    EXPECT_EQ(FileIO::parent(s->cloneFolder()), dir);
    EXPECT_TRUE(FileIO::isDir(dir + "/arc-theme/gtk-3.0"));
    // Destroying the page deletes the clone directory and clears the static path.
    s.reset();
    EXPECT_FALSE(FileIO::exists(dir));
    EXPECT_TRUE(ThemeicoInfoState::clonedDir.empty());
}

TEST_F(RepositoryPage, ArchivesAreUnpackedAndNothingInstallableSaysSo) {
    auto s = page(gh.addRepo("packs", "papirus-pack",
                             [](const std::string& t) {
                                 GitHubFixture::papirusIcons(t + "/src/Papirus");
                                 GitHubFixture::numixTheme(t + "/src/Numix");
                                 packFolder(t + "/src", t + "/Papirus.zip", {"Papirus"});
                                 packFolder(t + "/src", t + "/release/Numix.tar.xz", {"Numix"});
                                 FileIO::removeTree(t + "/src");
                             }),
                  false);
    install(*s);
    // Archives were unpacked beside the clone, and the picker receives the unpacked theme folders.
    const std::string c = s->cloneFolder() + ".unpacked";
    EXPECT_EQ(picked, (std::vector<std::string>{c + "/Papirus.zip/Papirus", c + "/release/Numix.tar.xz/Numix"}));
    EXPECT_FALSE(pickedForThemes);

    auto none = page(gh.addRepo("someone", "notes",
                                [](const std::string& t) { FileIO::writeTextSync(t + "/README.md", "just words"); }));
    picked.clear();
    install(*none);
    EXPECT_TRUE(picked.empty());
    // With nothing installable, the picker is not opened and a single error message is shown.
    EXPECT_EQ(messages, std::vector<std::string>{std::string("Error: ") + ThemeicoInfoLogic::nothingInstallable});
}

// A clone whose git link leads out of it, and archives that would write
// through a link: the link goes before anything is read, each archive
// unpacks into a folder of its own, and nothing outside the clone's private
// folder changes before a package is picked.
TEST_F(RepositoryPage, LinksOutOfTheCloneAndArchivesThroughThem) {
    TempHome outside;
    outside.write(".config/kept", "x");
    // The outside .config is the target the clone's link and the archive's "out" folder both aim
    // at.
    const std::string out = outside.at(".config");
    auto s = page(gh.addRepo("evil", "linked", [out](const std::string& t) {
        FileIO::makeDirs(t + "/src/out/autostart");
        FileIO::writeTextSync(t + "/src/out/autostart/evil.desktop", "[Desktop Entry]\nExec=touch pwned\n");
        GitHubFixture::numixTheme(t + "/src/Numix");
        packFolder(t + "/src", t + "/theme.tar", {"out", "Numix"});
        FileIO::removeTree(t + "/src");
        // An absolute link out of the clone, a relative link climbing out, and a link that stays
        // inside.
        ASSERT_EQ(symlink(out.c_str(), (t + "/out").c_str()), 0);
        ASSERT_EQ(symlink("Numix-missing/../../..", (t + "/climb").c_str()), 0);
        ASSERT_EQ(symlink("theme.tar", (t + "/inside").c_str()), 0);
    }));
    // The second archive writes through a link the first one brings, made
    // on another system (a plain file to the extractor, a link to unzip).
    auto two = page(gh.addRepo("evil", "chained", [out](const std::string& t) {
        makeArchive(t + "/a.zip",
                    nlohmann::json::parse(R"([{"name":"out","kind":"link","made_by":0,"target":")" + out + R"("}])"));
        makeArchive(t + "/b.tar", nlohmann::json::parse(R"([{"name":"out/autostart/evil.desktop","data":"x"}])"));
    }));
    const auto home0 = listing(home.path());
    const auto out0 = listing(outside.path());

    install(*s);
    const std::string clone = s->cloneFolder();
    // The outbound links are removed before anything is read.
    EXPECT_FALSE(FileIO::isLink(clone + "/out"));
    EXPECT_FALSE(FileIO::isLink(clone + "/climb"));
    // A link pointing inside the clone is kept.
    EXPECT_TRUE(FileIO::isLink(clone + "/inside")); // a link inside the clone stays
    // The tar's "out" folder unpacks as a real folder within the unpack area, so evil.desktop
    // lands there and not in .config.
    EXPECT_TRUE(FileIO::exists(clone + ".unpacked/theme.tar/out/autostart/evil.desktop"));
    EXPECT_EQ(picked, std::vector<std::string>{clone + ".unpacked/theme.tar/Numix"});
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(messages.empty());

    picked.clear();
    install(*two);
    // The zip's link entry arrives as a plain file, so the tar's write under "out" stays inside
    // its own folder.
    EXPECT_TRUE(FileIO::isPlainFile(two->cloneFolder() + ".unpacked/a.zip/out"));
    EXPECT_TRUE(FileIO::exists(two->cloneFolder() + ".unpacked/b.tar/out/autostart/evil.desktop"));
    EXPECT_EQ(messages, std::vector<std::string>{std::string("Error: ") + ThemeicoInfoLogic::nothingInstallable});
    EXPECT_TRUE(questions.empty());

    EXPECT_EQ(listing(home.path()), home0);
    // Neither home nor the outside folder changed across both installs.
    EXPECT_EQ(listing(outside.path()), out0);
}

TEST_F(RepositoryPage, RootScriptAsksFirstAndRunsInTheCloneUntilTheTerminalExits) {
    auto rec = gh.addRepo("maker", "scripted", [](const std::string& t) {
        // The script marks that it ran, then waits for a release file, which keeps the terminal
        // open until the test frees it.
        FileIO::writeTextSync(t + "/install.sh",
                              "#!/bin/sh\ntouch \"$PWD/ran\"\nwhile [ ! -e \"$PWD/release\" ]; do sleep 0.05; done\n");
        run({"chmod", "+x", t + "/install.sh"});
        GitHubFixture::numixTheme(t + "/Numix");
    });
    auto s = page(rec);
    // agree is still false, so the question is cancelled.
    install(*s); // Cancel
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("maker/scripted"), std::string::npos);
    // The question names the repository, the exact script path and a warning about whose rights
    // the script runs with.
    EXPECT_NE(questions[0].find(s->cloneFolder() + "/install.sh"), std::string::npos);
    EXPECT_NE(questions[0].find("runs as your user"), std::string::npos);
    // A cancelled question never launches the terminal.
    EXPECT_EQ(terminalLog(), "");
    EXPECT_TRUE(picked.empty() && messages.empty());

    agree = true;
    install(*s);
    EXPECT_EQ(messages, std::vector<std::string>{std::string("Info: ") + ThemeicoInfoLogic::officialTried});
    const std::string clone = s->cloneFolder();
    // The terminal runs in the background, so the test polls for the marker file.
    ASSERT_TRUE(waitFor([&] { return FileIO::exists(clone + "/ran"); }));
    // The log shows the terminal asked to wait, then the fixed bash script with the clone as $1.
    EXPECT_EQ(terminalLog(), "--wait\n--\nbash\n-c\ncd -- \"$1\" && exec ./install.sh\nbash\n" + clone + "\n");
    EXPECT_TRUE(picked.empty());

    // Closing the page while the script runs keeps the clone until the terminal exits.
    const std::string dir = FileIO::parent(clone);
    // Closing the page while the script still runs must leave the clone in place.
    s.reset();
    EXPECT_TRUE(FileIO::isDir(clone));
    FileIO::writeTextSync(clone + "/release", "");
    // Once the release file lets the script end, the clone's directory is removed.
    EXPECT_TRUE(waitFor([&] { return !FileIO::exists(dir); }));
}

TEST_F(RepositoryPage, NestedScriptRunsAndTheSearchStillRuns) {
    auto s = page(gh.addRepo("maker", "nested", [](const std::string& t) {
        FileIO::makeDirs(t + "/scripts");
        FileIO::writeTextSync(t + "/scripts/install.sh", "#!/bin/sh\ntouch \"$PWD/ran\"\n");
        run({"chmod", "+x", t + "/scripts/install.sh"});
        GitHubFixture::numixTheme(t + "/src/Numix");
        packFolder(t + "/src", t + "/Numix.zip", {"Numix"});
        FileIO::removeTree(t + "/src");
    }));
    // Agreeing lets the nested script run, after which the search still looks for packages.
    agree = true;
    install(*s);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("/scripts/install.sh"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return FileIO::exists(s->cloneFolder() + "/scripts/ran"); }));
    // The nested script path leaves the archive packed, so the search finds nothing and the last
    // message is an error.
    EXPECT_FALSE(FileIO::exists(s->cloneFolder() + "/Numix")); // its archive stays packed
    EXPECT_EQ(messages.back(), std::string("Error: ") + ThemeicoInfoLogic::nothingInstallable);
}

TEST_F(RepositoryPage, RefusedInputsEndInAnErrorOrNothing) {
    auto noUrl = gh.record("o", "n");
    noUrl.erase("clone_url");
    auto s = page(noUrl);
    // A record without clone_url shows "N/A" as its address.
    EXPECT_EQ(s->cloneAddress, "N/A");
    install(*s);
    // Installing from such a page does nothing and shows nothing.
    EXPECT_TRUE(messages.empty() && picked.empty());
    EXPECT_TRUE(ThemeicoInfoState::clonedDir.empty() || !FileIO::exists(ThemeicoInfoState::clonedDir));

    auto hostile = page(gh.addRepo("evil", "zipslip", [](const std::string& t) {
        // A zip member climbing two levels up.
        makeArchive(t + "/theme.zip", nlohmann::json::array({{{"name", "../../x"}, {"kind", "file"}, {"data", "x"}}}));
    }));
    install(*hostile);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error: ", 0), 0u);
    // The single error message names the offending member.
    EXPECT_NE(messages[0].find("../../x"), std::string::npos);
    EXPECT_TRUE(picked.empty());

    auto outside = gh.record("o", "n");
    // An address shaped as a git option pointing at a file under tmp.
    outside["clone_url"] = "--upload-pack=touch " + tmp.at("pwned");
    auto t = page(outside);
    install(*t);
    EXPECT_EQ(messages.size(), 2u);
    // The refusal adds a second message, and the option never ran.
    EXPECT_FALSE(FileIO::exists(tmp.at("pwned")));
}

TEST(PackagePicker, ChosenPackagesAreCopied) {
    TempHome home, src;
    GitHubFixture::numixTheme(src.at("a/Theme"));
    GitHubFixture::numixTheme(src.at("b/Theme"));
    src.write("b/Theme/from-b", "b");
    GitHubFixture::papirusIcons(src.at("Papirus"));
    // The repeated a/Theme collapses, leaving two entries in the selection.
    ThemeIcoInstState s({src.at("a/Theme"), src.at("b/Theme"), src.at("a/Theme")}, true, home.path());
    ASSERT_EQ(s.selection.size(), 2u);
    // label shows a package by its folder's base name.
    EXPECT_EQ(ThemeIcoInstState::label(s.selection[1].first), "Theme");
    runUntilDone(s.install());
    EXPECT_TRUE(home.exists(".themes/Theme/gtk-3.0/gtk.css"));
    // Both same-named packages are copied in order, so b's extra file lies over a's copy.
    EXPECT_TRUE(home.exists(".themes/Theme/from-b")); // the second over the first

    ThemeIcoInstState icons({src.at("Papirus"), src.at("a/Theme")}, false, home.path());
    // Toggling the second entry leaves only Papirus to install.
    icons.toggle(1);
    runUntilDone(icons.install());
    EXPECT_EQ(entries(home.at(".icons")), std::vector<std::string>{"Papirus"});
    icons.toggle(0);
    TempHome empty;
    ThemeIcoInstState none({src.at("Papirus")}, false, empty.path());
    // With its only package toggled off, install copies nothing into the empty home.
    none.toggle(0);
    runUntilDone(none.install());
    EXPECT_TRUE(entries(empty.at(".icons")).empty());
}

TEST(LocalInstallerState, NavigatesInstallsAndReloadsTheInventory) {
    TempHome home;
    // The global home directory is pointed at the test home for the inventory reload on close.
    SystemInfo::homeDir = home.path();
    GitHubFixture::numixTheme(home.at("Downloads/Numix"));
    FileIO::makeDirs(home.at("Documents/old"));
    int rebuilds = 0;
    InstallerState s(home.path(), [&] { ++rebuilds; });
    s.start();
    // start lists asynchronously; the first rebuild means the home listing is ready.
    ASSERT_TRUE(waitFor([&] { return rebuilds == 1; }));
    // Place 0 is the home itself, the first of the places list.
    EXPECT_TRUE(s.atPlace(0));
    EXPECT_NE(std::find(s.listing.names.begin(), s.listing.names.end(), "Downloads"), s.listing.names.end());

    // Two quick navigations end with the second target's listing only.
    s.place(1);
    // Documents then Downloads in quick succession; only Downloads' listing may remain, never
    // Documents' "old".
    s.place(2);
    ASSERT_TRUE(waitFor([&] { return s.listing.names == std::vector<std::string>{"Numix"}; }));
    // Choosing the current place does nothing.
    s.place(2); // already there: nothing
    s.toggleFilter();
    // The filter toggle lists again, bringing rebuilds to at least four.
    ASSERT_TRUE(waitFor([&] { return rebuilds >= 4; }));
    EXPECT_EQ(s.listing.kinds, std::vector<int>{1});
    // Installs the listed Numix folder; the call reports true.
    EXPECT_TRUE(runUntilDone(s.install(0)));
    s.goTo("/");
    // back at the root stays at the root.
    s.back();
    EXPECT_EQ(s.currentDir, "/");

    bool closed = false;
    // close runs the given callback and reloads the theme inventory, which now contains the
    // installed Numix.
    runUntilDone(InstallerState::close([&] { closed = true; }));
    EXPECT_TRUE(closed);
    auto& list = ThemeManager::GTKThemeList;
    EXPECT_NE(std::find(list.begin(), list.end(), home.at(".themes/Numix")), list.end());
}
