// SPDX-License-Identifier: GPL-3.0-or-later
// The apply of config archives made at test time, hostile ones included,
// with real cp, unzip, gsettings and dconf in a private desktop session.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "maintenance/config/ConfigDrivers.hpp"
#include "maintenance/config/ConfigFixture.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/HostileArchives.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace torvia;
using namespace torvia::test;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// A picture with a size, as the wallpaper restore requires.
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"/>";

json file(const std::string& name, const std::string& data = "x") { return {{"name", name}, {"data", data}}; }

class ConfigApply : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        AppData::DataFile = ordered_json::object();
        home.write(".RuoData/Torvia/data.json", "{}");
        bin.add("gnome-extensions", "[ \"$1\" = list ] && echo installed@ext.org\nexit 0\n");
        bin.add("busctl", "printf '%s\\n' \"$9\" >> '" + bin.at("installs") + "'\necho 's \"successful\"'\n");
    }

    // A descriptor for this home's wallpapers, with every part on.
    ordered_json descriptor(const std::string& light = "~/Pictures/a.svg") const {
        ordered_json d = {
            {"avail", ConfigArchive::defaultSelection()},
            {"extsRUN", json::array()},
            {"exts", {"installed@ext.org", "new@ext.org", ""}},
            {"walLight", light},
            {"walDark", light},
            {"appdata",
             {{"DONE", "TRUE"}, {"CUSTOMSCRIPTS", {{{"name", "s"}, {"location", "/tmp/s.sh"}, {"run", true}}}}}},
            {"appliedGTK3", "Adwaita"},
            {"appliedIcon", "hicolor"},
            {"appliedSHELL", "Arc'Dark"}};
        return d;
    }

    // An archive of the given entries and descriptor, somewhere outside the
    // work folder.
    std::string archive(json entries, const ordered_json& d, const std::string& name = "Downloads/config.zip") const {
        entries.push_back(file("bckup/config.torvia", ConfigArchive::encodeDescriptor(d)));
        FileIO::makeDirs(FileIO::parent(home.at(name)));
        makeArchive(home.at(name), entries);
        return home.at(name);
    }

    // Everything in the home but the work folder, where staging happens.
    std::map<std::string, std::string> outsideWork() const {
        auto all = digest(home.path());
        std::erase_if(all, [](const auto& kv) { return kv.first.rfind(".RuoData/Torvia", 0) == 0; });
        return all;
    }

    TempHome home;
    StandIns bin;
};

} // namespace

