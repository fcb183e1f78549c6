// SPDX-License-Identifier: GPL-3.0-or-later
// The local installer's listing, filter, navigation and install, on a
// temporary home holding copies of real themes.
#include "stores/GitHubFixture.hpp"

#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"
#include "stores/installer/InstallerLogic.hpp"
#include "support/LinkTable.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace torvia;
using namespace torvia::test;
using L = InstallerLogic;

TEST(LocalInstaller, ListsFoldersWithTheirKinds) {
    TempHome home;
    GitHubFixture::numixTheme(home.at("Downloads/Numix"));
    GitHubFixture::papirusIcons(home.at("Downloads/Papirus"));
    home.write("Downloads/notes.txt", "a file is never a tile");
    FileIO::makeDirs(home.at("Downloads/plain"));
    FileIO::makeDirs(home.at(".themes/Installed/gtk-3.0"));
    ASSERT_EQ(symlink(home.at("Downloads/Numix").c_str(), home.at("Downloads/linked").c_str()), 0);

    auto l = L::listDirs(home.at("Downloads"), false);
    EXPECT_EQ(l.names, (std::vector<std::string>{"Numix", "Papirus", "linked", "plain"}));
    EXPECT_EQ(l.kinds, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(l.dirs.front(), home.at("Downloads/Numix"));
    EXPECT_EQ(L::listDirs(home.at("Downloads"), true).names, (std::vector<std::string>{"Numix", "Papirus", "linked"}));

    // The home's own theme folders are plain folders; a folder with no themes filters to nothing.
    auto top = L::listDirs(home.path(), false);
    for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top.kinds[i], 0) << top.names[i];
    EXPECT_EQ(L::listDirs(home.at("Documents"), true).size(), 0u);
    EXPECT_EQ(L::listDirs(home.at("missing"), false).size(), 0u);

    EXPECT_EQ(L::parentOf("/"), "/");
    EXPECT_EQ(L::parentOf("/usr"), "/");
    EXPECT_EQ(L::parentOf(home.at("Downloads")), home.path());
    EXPECT_EQ(L::places("/h"), (std::vector<std::string>{"/h", "/h/Documents", "/h/Downloads", "/"}));
}

TEST(LocalInstaller, InstallsThemesAndIconsIntoTheirFolders) {
    TempHome home;
    GitHubFixture::numixTheme(home.at("Downloads/Numix"));
    GitHubFixture::papirusIcons(home.at("Downloads/Papirus"));
    ASSERT_FALSE(home.exists(".icons"));
    runUntilDone(L::install(home.path(), home.at("Downloads/Papirus"), 2));
    EXPECT_TRUE(home.exists(".icons/Papirus/index.theme"));
    runUntilDone(L::install(home.path(), home.at("Downloads/Numix"), 1));
    EXPECT_TRUE(home.exists(".themes/Numix/gtk-3.0/gtk-dark.css"));
    // A second install merges: files of the user's copy stay.
    home.write(".themes/Numix/mine.txt", "kept");
    runUntilDone(L::install(home.path(), home.at("Downloads/Numix"), 1));
    EXPECT_EQ(home.read(".themes/Numix/mine.txt"), "kept");
    EXPECT_THROW(runUntilDone(L::install(home.path(), home.at("Downloads/missing"), 1)), std::exception);
    EXPECT_THROW(runUntilDone(L::install(home.path(), home.at("Downloads"), 0)), std::exception);
}

// Each theme of the link table installed into a home of its own: a theme
// folder that is a link installs as its content, the copy never holds a link
// that leads nowhere, and the original stays byte for byte what it was.
TEST(LocalInstaller, LinkTableInstallsContent) {
    TempHome home;
    const auto table = makeLinkTable(home);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        TempHome other;
        const auto before = treeDigest(c.folder);
        runUntilDone(L::install(other.path(), c.folder, 1));
        const std::string made = other.at(".themes/" + FileIO::baseName(c.folder));
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(made)));
        for (const auto& f : c.files)
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(made + "/" + f))) << f;
        for (const auto& l : c.leftOut)
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(made + "/" + l))) << l;
        EXPECT_EQ(badLinks(made), std::vector<std::string>{});
        EXPECT_EQ(treeDigest(c.folder), before);
    }
}
