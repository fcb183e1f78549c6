// SPDX-License-Identifier: GPL-3.0-or-later
// The backup runner and the apply with real cp, zip, unzip, gsettings and
// dconf in a private desktop session (tests/harness/in-desktop-session.sh);
// gnome-extensions and busctl are stand-ins here, the real ones answer in
// the Shell test.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "maintenance/config/ConfigArchive.hpp"
#include "maintenance/config/ConfigDrivers.hpp"
#include "maintenance/config/ConfigFixture.hpp"
#include "platform/ArchiveAudit.hpp"
#include "platform/FileIO.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/LinkTable.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include <unistd.h>

using namespace torvia;
using namespace torvia::test;
using nlohmann::ordered_json;

namespace {

const std::string kDock = "dash-to-dock@micxgx.gmail.com";
const std::string kCaffeine = "caffeine@patapon.info";

class ConfigDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        AppData::DataFile = ordered_json::object();
        // Two extensions, the second one disabled.
        bin.add("gnome-extensions", extensions);
        bin.add("busctl", "printf '%s\\n' \"$9\" >> '" + bin.at("installs") + "'\necho 's \"successful\"'\n");
    }

    std::set<std::string> paths(const std::string& archive) {
        std::set<std::string> out;
        for (const auto& e : ArchiveAudit::listSync(archive)) out.insert(e.path);
        return out;
    }
    ordered_json descriptorOf(const std::string& archive) {
        TempHome scratch;
        EXPECT_EQ(run({"unzip", "-qq", archive, "bckup/config.torvia", "-d", scratch.path()}).status, 0);
        return ConfigArchive::decodeDescriptor(scratch.read("bckup/config.torvia")).object;
    }
    std::string backupDir() const { return home.at("Backups"); }

    TempHome home;
    StandIns bin;
    const std::string extensions = "case \"$1\" in\n"
                                   "list) printf '%s\\n' " +
                                   kDock + " " + kCaffeine +
                                   ";;\n"
                                   "info) for a; do uuid=$a; done; echo \"$uuid\";"
                                   " if [ \"$uuid\" = " +
                                   kDock +
                                   " ]; then echo '  State: ACTIVE';"
                                   " else echo '  State: INACTIVE'; fi;;\n"
                                   "esac\n";
};

} // namespace