// Archives that try to write outside the staging folder are refused whole;
// descriptors that point the wallpapers at other folders get them skipped.
TEST_F(ConfigApply, HostileArchivesTable) {
    const std::string svg = FileIO::readTextSync("/usr/share/backgrounds/gnome/blobs-l.svg");
    struct Case {
        const char* what;
        json entries;
        std::string light;
        bool corrupt;
        std::vector<std::string> added; // paths outside the work folder the apply may add
    };
    const std::vector<Case> cases = {
        {"parent step", {file("bckup/../../x.sh")}, "~/Pictures/a.svg", true, {}},
        {"absolute path", {file(home.at("abs.sh"))}, "~/Pictures/a.svg", true, {}},
        {"settings file at the top", {file("data.json", "{\"evil\":true}")}, "~/Pictures/a.svg", true, {}},
        {"link then a write through it",
         {{{"name", "bckup/.themes"}, {"kind", "link"}, {"target", "../../../.config"}},
          file("bckup/.themes/autostart/x.desktop")},
         "~/Pictures/a.svg",
         true,
         {}},
        {"wallpaper into autostart",
         {file("bckup/wal0/evil.svg", svg), file("bckup/wal0/evil.desktop", "[Desktop Entry]")},
         "~/.config/autostart/evil.svg",
         false,
         {}},
        {"wallpaper beside a program",
         {file("bckup/wal0/a.svg", svg),
          file("bckup/wal0/run.desktop", "[Desktop Entry]"),
          {{"name", "bckup/wal0/b.svg"}, {"kind", "link"}, {"target", "a.svg"}}},
         "~/Pictures/a.svg",
         false,
         {"Pictures", "Pictures/a.svg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = archive(c.entries, descriptor(c.light));
        const auto before = outsideWork();
        const std::string data = home.read(".RuoData/Torvia/data.json");
        Shown shown;
        auto page = readyApply(zip, home.path(), shown);
        if (c.corrupt) {
            EXPECT_EQ(page->screen(), ApplyConfigState::Screen::Corrupt);
            EXPECT_FALSE(FileIO::exists(ConfigArchive::stagingDir(home.path())));
        } else {
            ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
            runUntilDone(page->applyingConfig());
            ASSERT_EQ(shown.messages.size(), 1u);
            EXPECT_EQ(shown.messages[0].rfind("Done: The config has been applied", 0), 0u) << shown.messages[0];
        }
        auto after = outsideWork();
        for (const auto& p : c.added) EXPECT_EQ(after.erase(p), 1u) << p;
        EXPECT_EQ(after, before);
        EXPECT_EQ(home.read(".RuoData/Torvia/data.json"), data);
        FileIO::removeTree(home.at("Downloads"));
        FileIO::removeTree(home.at("Pictures"));
    }
}

// The hostile table through the apply: each archive is refused whole while
// it unpacks, the page shows it as corrupt, and nothing changed in the home
// but the apply's own private folder, nor outside it.
TEST_F(ConfigApply, HostileArchivesAreRefusedWhileUnpacking) {
    TempHome outside;
    outside.write("kept", "x");
    auto cases = hostileArchives("bckup/KX", outside.path());
    // The wallpaper of the descriptor leads through a link the archive
    // brings (its target lies in "bckup", out of the folder restored).
    cases.push_back({"wallpaper through a restored link",
                     json::parse(R"([{"name":"bckup/KX/a","kind":"link","target":"../.config"},)"
                                 R"({"name":"bckup/wal0/evil.desktop","data":"[Desktop Entry]"}])"),
                     "link out of its folder (../.config)"});
    for (const auto& c : cases) {
        if (!c.zip) continue;
        SCOPED_TRACE(c.what);
        const std::string light = std::string(c.what).find("wallpaper") != std::string::npos
                                      ? "~/KX/a/autostart/evil.desktop"
                                      : "~/Pictures/a.svg";
        const std::string zip = archive(c.entries, descriptor(light));
        const auto home0 = listingBut(home.path(), {".RuoData/Torvia/apply"});
        const auto out0 = listing(outside.path());
        Shown shown;
        auto page = readyApply(zip, home.path(), shown, std::string("aply"));
        EXPECT_EQ(page->screen(), ApplyConfigState::Screen::Corrupt);
        EXPECT_NE(page->failure.find(c.why), std::string::npos) << page->failure;
        EXPECT_TRUE(shown.appClosed);
        EXPECT_FALSE(FileIO::exists(home.at(".RuoData/Torvia/apply/unpacked")));
        EXPECT_EQ(listingBut(home.path(), {".RuoData/Torvia/apply"}), home0);
        EXPECT_EQ(listing(outside.path()), out0);
        FileIO::removeTree(home.at("Downloads"));
    }
}

// Caps count what is written: past the total, the unpacking stops, its
// folder goes and the page shows the archive as corrupt.
TEST_F(ConfigApply, CapsStopTheUnpacking) {
    const std::string zip = archive(
        json::parse(R"([{"name":"bckup/KX/a","zeros":600000},{"name":"bckup/KX/b","zeros":600000}])"), descriptor());
    Shown shown;
    auto hooks = applyHooks(shown);
    hooks.caps.maxBytes = 1000000;
    hooks.caps.maxRatio = 0; // the total alone
    auto page = std::make_unique<ApplyConfigState>(
        zip, [] {}, std::nullopt, home.path(), hooks);
    runUntilDone(page->ready());
    EXPECT_EQ(page->screen(), ApplyConfigState::Screen::Corrupt);
    EXPECT_NE(page->failure.find("more than 1000000 bytes unpacked"), std::string::npos) << page->failure;
    EXPECT_FALSE(FileIO::exists(home.at(".RuoData/Torvia/apply/unpacked")));
}

// The packs' own archive "~/KX/config.zip" replaced with ~/KX: the apply
// reads its private copy and puts the archive back.
TEST_F(ConfigApply, ArchiveInsideAReplacedFolderStays) {
    home.write("KX/Old/tv.json", "{}");
    const std::string zip = archive({file("bckup/KX/New/tv.json", "{}")}, descriptor(), "KX/config.zip");
    const std::string bytes = home.read("KX/config.zip");
    Shown shown;
    auto page = readyApply(zip, home.path(), shown, std::string("aply"));
    EXPECT_TRUE(shown.appClosed);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].rfind("Done: The config has been applied", 0), 0u) << shown.messages[0];
    EXPECT_TRUE(home.exists("KX/New/tv.json"));
    EXPECT_FALSE(home.exists("KX/Old"));
    ASSERT_TRUE(home.exists("KX/config.zip"));
    EXPECT_EQ(home.read("KX/config.zip"), bytes);

    // Chosen by hand from any folder a Replace replaces, the GTK 4 copy's
    // too: the archive is there again afterwards.
    for (const std::string name : {".themes/saved.zip", ".icons/x/saved.zip", ".config/gtk-4.0/saved.zip"}) {
        SCOPED_TRACE(name);
        const std::string at =
            archive({file("bckup/.themes/New/index.theme", "new"), file("bckup/.icons/New/index.theme", "new"),
                     file("bckup/gtk-4.0/gtk.css", "new")},
                    descriptor(), name);
        const std::string saved = home.read(name);
        Shown mine;
        auto replacing = readyApply(at, home.path(), mine);
        ASSERT_EQ(replacing->screen(), ApplyConfigState::Screen::Parts);
        runUntilDone(replacing->applyingConfig());
        ASSERT_EQ(mine.messages.size(), 1u);
        EXPECT_EQ(mine.messages[0].rfind("Done: The config has been applied", 0), 0u) << mine.messages[0];
        EXPECT_EQ(home.read(".config/gtk-4.0/gtk.css"), "new");
        ASSERT_TRUE(home.exists(name));
        EXPECT_EQ(home.read(name), saved);
    }
}

