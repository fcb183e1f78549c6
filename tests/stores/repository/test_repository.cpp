// SPDX-License-Identifier: GPL-3.0-or-later
// The repository page's logic, the packager and the package copy against
// repositories made from real themes, cloned by real git over HTTP.
#include "stores/GitHubFixture.hpp"

#include "desktop/DesktopSupport.hpp"
#include "platform/ArchiveAudit.hpp"
#include "platform/FileIO.hpp"
#include "stores/PackageCopy.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/repository/ThemePackager.hpp"
#include "stores/repository/ThemeicoInfoLogic.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/HostileArchives.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace torvia;
using namespace torvia::test;
using Info = ThemeicoInfoLogic;

// Null licence reads "N/A", a timestamp keeps only its date part, and a missing count reads "0"
// while a missing date or null text is nullopt; "updated_at" and "open_issues_count" are left out
// of the record so those fallbacks are exercised.
TEST(RepositoryRecord, BadgesDatesAndNames) {
    auto r = nlohmann::json::parse(R"({"name":"Sweet","license":null,"created_at":"2020-05-01T10:00:00Z",)"
                                   R"("owner":{"login":"EliverLara"},"watchers":12,"description":null})");
    EXPECT_EQ(RepoRecord::licence(r), "N/A");
    EXPECT_EQ(RepoRecord::date(r, "created_at"), "2020-05-01");
    EXPECT_EQ(RepoRecord::date(r, "updated_at"), std::nullopt);
    EXPECT_EQ(RepoRecord::owner(r), "EliverLara");
    EXPECT_EQ(RepoRecord::count(r, "watchers"), "12");
    EXPECT_EQ(RepoRecord::count(r, "open_issues_count"), "0");
    EXPECT_EQ(RepoRecord::text(r, "description"), std::nullopt);
    // cloneName drops only the trailing ".git", so "Nordic.theme.git" keeps its inner dot.
    EXPECT_EQ(RepoRecord::cloneName("https://github.com/EliverLara/Sweet.git"), "Sweet");
    EXPECT_EQ(RepoRecord::cloneName("https://github.com/a/Nordic.theme.git"), "Nordic.theme");
}

TEST(RepositoryRecord, ScreenshotLinks) {
    // The page mixes a repeated link, an absolute link, an upper-case ".PNG", an anchor with no
    // href, a file-scheme link, a non-image link and an upper-case tag on another branch, so each
    // shape is checked in one pass.
    const std::string html =
        "<html><body><a href=\"/o/n/blob/master/shot.png\">a</a><p><a href=\"/o/n/blob/master/shot.png\">b</a></p>"
        "<a href=\"https://img.example/x.png\">c</a><a href=\"/o/n/blob/master/BIG.PNG\">d</a><a>no href</a>"
        "<a href=\"file:///o/n/y.png\">e</a><a href=\"/o/n/readme.md\">f</a><div><A HREF=\"/o/n/blob/dev/deep.png\">"
        "</A></div></body></html>";
    // Relative blob links are rebased on the raw host with "/blob" removed, and the repeat is
    // collapsed by unique; "BIG.PNG" and "readme.md" are absent from the expected list while the
    // upper-case tag still yields "deep.png".
    auto links = Info::unique(Info::extractPngLinks(html, "https://raw.example"));
    EXPECT_EQ(links,
              (std::vector<std::string>{"https://raw.example/o/n/master/shot.png", "https://img.example/x.png",
                                        "https://raw.example  o/n/y.png", "https://raw.example/o/n/dev/deep.png"}));
    // Input that is not HTML yields an empty list rather than an exception.
    EXPECT_TRUE(Info::extractPngLinks("not html at all <<<", "r").empty());
}

