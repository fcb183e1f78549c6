// SPDX-License-Identifier: GPL-3.0-or-later
// A look backed up from one home and replaced onto another inside a real
// headless GNOME Shell (tests/harness/in-shell-session.sh --user-themes):
// real gsettings, dconf and gnome-extensions; and a backup folder on a full
// file system (the session has its own mount namespace).
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/Text.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "maintenance/config/ConfigDrivers.hpp"
#include "maintenance/config/ConfigFixture.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace torvia;
using namespace torvia::test;
using nlohmann::ordered_json;

namespace {

const std::string kUserTheme = "user-theme@gnome-shell-extensions.gcampax.github.com";
const std::string kIndicator = "workspace-indicator@gnome-shell-extensions.gcampax.github.com";

// The enabled extensions, sorted, once the Shell answers: just after
// extensions were enabled or installed it can be too busy to answer at once
// ("gnome-extensions list" then fails).
std::vector<std::string> enabledExtensions(const std::vector<std::string>& expected = {}) {
    std::vector<std::string> out;
    bool answered = false;
    test::waitFor([&] {
        Run r = run({"gnome-extensions", "list", "--enabled"});
        if (r.status != 0) return false;
        answered = true;
        out.clear();
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        std::sort(out.begin(), out.end());
        return expected.empty() || out == expected;
    });
    EXPECT_TRUE(answered) << "gnome-extensions list --enabled never answered";
    return out;
}

// Waits (bounded) until a command prints the expected text.
std::string waitFor(const std::vector<std::string>& argv, const std::string& expected) {
    std::string got;
    test::waitFor([&] { return (got = output(argv)) == expected; });
    return got;
}

// The foreground backup of the Config tab into a folder.
std::vector<std::string> backUp(const std::string& home, const std::string& folder, ordered_json settings = {}) {
    Shown shown;
    // The settings as the program loaded them, with the page's changes.
    AppData::DataFile = ordered_json::parse(FileIO::readTextSync(ConfigArchive::workDir(home) + "/data.json"));
    if (settings.is_object()) AppData::DataFile.update(settings);
    AppData::DataFile["backUPLoc"] = folder;
    ConfigPageState page([] {}, std::nullopt, home, pageHooks(shown));
    page.start();
    runUntilDone(page.checkifActive());
    runUntilDone(page.runBackupPressed());
    page.end();
    runUntilDone(AppData::settled());
    return shown.messages;
}

} // namespace