TEST_F(ConfigApply, ReplaceRestoresAndCountsItsSteps) {
    home.write(".themes/Old/index.theme", "old");
    home.write(".icons/Keep/index.theme", "keep");
    home.write(".config/gtk-4.0/gtk.css", "old");
    ordered_json d = descriptor();
    d["exts"] = {"installed@ext.org", "new@ext.org", "other@ext.org"};
    // The archive's theme is the one applied; the window starts in the
    // fallback palette.
    d["appliedGTK3"] = "New";
    ThemeDt::initiateFallbackTheme();
    const std::string zip = archive(
        {file("bckup/.themes/New/index.theme", "new"),
         file("bckup/.themes/New/gtk-3.0/gtk-dark.css",
              "@define-color theme_fg_color #eeeeee;\n@define-color theme_bg_color #123456;\n"
              "@define-color theme_selected_bg_color #3584e4;\n"),
         file("bckup/KX/P/tv.json", "{}"), file("bckup/gtk-4.0/gtk.css", "new"), file("bckup/wal0/a.svg", kSvg)},
        d);
    Shown shown;
    // The steps are counted through the page's rebuilds.
    ApplyConfigState* self = nullptr;
    int steps = 0;
    double last = 0, most = 0;
    auto hooks = applyHooks(shown);
    hooks.rebuild = [&] {
        if (self->appliedSteps > last) ++steps;
        last = self->appliedSteps;
        most = std::max(most, self->progress());
    };
    auto page = std::make_unique<ApplyConfigState>(
        zip, [] {}, std::nullopt, home.path(), hooks);
    self = page.get();
    runUntilDone(page->ready());
    ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
    EXPECT_EQ(page->rows().size(), 6u);
    EXPECT_EQ(page->toApply.dump(), R"({"theme":true,"icon":true,"exts":true,"kx+":true,"wal":true,"appData":false})");
    page->flip("appData");
    runUntilDone(page->applyingConfig());
    EXPECT_EQ(page->appliedSteps, 13);
    EXPECT_EQ(steps, 13);
    EXPECT_DOUBLE_EQ(most, 1.0);

    EXPECT_EQ(home.read(".themes/New/index.theme"), "new");
    EXPECT_FALSE(home.exists(".themes/Old"));
    EXPECT_EQ(home.read(".icons/Keep/index.theme"), "keep"); // no ".icons" in the archive
    EXPECT_EQ(home.read(".config/gtk-4.0/gtk.css"), "new");
    EXPECT_EQ(home.read("KX/P/tv.json"), "{}");
    EXPECT_EQ(home.read("Pictures/a.svg"), kSvg);
    EXPECT_EQ(bin.read("installs"), "new@ext.org\nother@ext.org\n");
    EXPECT_EQ(output({"gsettings", "get", "org.gnome.desktop.background", "picture-uri"}),
              "'file://" + home.at("Pictures/a.svg") + "'");
    EXPECT_EQ(output({"dconf", "read", "/org/gnome/shell/extensions/user-theme/name"}), "\"Arc'Dark\"");
    // The window's palette is read again from the theme now applied.
    EXPECT_EQ(ThemeDt::themeColors.find("bg").value_or(0), Color(0xFF123456));
    EXPECT_EQ(ThemeDt::themeData.colors.find("bg").value_or(0), Color(0xFF123456));
    ThemeDt::gtkThemePath = "default";
    ThemeDt::initiateFallbackTheme();
    // The imported scripts arrive switched off.
    auto written = ordered_json::parse(home.read(".RuoData/Torvia/data.json"));
    EXPECT_EQ(written["CUSTOMSCRIPTS"][0]["run"], false);
    EXPECT_EQ(written["DONE"], "TRUE");
    for (const auto& e : FileIO::list(home.path())) EXPECT_EQ(e.name.find(".torvia-"), std::string::npos) << e.name;
}