// Each test gets a fresh fixture server, a home for the cache and a separate temporary folder for
// clones.
class Repository : public ::testing::Test {
protected:
    // Clones the record's clone_url, which must sit under the fixture's clone base, into the
    // shared clone folder and returns the clone's path.
    std::string clone(const nlohmann::json& rec) {
        return runUntilDone(Info::ensureClone(rec["clone_url"], gh.hosts().cloneBase, folder));
    }
    GitHubFixture gh;
    TempHome home, tmp;
    // Initialised after tmp because members are built in declaration order, so tmp.path() already
    // exists here.
    std::string folder = Info::makeCloneFolder(tmp.path());
};

TEST_F(Repository, ScreenshotsFromTheCachedPage) {
    auto rec = gh.record("vinceliuice", "Orchis");
    // The same link appears twice in the page, so the single expected screenshot also proves
    // de-duplication.
    gh.addPage(
        "vinceliuice", "Orchis",
        "<a href=\"/vinceliuice/Orchis/blob/main/a.png\">a</a><a href=\"/vinceliuice/Orchis/blob/main/a.png\">a</a>");
    const std::string root = Info::cacheRoot(home.path());
    auto shots = runUntilDone(Info::screenshots(gh.hosts(), root, rec));
    EXPECT_EQ(shots, std::vector<std::string>{gh.hosts().raw + "/vinceliuice/Orchis/main/a.png"});
    // The fetched page is cached under the home at a path built from the repository name twice.
    EXPECT_TRUE(home.exists(".RuoData/cache/search/results/Orchis/Orchis.json"));
    runUntilDone(Info::screenshots(gh.hosts(), root, rec));
    // The second call is answered from the cache: the page was requested from the server once
    // only.
    EXPECT_EQ(gh.server.hits("/web/vinceliuice/Orchis"), 1);

    // A missing page is not cached; a record naming no page is refused.
    EXPECT_THROW(runUntilDone(Info::screenshots(gh.hosts(), root, gh.record("x", "Gone"))), std::exception);
    // A failed fetch leaves no cache file behind, so a later call will try the network again.
    EXPECT_FALSE(home.exists(".RuoData/cache/search/results/Gone/Gone.json"));
    auto bad = rec;
    bad["name"] = "../../evil";
    // A name containing ".." is refused with RepositoryError, which keeps the cache path inside
    // its root.
    EXPECT_THROW(runUntilDone(Info::screenshots(gh.hosts(), root, bad)), RepositoryError);
}

TEST_F(Repository, HostileAddressesAreRefused) {
    const std::string base = gh.hosts().cloneBase;
    // what labels a failing case in the test output; url is the address handed to ensureClone.
    struct Case {
        const char* what;
        std::string url;
    } cases[] = {
        {"dot-dot name", base + "o/...git"},
        {"option", "--upload-pack=touch /tmp/pwned"},
        {"option after base", base + "o/--upload-pack=x.git"},
        {"outside the base", "http://127.0.0.1:1/git/o/n.git"},
        {"another scheme", "ext::sh -c touch% /tmp/pwned"},
        {"climbing out", base + "../o/n.git"},
    };
    for (const auto& c : cases) {
        // Every case must fail with RepositoryError specifically, not merely any exception.
        EXPECT_THROW(runUntilDone(Info::ensureClone(c.url, base, folder)), RepositoryError) << c.what;
    }
    // No refused address may leave anything in the clone folder.
    EXPECT_TRUE(entries(folder).empty());
}