TEST(ConfigShell, ReplaceCarriesTheLookToAnotherHome) {
    EXPECT_EQ(run({"gnome-extensions", "enable", kIndicator}).status, 0);
    test::waitFor([] {
        return run({"gnome-extensions", "info", kIndicator}).out.find("State: ENABLED") != std::string::npos;
    });
    const auto enabledA = enabledExtensions();
    ASSERT_NE(std::find(enabledA.begin(), enabledA.end(), kIndicator), enabledA.end());

    TempHome a, b;
    SystemInfo::homeDir = a.path();
    Look look = makeLook(a, "Papirus-Light");
    // An icon theme installed where the Icons tab also finds them.
    FileIO::makeDirs(a.at(".local/share/icons"));
    EXPECT_EQ(run({"cp", "-a", "/usr/share/icons/locolor", a.at(".local/share/icons/")}).status, 0);
    setDesktop(look.light, look.dark, "Arc-Dark", "Papirus-Light", "Arc-Dark");
    EXPECT_TRUE(backUp(a.path(), a.at("Backups"), {{"instEnabledExts", true}}).empty());
    const std::string archive = a.at("Backups/config.zip");
    ASSERT_TRUE(FileIO::exists(archive));

    // Another desktop, another home.
    setDesktop("/usr/share/backgrounds/gnome/blobs-d.svg", "/usr/share/backgrounds/gnome/blobs-d.svg", "Adwaita",
               "Adwaita", "");
    SystemInfo::homeDir = b.path();
    b.write(".RuoData/Torvia/data.json", "{}");
    AppData::DataFile = ordered_json::object();
    Shown shown;
    auto page = readyApply(archive, b.path(), shown);
    ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
    std::vector<std::string> exts = page->extList;
    std::sort(exts.begin(), exts.end());
    EXPECT_EQ(exts, enabledA);
    page->flip("appData");
    EXPECT_TRUE(runUntilDone(page->applyingConfig()));
    ASSERT_EQ(shown.messages.size(), 1u);
    // (An extension already there is left alone; a Shell too busy to
    // answer would be reported after this line, the apply going on.)
    EXPECT_EQ(shown.messages[0].rfind("Done: The config has been applied", 0), 0u) << shown.messages[0];

    // Links to nothing (the icon theme's links to a sibling theme this home
    // lacks) are left out of the archive; everything else arrives as it was.
    for (const char* folder : {".themes", ".icons", "KX", ".local/share/themes", ".local/share/icons"}) {
        SCOPED_TRACE(folder);
        auto expected = digest(a.at(folder));
        std::erase_if(expected, [](const auto& kv) { return kv.second.rfind("link:", 0) == 0; });
        // (The palette, read again from the theme the apply set, keeps the
        // text it unpacked from Arc-Dark's bundle beside its stylesheet.)
        auto got = digest(b.at(folder));
        std::erase_if(got, [&](const auto& kv) {
            return text::endsWith(kv.first, "/gtk-3.0/theme.css") && !expected.count(kv.first);
        });
        EXPECT_EQ(digestDifferences(got, expected), "");
    }
    auto gtk4 = digest(a.at(".config/gtk-4.0"));
    EXPECT_EQ(gtk4.erase("assets"), 1u); // the link to nothing is not carried over
    EXPECT_EQ(digest(b.at(".config/gtk-4.0")), gtk4);
    EXPECT_EQ(digest(b.at("Pictures/My Walls/light one.svg")), digest(look.light));
    EXPECT_TRUE(b.exists("Pictures/My Walls/logo.png"));
    EXPECT_FALSE(b.exists("Pictures/My Walls/notes.txt"));
    EXPECT_EQ(digest(b.at("Pictures/Dark Walls/dark one.svg")), digest(look.dark));

    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri"}),
              "'" + GnomeCmd::fileUri(b.at("Pictures/My Walls/light one.svg")) + "'");
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri-dark"}),
              "'" + GnomeCmd::fileUri(b.at("Pictures/Dark Walls/dark one.svg")) + "'");
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}), "'Arc-Dark'");
    EXPECT_EQ(waitFor({"gsettings", "get", "org.gnome.desktop.interface", "icon-theme"}, "'Papirus-Light'"),
              "'Papirus-Light'");
    EXPECT_EQ(output({"dconf", "read", "/org/gnome/shell/extensions/user-theme/name"}), "'Arc-Dark'");
    EXPECT_EQ(enabledExtensions(enabledA), enabledA);
    auto settings = ordered_json::parse(b.read(".RuoData/Torvia/data.json"));
    EXPECT_EQ(settings["CUSTOMSCRIPTS"][0]["run"], false);
    EXPECT_EQ(settings["instEnabledExts"], true);
}

// A backup folder that cannot take a second archive beside the first: the
// page says "Error" and the old archive stays byte for byte.
TEST(ConfigShell, FullBackupFolderKeepsTheOldArchive) {
    TempHome a;
    SystemInfo::homeDir = a.path();
    Look look = makeLook(a);
    setDesktop(look.light, look.dark, "Arc-Dark", "hicolor", "");
    ASSERT_TRUE(backUp(a.path(), a.at("Backups")).empty());
    const auto bytes = static_cast<long>(std::filesystem::file_size(a.at("Backups/config.zip")));
    FileIO::makeDirs(a.at("Full"));
    const std::string options = "size=" + std::to_string(bytes + bytes / 2 + 64 * 1024);
    if (run({"mount", "-t", "tmpfs", "-o", options, "none", a.at("Full")}).status != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    ASSERT_EQ(run({"cp", a.at("Backups/config.zip"), a.at("Full/config.zip")}).status, 0);
    const auto before = digest(a.at("Full/config.zip"));
    a.write("Pictures/My Walls/more.png", std::string(static_cast<size_t>(bytes), 'p')); // the new archive is bigger

    auto settings = ordered_json::parse(a.read(".RuoData/Torvia/data.json"));
    settings.erase("lastBackUp");
    a.write(".RuoData/Torvia/data.json", settings.dump());
    auto messages = backUp(a.path(), a.at("Full"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error: ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("No space left on device"), std::string::npos) << messages[0];
    EXPECT_EQ(digest(a.at("Full/config.zip")), before);
    EXPECT_EQ(entries(a.at("Full")), std::vector<std::string>{"config.zip"});
    EXPECT_FALSE(AppData::DataFile.contains("lastBackUp"));
    EXPECT_EQ(run({"umount", a.at("Full")}).status, 0);
}