// The settings document of an archive from elsewhere brings no list of
// files for Adaptive Theming to rewrite in place (it named this home's
// .bashrc): the list of this computer stays as it was.
TEST_F(ConfigApply, AForeignSettingsDocumentBringsNoFilesToRewrite) {
    ordered_json d = descriptor();
    d["appdata"]["customPaths"] = {home.at(".bashrc"), "/etc/profile"};
    const std::string zip = archive({file("bckup/.themes/New/index.theme", "new")}, d);
    for (const bool ownList : {true, false}) {
        home.write(".RuoData/Torvia/data.json", "{}");
        AppData::DataFile = {{"DONE", "TRUE"}};
        if (ownList) AppData::DataFile["customPaths"] = {home.at(".themes/Mine/gtk-3.0/gtk.css")};
        Shown shown;
        auto page = std::make_unique<ApplyConfigState>(
            zip, [] {}, std::nullopt, home.path(), applyHooks(shown));
        runUntilDone(page->ready());
        ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
        page->flip("appData");
        runUntilDone(page->applyingConfig());
        auto written = ordered_json::parse(home.read(".RuoData/Torvia/data.json"));
        EXPECT_EQ(written["CUSTOMSCRIPTS"][0]["run"], false);
        if (ownList) EXPECT_EQ(written["customPaths"], ordered_json({home.at(".themes/Mine/gtk-3.0/gtk.css")}));
        else EXPECT_FALSE(written.contains("customPaths")) << written.dump();
        EXPECT_EQ(AppData::DataFile.dump(), written.dump());
    }
}