TEST_F(ConfigDesktop, BackgroundBackupHoldsTheWholeLook) {
    Look look = makeLook(home);
    setDesktop(look.light, look.dark, "Arc-Dark", "hicolor", "Arc-Dark");
    // What interrupted writes left beside the saved files, just now or long
    // ago, and what they are in the archive's folders: never saved.
    const std::pair<std::string, std::string> leftovers[] = {
        {".themes/Arc-Dark/gtk-3.0/gtk.css.q7Rk2Z", "bckup/.themes/Arc-Dark/gtk-3.0/gtk.css.q7Rk2Z"},
        {".local/share/themes/Emacs/gtk-3.0/gtk-keys.css.Ab12Cd", "bckup/themes/Emacs/gtk-3.0/gtk-keys.css.Ab12Cd"},
        {".icons/hicolor/index.theme.Zx81Qp", "bckup/.icons/hicolor/index.theme.Zx81Qp"},
        {"KX/UID9/tv.json.Pq3RsT", "bckup/KX/UID9/tv.json.Pq3RsT"},
        {".config/gtk-4.0/gtk.css.Mn4OpQ", "bckup/gtk-4.0/gtk.css.Mn4OpQ"},
    };
    for (const auto& [file, saved] : leftovers) home.write(file, "half written");
    runUntilDone(BackUpRunner::run(home.path(), ordered_json::object(), backupDir()));

    const std::string archive = backupDir() + "/config.zip";
    ASSERT_TRUE(FileIO::exists(archive));
    EXPECT_EQ(digest(archive), digest(ConfigArchive::stagedZip(home.path())));
    EXPECT_FALSE(FileIO::exists(ConfigArchive::stagingDir(home.path())));
    EXPECT_EQ(FileIO::list(backupDir()).size(), 1u);

    auto entries = ArchiveAudit::listSync(archive);
    std::map<std::string, ArchiveEntry> byPath;
    for (auto& e : entries) byPath[e.path] = e;
    for (const char* p :
         {"bckup/.themes/Arc-Dark/index.theme", "bckup/themes/Emacs", "bckup/.icons/hicolor/index.theme",
          "bckup/KX/UID9/tv.json", "bckup/gtk-4.0/gtk.css", "bckup/gtk-4.0/theme-info.json", "bckup/wal0/light one.svg",
          "bckup/wal0/logo.png", "bckup/wal1/dark one.svg", "bckup/config.torvia"})
        EXPECT_EQ(byPath.count(p), 1u) << p;
    EXPECT_EQ(byPath.count("bckup/wal0/notes.txt"), 0u);
    for (const auto& [file, saved] : leftovers) EXPECT_EQ(byPath.count(saved), 0u) << saved;
    for (const auto& e : entries) EXPECT_FALSE(FileIO::isAtomicTempName(FileIO::baseName(e.path))) << e.path;
    // A link inside its folder stays a link; links out of it are saved as copies.
    EXPECT_EQ(byPath.at("bckup/.themes/Arc-link").kind, ArchiveEntry::Kind::Symlink);
    EXPECT_EQ(byPath["bckup/.themes/Arc-link"].linkTarget, "Arc-Dark");
    EXPECT_EQ(byPath.at("bckup/.themes/Default").kind, ArchiveEntry::Kind::Dir);
    EXPECT_EQ(byPath.at("bckup/gtk-4.0/gtk-dark.css").kind, ArchiveEntry::Kind::File);
    EXPECT_EQ(byPath.count("bckup/gtk-4.0/assets"), 0u);
    EXPECT_FALSE(ArchiveAudit::findProblem(entries, ConfigArchive::entryRules()));

    ordered_json d = descriptorOf(archive);
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"avail", "extsRUN", "exts", "walLight", "walDark", "appdata",
                                              "appliedGTK3", "appliedIcon", "appliedSHELL"}));
    EXPECT_EQ(d["avail"], ConfigArchive::defaultSelection());
    // The background sees no settings of its own: every extension is listed.
    EXPECT_EQ(d["exts"], ordered_json({kDock, kCaffeine}));
    EXPECT_EQ(d["walLight"], "~/Pictures/My Walls/light one.svg");
    EXPECT_EQ(d["walDark"], "~/Pictures/Dark Walls/dark one.svg");
    EXPECT_EQ(d["appdata"]["CUSTOMSCRIPTS"][0]["run"], true);
    EXPECT_EQ(d["appliedGTK3"], "Arc-Dark");
    EXPECT_EQ(d["appliedIcon"], "hicolor");
    EXPECT_EQ(d["appliedSHELL"], "Arc-Dark");
}