TEST_F(Repository, ThemeRepositoryClonesAndGoesToThePicker) {
    auto rec = gh.addRepo("jnsh", "arc-theme", &GitHubFixture::arcTheme);
    std::string c = clone(rec);
    // The clone lands in the clone folder under the repository's name.
    EXPECT_EQ(c, folder + "/arc-theme");
    EXPECT_TRUE(FileIO::exists(c + "/gtk-3.0/gtk-dark.css"));
    // A clone with a gtk-3.0 folder at its root plans as Packages, with the clone itself as the
    // only package.
    auto plan = runUntilDone(Info::plan(c));
    EXPECT_EQ(plan.kind, Info::Plan::Kind::Packages);
    EXPECT_EQ(plan.packages, std::vector<std::string>{c});
    // A second install on the same page uses the clone it has.
    int before = static_cast<int>(gh.server.requests().size());
    EXPECT_EQ(clone(rec), c);
    EXPECT_EQ(static_cast<int>(gh.server.requests().size()), before);

    // destination with true resolves to the home's .themes folder, as the two checks below show.
    runUntilDone(PackageCopy::copy(plan.packages[0], PackageCopy::destination(home.path(), true)));
    EXPECT_TRUE(home.exists(".themes/arc-theme/gtk-3.0/gtk.css"));
    EXPECT_TRUE(home.exists(".themes/arc-theme/gnome-shell/gnome-shell.css"));
}

TEST_F(Repository, MissingRepositoryAndRootScript) {
    // A repository the server does not know makes the clone throw.
    EXPECT_THROW(clone(gh.record("nobody", "nothing")), std::exception);
    auto rec = gh.addRepo("maker", "scripted", [](const std::string& t) {
        // The folder is passed to bash as "$1" rather than spliced into the script text.
        torvia::test::run({"bash", "-c", "printf '#!/bin/sh\\ntouch ran\\n' > \"$1/install.sh\"", "bash", t});
        GitHubFixture::numixTheme(t + "/Numix");
    });
    // An install.sh at the clone's root makes the plan RootScript even though a theme folder is
    // also present.
    EXPECT_EQ(runUntilDone(Info::plan(clone(rec))).kind, Info::Plan::Kind::RootScript);
}

TEST_F(Repository, CloneRepoCopiesIntoTheChosenFolder) {
    auto rec = gh.addRepo("numixproject", "numix-gtk-theme", &GitHubFixture::numixTheme);
    const std::string chosen = home.at("Projects");
    FileIO::makeDirs(chosen);
    // Snapshot of the private folder, compared afterwards to prove its clone is removed.
    const auto fixtureOnly = entries(tmp.path());
    runUntilDone(Info::cloneInto(rec["clone_url"], gh.hosts().cloneBase, tmp.path(), chosen));
    EXPECT_TRUE(home.exists("Projects/numix-gtk-theme/gtk-3.0/gtk.css"));
    // .git survives, so the chosen folder receives the whole repository, not only its files.
    EXPECT_TRUE(home.exists("Projects/numix-gtk-theme/.git"));
    // Only the chosen folder holds the clone: the private one is gone.
    EXPECT_EQ(entries(tmp.path()), fixtureOnly);
    // A failing clone must leave both the private folder and the chosen folder as they were.
    EXPECT_THROW(
        runUntilDone(Info::cloneInto(gh.record("a", "b")["clone_url"], gh.hosts().cloneBase, tmp.path(), chosen)),
        std::exception);
    EXPECT_EQ(entries(tmp.path()), fixtureOnly);
    EXPECT_EQ(entries(chosen), std::vector<std::string>{"numix-gtk-theme"});
}