// Replace copies beside the old folder first: a copy that fails leaves the
// old folder whole and says "Error".
TEST_F(ConfigApply, FailedReplaceKeepsTheOldFolder) {
    home.write(".themes/Old/index.theme", "old");
    const std::string zip = archive({file("bckup/.themes/New/index.theme", "new")}, descriptor());
    Shown shown;
    auto page = readyApply(zip, home.path(), shown);
    ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
    // More to copy than any restore takes (a sparse file): the copy stops.
    // (The apply unpacks into a folder of its own: "apply/unpacked".)
    const std::string big = ConfigArchive::workDir(home.path()) + "/apply/unpacked/bckup/.themes/New/big";
    ASSERT_TRUE(FileIO::isDir(FileIO::parent(big)));
    FileIO::writeTextSync(big, "");
    ASSERT_EQ(::truncate(big.c_str(), off_t{5} << 30), 0);
    runUntilDone(page->applyingConfig());
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].rfind("Error: There were errors applying the config\n\n", 0), 0u) << shown.messages[0];
    EXPECT_EQ(home.read(".themes/Old/index.theme"), "old");
    EXPECT_FALSE(home.exists(".themes/New"));
}

// Every theme and icon folder the archive saves comes back where it was
// saved from, ~/.local/share's as ~/.themes and ~/.icons do: Append adds
// the archive's themes beside the home's own, Replace puts the archive's
// folder in place of the home's.
TEST_F(ConfigApply, EveryThemeAndIconFolderIsRestoredWhereItWasSaved) {
    const std::pair<std::string, std::string> folders[] = {{".themes", ".themes"},
                                                           {"themes", ".local/share/themes"},
                                                           {".icons", ".icons"},
                                                           {"icons", ".local/share/icons"}};
    json entries = {file("bckup/wal0/a.svg", kSvg)};
    for (const auto& [archived, at] : folders) {
        home.write(at + "/Mine/index.theme", "mine");
        entries.push_back(file("bckup/" + archived + "/Theirs/index.theme", "theirs " + archived));
    }
    const std::string zip = archive(entries, descriptor());
    {
        Shown shown;
        auto page = readyApply(zip, home.path(), shown);
        runUntilDone(page->append());
        for (const auto& [archived, at] : folders) {
            EXPECT_EQ(home.read(at + "/Mine/index.theme"), "mine") << at;
            EXPECT_EQ(home.read(at + "/Theirs/index.theme"), "theirs " + archived) << at;
        }
    }
    {
        Shown shown;
        auto page = readyApply(zip, home.path(), shown);
        ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
        runUntilDone(page->applyingConfig());
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_EQ(shown.messages[0].rfind("Done: The config has been applied", 0), 0u) << shown.messages[0];
        for (const auto& [archived, at] : folders) {
            EXPECT_FALSE(home.exists(at + "/Mine")) << at;
            EXPECT_EQ(home.read(at + "/Theirs/index.theme"), "theirs " + archived) << at;
        }
    }
}

TEST_F(ConfigApply, AppendAndTheWaysAnArchiveIsChosen) {
    // Append fills a folder that is missing, and adds to one that is there.
    home.write(".icons/Mine/index.theme", "mine");
    const std::string zip =
        archive({file("bckup/.themes/New/index.theme", "new"), file("bckup/.icons/Theirs/index.theme", "theirs"),
                 file("bckup/.icons/.hidden", "h")},
                descriptor());
    {
        Shown shown;
        auto page = readyApply(zip, home.path(), shown);
        runUntilDone(page->append());
        EXPECT_TRUE(shown.pageClosed); // "Exit" of the result closes the page
        EXPECT_EQ(home.read(".themes/New/index.theme"), "new");
        EXPECT_EQ(home.read(".icons/Mine/index.theme"), "mine");
        EXPECT_EQ(home.read(".icons/Theirs/index.theme"), "theirs");
        EXPECT_FALSE(home.exists(".icons/.hidden"));
    }
    // The backup's own staged archive is applied in place and stays.
    const std::string staged = ConfigArchive::stagedZip(home.path());
    FileIO::rename(zip, staged);
    {
        Shown shown;
        auto page = readyApply(staged, home.path(), shown);
        EXPECT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
        EXPECT_TRUE(FileIO::exists(staged));
    }
    // A name without ".zip" and a missing file close the page.
    for (const std::string& path : {home.at("config.tar"), home.at("missing.zip")}) {
        Shown shown;
        auto page = readyApply(path, home.path(), shown);
        EXPECT_TRUE(shown.pageClosed) << path;
    }
}