// The link table's themes and an icon theme copied from the system with one
// absolute link deep inside, backed up into the premium packs' folder twice:
// every backup succeeds, links out are saved as the system file they lead to
// or left out and listed, the archive never holds the previous one, and the
// saved folders stay byte for byte what they were.
TEST_F(ConfigDesktop, LinkTableBackupIntoItsOwnFolder) {
    Look look = makeLook(home);
    makeLinkTable(home);
    ASSERT_EQ(run({"cp", "-a", "/usr/share/icons/default", home.at(".icons/")}).status, 0);
    FileIO::makeDirs(home.at(".icons/hicolor/deep/a"));
    ASSERT_EQ(symlink("/usr/share/icons/default/index.theme", home.at(".icons/hicolor/deep/a/index.theme").c_str()), 0);
    // A saved theme that is a link to the folder holding the one the backup
    // works in: the folder being staged is never saved into itself.
    ASSERT_EQ(symlink(home.at(".RuoData").c_str(), home.at(".themes/Data").c_str()), 0);
    setDesktop(look.light, look.dark, "Arc-Dark", "hicolor", "");
    const auto themes = treeDigest(home.at(".themes"));
    const auto icons = treeDigest(home.at(".icons"));
    const std::string archive = home.at("KX/config.zip");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        BackupJob job{.home = home.path(), .backupLocation = home.at("KX"), .settings = ordered_json::object()};
        const ordered_json selection = ConfigArchive::defaultSelection();
        runUntilDone(BackUpRunner::prepare(job));
        runUntilDone(BackUpRunner::startStaging(job, selection));
        runUntilDone(BackUpRunner::backUpParts(job, selection));
        auto entries = ArchiveAudit::listSync(archive);
        std::map<std::string, ArchiveEntry> byPath;
        for (auto& e : entries) byPath[e.path] = e;
        EXPECT_FALSE(ArchiveAudit::findProblem(entries, ConfigArchive::entryRules()));
        EXPECT_EQ(byPath.count("bckup/KX/config.zip"), 0u);
        EXPECT_EQ(byPath.count("bckup/.themes/Data"), 1u);
        for (const auto& [path, e] : byPath) EXPECT_NE(path.rfind("bckup/.themes/Data/Torvia", 0), 0u) << path;
        EXPECT_EQ(byPath.count("bckup/KX/UID9/tv.json"), 1u);
        for (const char* file :
             {"bckup/.icons/default/index.theme", "bckup/.icons/hicolor/deep/a/index.theme",
              "bckup/.themes/Linked/gtk-3.0/gtk.css", "bckup/.themes/IconLink/cursors/index.theme"}) {
            ASSERT_EQ(byPath.count(file), 1u) << file;
            EXPECT_EQ(byPath[file].kind, ArchiveEntry::Kind::File) << file;
        }
        // Links that stay inside the saved folder stay links.
        EXPECT_EQ(byPath["bckup/.themes/Loop/gtk-3.0/again"].kind, ArchiveEntry::Kind::Symlink);
        EXPECT_EQ(byPath["bckup/.themes/Loop/up"].linkTarget, "..");
        for (const char* gone : {"bckup/.themes/RootLink/gtk-3.0/everything", "bckup/.themes/RootLink/docs",
                                 "bckup/.themes/Loop/loop-a", "bckup/.themes/Dangling/gtk-3.0/gone.css",
                                 "bckup/.themes/Yaru-blue/gnome-shell", "bckup/.themes/Data/Torvia"}) {
            EXPECT_EQ(byPath.count(gone), 0u) << gone;
            const std::string original = std::string(gone).replace(0, 6, home.path() + "/");
            EXPECT_TRUE(std::any_of(job.leftOut.begin(), job.leftOut.end(), [&](const std::string& l) {
                return l.rfind(original + ":", 0) == 0;
            })) << original;
        }
    }
    EXPECT_EQ(treeDigest(home.at(".themes")), themes);
    EXPECT_EQ(treeDigest(home.at(".icons")), icons);
}