TEST(Packager, ArchivesUnpackIntoFoldersOfTheirOwnThenTheSearchFindsThem) {
    TempHome t;
    const std::string repo = t.at("repo");
    GitHubFixture::numixTheme(t.at("src/Numix"));
    GitHubFixture::papirusIcons(t.at("src/Papirus"));
    FileIO::makeDirs(repo + "/packs");
    // One archive at the repository's top and one in a subfolder, so the unpacked layout must
    // mirror relative paths.
    packFolder(t.at("src"), repo + "/Numix.zip", {"Numix"});
    packFolder(t.at("src"), repo + "/packs/Papirus.tar.xz", {"Papirus"});
    // An archive inside an archive stays packed.
    packFolder(t.at("src"), t.at("src/inner.zip"), {"Numix"});
    // outer.tgz carries inner.zip, which must stay packed: unpacking goes one level deep.
    packFolder(t.at("src"), repo + "/outer.tgz", {"inner.zip"});
    const auto clone = listing(repo);

    bool asked = false;
    runUntilDone(ThemePackager::processDirectory(repo, [&](std::string) -> Task<void> {
        asked = true;
        co_return;
    }));
    // No install.sh exists, so the script callback is never called.
    EXPECT_FALSE(asked);
    const std::string unpacked = ThemePackager::unpackFolder(repo);
    // The unpack folder is a sibling of the clone with ".unpacked" appended.
    EXPECT_EQ(unpacked, repo + ".unpacked");
    // Each archive unpacks into a folder named after the archive itself, under its relative path.
    EXPECT_TRUE(FileIO::exists(unpacked + "/Numix.zip/Numix/gtk-3.0/gtk.css"));
    EXPECT_TRUE(FileIO::exists(unpacked + "/packs/Papirus.tar.xz/Papirus/index.theme"));
    EXPECT_TRUE(FileIO::exists(unpacked + "/outer.tgz/inner.zip"));
    EXPECT_FALSE(FileIO::exists(unpacked + "/outer.tgz/Numix"));
    // The clone itself is as git left it.
    EXPECT_EQ(listing(repo), clone);
    auto found = runUntilDone(ThemePackager::searchDirForThemesRecursively(unpacked));
    // The search returns only the two theme folders, not the still-packed inner.zip.
    EXPECT_EQ(found,
              (std::vector<std::string>{unpacked + "/Numix.zip/Numix", unpacked + "/packs/Papirus.tar.xz/Papirus"}));

    // Unpacking again starts from fresh folders.
    t.write("repo.unpacked/Numix.zip/Numix/stale", "x");
    // An empty callback is allowed when no script is present.
    runUntilDone(ThemePackager::processDirectory(repo, {}));
    // The stale file is gone, so each run rebuilds the unpack folders from scratch.
    EXPECT_FALSE(FileIO::exists(unpacked + "/Numix.zip/Numix/stale"));
    EXPECT_TRUE(FileIO::exists(unpacked + "/Numix.zip/Numix/gtk-3.0/gtk.css"));
}

// The hostile table through the unpacker, as zip and as tar: the archive is
// refused while it unpacks, and nothing changed in the clone, beside it or
// outside.
TEST(Packager, HostileArchivesTable) {
    TempHome t, outside;
    // The marker file lets the listing comparison below detect any write that reaches outside.
    outside.write("kept", "x");
    auto cases = hostileArchives("pack", outside.path());
    // A compressed tar unpacking to far more than it stores.
    cases.push_back({"ratio bomb (xz)", nlohmann::json::parse(R"([{"name":"pack/bomb","zeros":30000000}])"),
                     "times its stored size", false, true});
    int n = 0;
    for (const auto& c : cases) {
        for (const std::string ext : {".zip", ".tar"}) {
            if ((ext == ".zip" && !c.zip) || (ext == ".tar" && !c.tar)) continue;
            SCOPED_TRACE(std::string(c.what) + ext);
            // The counter gives every case and extension a fresh repository.
            const std::string repo = t.at("repo" + std::to_string(n++));
            // The xz case is named .tar.xz so that it is actually compressed.
            const std::string name =
                std::string(c.what).find("(xz)") != std::string::npos ? "pack.tar.xz" : "pack" + ext;
            FileIO::makeDirs(repo);
            makeArchive(repo + "/" + name, c.entries);
            const auto home0 = listing(t.path());
            const auto out0 = listing(outside.path());
            try {
                // Reaching the next line means the archive was accepted, which is a test failure.
                runUntilDone(ThemePackager::processDirectory(repo, {}));
                ADD_FAILURE() << "not refused";
            } catch (const ArchiveError& e) {
                // The refusal's message must contain the case's own reason.
                EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            }
            // What the unpacker may leave: its own empty folder beside the clone.
            EXPECT_EQ(listingBut(t.path(), {"repo" + std::to_string(n - 1) + ".unpacked"}), home0);
            // The unpack folder exists but holds nothing after a refusal.
            EXPECT_TRUE(entries(ThemePackager::unpackFolder(repo)).empty());
            EXPECT_EQ(listing(outside.path()), out0);
        }
    }
}