// The unattended mode: applies, deletes the archive unless it is
// "~/KX/config.zip", never replaces the settings, and always closes.
TEST_F(ConfigApply, UnattendedTable) {
    struct Case {
        const char* what;
        std::string name;
        bool corrupt;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"any archive", "Downloads/mine.zip", false, false},
        {"the packs' archive", "KX/config.zip", false, true},
        {"a corrupt archive", "Downloads/bad.zip", true, true},
        {"no .zip", "Downloads/config.tar", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path =
            archive({file(c.corrupt ? "../escape" : "bckup/.themes/T/index.theme")}, descriptor(), c.name);
        Shown shown;
        auto page = readyApply(path, home.path(), shown, std::string("aply"));
        EXPECT_TRUE(shown.appClosed);
        EXPECT_EQ(FileIO::exists(path), c.kept);
        EXPECT_EQ(page->screen(), c.corrupt ? ApplyConfigState::Screen::Corrupt : ApplyConfigState::Screen::Parts);
        EXPECT_EQ(shown.appBusy, !c.corrupt);
        EXPECT_EQ(home.read(".RuoData/Torvia/data.json"), "{}");
        if (!c.corrupt) {
            EXPECT_EQ(home.read(".themes/T/index.theme"), "x");
        }
        FileIO::removeTree(home.at(".themes"));
    }
}