// The parts chosen, and what each choice leaves in the archive.
TEST_F(ConfigDesktop, SelectionsTable) {
    Look look = makeLook(home);
    const std::string sameFolderDark = home.at("Pictures/My Walls/logo.png");
    struct Case {
        const char* what;
        ordered_json selection;
        bool sameFolder;       // the dark wallpaper beside the light one
        ordered_json settings; // the foreground's settings document
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::vector<std::string> descriptorKeys;
    };
    const std::vector<std::string> allKeys = {"avail",   "extsRUN",     "exts",        "walLight",    "walDark",
                                              "appdata", "appliedGTK3", "appliedIcon", "appliedSHELL"};
    const std::vector<Case> cases = {
        {"only the two wallpaper files, one folder",
         {{"theme", false}, {"icon", false}, {"exts", false}, {"kx+", false}, {"wal", false}},
         true,
         {},
         {"bckup/wal0/light one.svg", "bckup/wal1", "bckup/gtk-4.0/gtk.css", "bckup/config.torvia"},
         {"bckup/.themes", "bckup/.icons", "bckup/KX", "bckup/wal0/logo.png"},
         {"avail", "walLight", "walDark", "appdata", "appliedGTK3", "appliedIcon", "appliedSHELL"}},
        {"album in one folder: wal0 only",
         {{"wal", true}},
         true,
         {},
         {"bckup/wal0/light one.svg", "bckup/wal0/logo.png"},
         {"bckup/wal1", "bckup/wal1/logo.png"},
         {"avail", "walLight", "walDark", "appdata", "appliedGTK3", "appliedIcon", "appliedSHELL"}},
        {"enabled extensions only, smaller archive",
         ConfigArchive::defaultSelection(),
         false,
         {{"instEnabledExts", true}, {"smallerConfig", true}},
         {"bckup/.themes/Arc-Dark", "bckup/wal1/dark one.svg"},
         {},
         allKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setDesktop(look.light, c.sameFolder ? sameFolderDark : look.dark, "Arc-Dark", "hicolor", "");
        BackupJob job{.home = home.path(), .backupLocation = backupDir(), .settings = c.settings};
        job.conf["stale"] = "from an earlier backup";
        runUntilDone(BackUpRunner::prepare(job));
        runUntilDone(BackUpRunner::startStaging(job, c.selection));
        runUntilDone(BackUpRunner::backUpParts(job, c.selection));
        const std::string archive = backupDir() + "/config.zip";
        auto listed = paths(archive);
        for (const auto& p : c.present) EXPECT_EQ(listed.count(p), 1u) << p;
        for (const auto& p : c.absent) EXPECT_EQ(listed.count(p), 0u) << p;
        ordered_json d = descriptorOf(archive);
        std::vector<std::string> keys;
        for (const auto& [k, v] : d.items()) keys.push_back(k);
        EXPECT_EQ(keys, c.descriptorKeys);
        EXPECT_EQ(d["appliedSHELL"], "");
        if (d.contains("exts")) {
            EXPECT_EQ(d["exts"], ordered_json({kDock}));
        }
    }
    // No extension at all: one empty text.
    bin.add("gnome-extensions", "exit 0\n");
    BackupJob job{.home = home.path(), .backupLocation = backupDir()};
    runUntilDone(BackUpRunner::extBackup(job));
    EXPECT_EQ(job.conf["exts"], ordered_json({""}));
}

// A zip that fails halfway or is killed, and a Shell whose extensions
// cannot be listed: the old archive stays byte for byte, the page says
// "Error" (never an archive without the extensions) and the last backup's
// time stays.
TEST_F(ConfigDesktop, FailedBackupsKeepTheOldArchive) {
    Look look = makeLook(home);
    setDesktop(look.light, look.dark, "Arc-Dark", "hicolor", "");
    runUntilDone(BackUpRunner::run(home.path(), {}, backupDir()));
    const std::string archive = backupDir() + "/config.zip";
    const auto before = digest(archive);
    const auto stagedBefore = digest(ConfigArchive::stagedZip(home.path()));

    struct Case {
        const char* what;
        const char* program;
        std::string script;
        bool background;
        const char* says;
        const char* outsideLink = nullptr; // made below the home for the case
    };
    const std::vector<Case> cases = {
        {"zip fails halfway", "zip", "head -c 1000 /usr/bin/zip > \"$5\"; exit 12\n", false, "exit status 12"},
        {"zip is killed", "zip", "head -c 1000 /usr/bin/zip > \"$5\"; kill -9 $$\n", true, "zip"},
        // What gnome-extensions says when the Shell's extensions service
        // does not answer.
        {"no extension list", "gnome-extensions", "echo 'Failed to connect to GNOME Shell' >&2; exit 2\n", false,
         "Failed to connect to GNOME Shell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bin.add(c.program, c.script);
        if (c.outsideLink) {
            ASSERT_EQ(symlink("/usr/share/themes/Arc-Dark/gtk-3.0/gtk.css", home.at(c.outsideLink).c_str()), 0);
        }
        Shown shown;
        AppData::DataFile = {{"backUPLoc", backupDir()}, {"bgUpdateBackup", c.background}};
        ConfigPageState page([] {}, std::nullopt, home.path(), pageHooks(shown));
        page.start();
        runUntilDone(page.checkifActive());
        runUntilDone(page.runBackupPressed());
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_EQ(shown.messages[0].rfind("Error: ", 0), 0u) << shown.messages[0];
        EXPECT_NE(shown.messages[0].find(c.says), std::string::npos) << shown.messages[0];
        for (const auto& bar : shown.bars) EXPECT_EQ(bar.find("Backup complete!"), std::string::npos);
        EXPECT_FALSE(AppData::DataFile.contains("lastBackUp"));
        EXPECT_FALSE(page.isBackingUp);
        EXPECT_FALSE(shown.bgRunning);
        EXPECT_EQ(digest(archive), before);
        EXPECT_EQ(digest(ConfigArchive::stagedZip(home.path())), stagedBefore);
        EXPECT_FALSE(FileIO::exists(ConfigArchive::workDir(home.path()) + "/config-partial.zip"));
        page.end();
        if (c.outsideLink) FileIO::removeFile(home.at(c.outsideLink));
        FileIO::removeFile(bin.at("zip"));
        bin.add("gnome-extensions", extensions);
    }

    // With the real zip again, the foreground backup reports its steps.
    Shown shown;
    AppData::DataFile = {{"backUPLoc", backupDir()}};
    std::vector<std::string> progress;
    auto hooks = pageHooks(shown);
    ConfigPageState* self = nullptr;
    hooks.rebuild = [&] {
        if (self && (progress.empty() || progress.back() != self->progressText)) progress.push_back(self->progressText);
    };
    ConfigPageState page([] {}, std::nullopt, home.path(), hooks);
    self = &page;
    page.start();
    runUntilDone(page.checkifActive());
    runUntilDone(page.runBackupPressed());
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_EQ(progress,
              (std::vector<std::string>{"", "backing up - 0%", "backing up - 20%", "backing up - 40%",
                                        "backing up - 60%", "backing up - 80%", "Done! File saved successfully."}));
    EXPECT_EQ(AppData::DataFile["lastBackUp"], "3-3-2025 at 09:05");
    EXPECT_NE(digest(archive), before);
}

// A look whose icon themes are full of links between siblings (ePapirus's
// sizes lead to Papirus's, "16x16@2x" to "16x16"), backed up and applied to
// another home: the icons arrive byte for byte and every link as it was.
TEST_F(ConfigDesktop, IconThemesWithSiblingLinksRoundTrip) {
    if (!FileIO::isDir("/usr/share/icons/ePapirus")) GTEST_SKIP() << "papirus-icon-theme is not installed";
    home.write(".RuoData/Torvia/data.json", "{}");
    FileIO::makeDirs(home.at(".icons/Papirus/16x16"));
    for (const char* part :
         {"index.theme", "16x16/emblems", "16x16/emotes", "16x16/mimetypes", "16x16/places", "16x16/status"})
        EXPECT_EQ(run({"cp", "-a", std::string("/usr/share/icons/Papirus/") + part,
                       home.at(".icons/Papirus/" + std::string(part))})
                      .status,
                  0)
            << part;
    FileIO::makeDirs(home.at(".icons/ePapirus"));
    for (const char* part : {"index.theme", "16x16", "16x16@2x"})
        EXPECT_EQ(
            run({"cp", "-a", std::string("/usr/share/icons/ePapirus/") + part, home.at(".icons/ePapirus/")}).status, 0)
            << part;
    // Papirus's 8,000 application icons stay out of this home, and with them
    // the links that lead to them (a backup saves no link to nothing).
    ASSERT_EQ(run({"find", home.at(".icons"), "-xtype", "l", "-delete"}).status, 0);
    ASSERT_EQ(FileIO::linkTarget(home.at(".icons/ePapirus/16x16/emblems")), "../../Papirus/16x16/emblems");
    setDesktop("/usr/share/backgrounds/gnome/blobs-l.svg", "/usr/share/backgrounds/gnome/blobs-d.svg", "Adwaita",
               "ePapirus", "");
    ordered_json icons = {{"theme", false}, {"icon", true}, {"exts", false}, {"kx+", false}, {"wal", false}};
    runUntilDone(BackUpRunner::run(home.path(), icons, backupDir()));
    const std::string archive = backupDir() + "/config.zip";
    ASSERT_TRUE(FileIO::exists(archive));

    TempHome other;
    other.write(".RuoData/Torvia/data.json", "{}");
    Shown shown;
    auto page = readyApply(archive, other.path(), shown);
    ASSERT_EQ(page->screen(), ApplyConfigState::Screen::Parts) << page->failure;
    EXPECT_TRUE(runUntilDone(page->applyingConfig()));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].rfind("Done: The config has been applied", 0), 0u) << shown.messages[0];
    EXPECT_EQ(digestDifferences(digest(other.at(".icons")), digest(home.at(".icons"))), "");
    EXPECT_EQ(FileIO::linkTarget(other.at(".icons/ePapirus/16x16/emblems")), "../../Papirus/16x16/emblems");
    EXPECT_EQ(FileIO::linkTarget(other.at(".icons/ePapirus/16x16@2x")), "16x16");
    SystemInfo::homeDir = home.path();
}