// Entries are counted while they are written: a tar holds no directory to
// count them first; and bytes and entries count across the archives.
TEST(Packager, EntryCapCountsWhileWriting) {
    TempHome t;
    const std::string repo = t.at("repo");
    FileIO::makeDirs(repo);
    makeArchive(repo + "/many.tar", nlohmann::json::parse(R"([{"name":"pack/%d","kind":"many","count":101}])"));
    ExtractCaps caps;
    // 101 entries against a cap of 100 is refused, while a cap of 101 passes, so reaching the cap
    // exactly is allowed.
    caps.maxEntries = 100;
    EXPECT_THROW(runUntilDone(ThemePackager::processDirectory(repo, {}, caps)), ArchiveError);
    EXPECT_TRUE(entries(ThemePackager::unpackFolder(repo)).empty());
    caps.maxEntries = 101;
    runUntilDone(ThemePackager::processDirectory(repo, {}, caps));
    EXPECT_EQ(entries(ThemePackager::unpackFolder(repo) + "/many.tar/pack").size(), 101u);

    // The caps hold for a repository's archives together: two archives,
    // each under them, are refused when together they pass them.
    makeArchive(repo + "/more.tar", nlohmann::json::parse(R"([{"name":"pack/%d","kind":"many","count":60}])"));
    // 101 + 60 = 161 entries across the two tars passes a cap of 150 that each tar alone stays
    // under.
    caps.maxEntries = 150;
    try {
        runUntilDone(ThemePackager::processDirectory(repo, {}, caps));
        ADD_FAILURE() << "not refused";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("more than"), std::string::npos) << e.what();
    }
    // With maxEntries at 0 the run below still succeeds, so 0 lifts the entry cap and only the
    // byte cap applies.
    caps.maxEntries = 0;
    caps.maxBytes = 250000;
    FileIO::removeFile(repo + "/many.tar");
    FileIO::removeFile(repo + "/more.tar");
    makeArchive(repo + "/a.tar", nlohmann::json::parse(R"([{"name":"pack/a","zeros":200000}])"));
    makeArchive(repo + "/b.tar", nlohmann::json::parse(R"([{"name":"pack/b","zeros":200000}])"));
    // 200000 + 200000 = 400000 bytes exceeds 250000, although each archive alone fits.
    EXPECT_THROW(runUntilDone(ThemePackager::processDirectory(repo, {}, caps)), ArchiveError);
    caps.maxBytes = 400000;
    // At a cap of exactly 400000 both archives unpack.
    runUntilDone(ThemePackager::processDirectory(repo, {}, caps));
    EXPECT_EQ(entries(ThemePackager::unpackFolder(repo) + "/b.tar/pack"), std::vector<std::string>{"b"});
}

TEST(Packager, NestedScriptRunsAloneAndNothingInstallableIsEmpty) {
    TempHome t;
    const std::string repo = t.at("repo");
    t.write("repo/README.md", "nothing here");
    // A repository holding only a README yields no themes.
    EXPECT_TRUE(runUntilDone(ThemePackager::searchDirForThemesRecursively(repo)).empty());
    GitHubFixture::numixTheme(t.at("src/Numix"));
    packFolder(t.at("src"), repo + "/Numix.zip", {"Numix"});
    t.write("repo/tools/setup/install.sh", "#!/bin/sh\n");
    std::vector<std::string> asked;
    runUntilDone(ThemePackager::processDirectory(repo, [&](std::string f) -> Task<void> {
        asked.push_back(f);
        co_return;
    }));
    // The callback receives the folder holding the nested install.sh, not the script's own path.
    EXPECT_EQ(asked, std::vector<std::string>{repo + "/tools/setup"});
    // The archive is not unpacked into the clone itself.
    EXPECT_FALSE(FileIO::exists(repo + "/Numix"));

    testing::internal::CaptureStdout();
    runUntilDone(ThemePackager::processDirectory(t.at("missing"), {}));
    EXPECT_TRUE(runUntilDone(ThemePackager::searchDirForThemesRecursively(t.at("missing"))).empty());
    // A missing directory throws nothing: processing prints a notice to stdout and the search
    // returns an empty list.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("The directory does not exist."), std::string::npos);
}