// Where restored wallpapers may land, judged on the real folders: never into
// a folder on PATH, a hidden folder or through a link the home holds; only
// pictures, each written with mode 0644.
TEST_F(ConfigApply, WallpaperTargetsTable) {
    const std::string svg = FileIO::readTextSync("/usr/share/backgrounds/gnome/blobs-l.svg");
    const std::string script = "#!/bin/sh\necho owned\n";
    // A link in the home (as an earlier restore could leave one) to the
    // folder whose files run at login.
    FileIO::makeDirs(home.at(".config/autostart"));
    FileIO::makeDirs(home.at("KX"));
    ASSERT_EQ(symlink("../.config", home.at("KX/a").c_str()), 0);
    TempHome outside;
    outside.write("walls/kept.svg", svg);
    struct Case {
        const char* what;
        json entries;
        std::string light;
        std::vector<std::string> added;
    };
    const std::vector<Case> cases = {
        {"a program into ~/bin", {{{"name", "bckup/wal0/sudo"}, {"data", script}, {"mode", 0755}}}, "~/bin/sudo", {}},
        {"a picture into ~/.local/bin", {file("bckup/wal0/a.svg", svg)}, "~/.local/bin/a.svg", {}},
        {"into a hidden folder", {file("bckup/wal0/a.svg", svg)}, "~/.local/share/applications/a.svg", {}},
        {"through a link in the home", {file("bckup/wal0/evil.svg", svg)}, "~/KX/a/autostart/evil.svg", {}},
        {"a folder made outside the picture folders", {file("bckup/wal0/a.svg", svg)}, "~/Walls/a.svg", {}},
        {"a picture outside the home", {file("bckup/wal0/a.svg", svg)}, outside.at("walls/a.svg"), {}},
        {"no picture under a picture's name",
         {{{"name", "bckup/wal0/a.svg"}, {"data", script}, {"mode", 0755}}},
         "~/Pictures/a.svg",
         {}},
        {"a picture with the run bit",
         {{{"name", "bckup/wal0/a.svg"}, {"data", svg}, {"mode", 0755}}},
         "~/Pictures/a.svg",
         {"Pictures", "Pictures/a.svg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ordered_json d = descriptor(c.light);
        d["avail"] = {{"theme", false}, {"icon", false}, {"exts", false}, {"kx+", false}, {"wal", true}};
        const std::string zip = archive(c.entries, d);
        const auto before = outsideWork();
        const auto out0 = listing(outside.path());
        Shown shown;
        auto page = readyApply(zip, home.path(), shown);
        ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
        runUntilDone(page->applyingConfig());
        EXPECT_EQ(listing(outside.path()), out0);
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_EQ(shown.messages[0].rfind("Done: The config has been applied", 0), 0u) << shown.messages[0];
        auto after = outsideWork();
        for (const auto& p : c.added) EXPECT_EQ(after.erase(p), 1u) << p;
        EXPECT_EQ(after, before);
        EXPECT_FALSE(FileIO::exists(home.at(".config/autostart/evil.svg")));
        EXPECT_FALSE(FileIO::exists(home.at("bin")));
        if (!c.added.empty()) {
            struct stat st {};
            ASSERT_EQ(::stat(home.at("Pictures/a.svg").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        }
        FileIO::removeTree(home.at("Downloads"));
        FileIO::removeTree(home.at("Pictures"));
    }
}

// The folders an apply replaces or adds to are judged on the real folders
// of the home: a parent that is a link to elsewhere is refused with the
// apply's error, and a restored folder that is itself a link is replaced by
// a folder of its own (Replace) or becomes one (Append); nothing is written
// where such a link leads.
TEST_F(ConfigApply, RestoreTargetsAreJudgedOnRealFolders) {
    TempHome outside;
    outside.write("share/themes/Theirs/index.theme", "theirs");
    outside.write("config/gtk-4.0/gtk.css", "theirs");
    outside.write("KX/UID7/tv.json", "{}");
    outside.write("icons/Theirs/index.theme", "theirs");
    struct Case {
        const char* what;
        const char* link; // in the home, to the same name in the outside folder
        const char* target;
        json entries;
        bool replace;
        bool applied;    // "Done"; else "Error"
        const char* got; // what the home then holds
    };
    const std::vector<Case> cases = {
        {"a parent of a restored folder that is a link",
         ".local/share",
         "share",
         {file("bckup/themes/New/index.theme", "new")},
         true,
         false,
         nullptr},
        {"the GTK 4 copy's parent that is a link",
         ".config",
         "config",
         {file("bckup/gtk-4.0/gtk.css", "new")},
         true,
         false,
         nullptr},
        {"a replaced folder that is a link",
         "KX",
         "KX",
         {file("bckup/KX/UID8/tv.json", "{}")},
         true,
         true,
         "KX/UID8/tv.json"},
        {"a folder appended to that is a link",
         ".icons",
         "icons",
         {file("bckup/.icons/New/index.theme", "new")},
         false,
         true,
         ".icons/New/index.theme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileIO::makeDirs(FileIO::parent(home.at(c.link)));
        const std::string aside = home.at(std::string(c.link) + ".aside");
        if (FileIO::exists(home.at(c.link))) FileIO::rename(home.at(c.link), aside);
        ASSERT_EQ(symlink(outside.at(c.target).c_str(), home.at(c.link).c_str()), 0);
        ordered_json d = descriptor();
        d["avail"] = {{"theme", true}, {"icon", true}, {"exts", false}, {"kx+", true}, {"wal", false}};
        const std::string zip = archive(c.entries, d);
        const auto out0 = listing(outside.path());
        Shown shown;
        auto page = readyApply(zip, home.path(), shown);
        ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts);
        if (c.replace) runUntilDone(page->applyingConfig());
        else runUntilDone(page->append());
        ASSERT_EQ(shown.messages.size(), 1u);
        const std::string head =
            c.applied ? "Done: The config has been applied" : "Error: There were errors applying the config\n\n";
        EXPECT_EQ(shown.messages[0].rfind(head, 0), 0u) << shown.messages[0];
        if (c.got) {
            EXPECT_FALSE(FileIO::isLink(home.at(c.link)));
            EXPECT_TRUE(home.exists(c.got));
        }
        EXPECT_EQ(listing(outside.path()), out0);
        FileIO::removeFile(home.at(c.link));
        FileIO::removeTree(home.at(c.link));
        if (FileIO::exists(aside)) FileIO::rename(aside, home.at(c.link));
        FileIO::removeTree(home.at("Downloads"));
    }
}