TEST(Packager, TerminalCommandKeepsTheFolderOutOfTheScript) {
    // The folder name carries quotes and a command, so it would run if it were pasted into the
    // script text.
    auto argv = ThemePackager::terminalCommand("/tmp/x\"; rm -rf ~; \"");
    ASSERT_EQ(argv.size(), 8u);
    EXPECT_EQ(argv[0], "gnome-terminal");
    // The script text is fixed and refers to the folder only as "$1".
    EXPECT_EQ(argv[5], "cd -- \"$1\" && exec ./install.sh");
    // The folder goes through verbatim as the last argument.
    EXPECT_EQ(argv[7], "/tmp/x\"; rm -rf ~; \"");
    // The script text runs the folder's own install.sh, found through the argument.
    TempHome t;
    t.write("odd \"dir\"/install.sh", "#!/bin/sh\ntouch \"$PWD/ran\"\n");
    chmod(t.at("odd \"dir\"/install.sh").c_str(), 0755);
    // From index 3 the argument list is the bash invocation: bash, -c, the script, the name for $0
    // and the folder.
    std::vector<std::string> bash(argv.begin() + 3, argv.end());
    bash.back() = t.at("odd \"dir\"");
    EXPECT_EQ(torvia::test::run(bash).status, 0);
    // The script ran with the quoted folder as its working directory.
    EXPECT_TRUE(t.exists("odd \"dir\"/ran"));
}

TEST(Packager, HostileArchivesAreRefusedBeforeUnpacking) {
    TempHome t, outside;
    using nlohmann::json;
    const std::string out = outside.path();
    struct Case {
        const char* what;
        json entries;
    } cases[] = {
        {"climbing member", json::array({{{"name", "../x"}, {"kind", "file"}, {"data", "x"}}})},
        {"absolute member", json::array({{{"name", out + "/abs"}, {"kind", "file"}, {"data", "x"}}})},
        {"write through a link", json::array({{{"name", "l"}, {"kind", "link"}, {"target", out}},
                                              {{"name", "l/planted"}, {"kind", "file"}, {"data", "x"}}})},
        {"link out", json::array({{{"name", "theme/l"}, {"kind", "link"}, {"target", "../../.."}}})},
        {"device", json::array({{{"name", "fifo"}, {"kind", "fifo"}}})},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const char* ext : {".zip", ".tar"}) {
            // A fifo is only built as a tar, so the device case skips its zip form.
            if (std::string(ext) == ".zip" && std::string(c.what) == "device") continue;
            const std::string repo = t.at("repo" + std::to_string(n++));
            FileIO::makeDirs(repo);
            makeArchive(repo + "/pack" + ext, c.entries);
            EXPECT_THROW(runUntilDone(ThemePackager::processDirectory(repo, {})), ArchiveError) << c.what << ext;
            // After each refusal the repository holds nothing but the archive it was given.
            EXPECT_EQ(entries(repo), std::vector<std::string>{std::string("pack") + ext}) << c.what << ext;
        }
    }
    // The outside home still holds just the two entries it started with, so neither the absolute
    // member nor the link reached it.
    EXPECT_EQ(entries(out), (std::vector<std::string>{".config", "Documents"}));
    // The climbing member did not land one level above the repository.
    EXPECT_FALSE(FileIO::exists(t.at("x")));
}
