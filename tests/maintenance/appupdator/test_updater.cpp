// SPDX-License-Identifier: GPL-3.0-or-later
// The self-updater against loopback servers and real zip archives: the choice
// between installing and the browser, the streamed download, the checks and
// the install, and what a failure leaves behind.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "maintenance/appupdator/AppUpdate.hpp"
#include "maintenance/appupdator/AppUpdatorState.hpp"
#include "maintenance/nverspage/NVersPageState.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/ArchiveMaker.hpp"
#include "support/HostileArchives.hpp"
#include "support/LoopbackServer.hpp"
#include "support/OutsideChange.hpp"
#include "support/RunUntilDone.hpp"
#include "support/SavedPageLinks.hpp"
#include "support/TempHome.hpp"
#include "support/UrlRecorder.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

using namespace torvia;
using torvia::test::LoopbackReply;
using torvia::test::LoopbackServer;
using torvia::test::TempHome;
using torvia::test::UrlRecorder;
using torvia::test::waitForOutsideChange;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Answers every connection with the same raw bytes and closes it: for
// answers a well-behaved server library would not give (a body cut short)
// or gives only on request (chunked).
class RawServer {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free loopback port, which
    // getsockname then reads back. The single accepting thread reads each request only up to the
    // blank line that ends its headers, writes the canned bytes whatever path was asked for, and
    // closes the connection.
    explicit RawServer(std::string answer) : answer_(std::move(answer)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        listen(fd_, 4);
        thread_ = std::thread([this] {
            for (;;) {
                int c = accept(fd_, nullptr, nullptr);
                // accept fails once the destructor has shut down and closed the listening socket;
                // that failure is the thread's only way out of the loop.
                if (c < 0) return;
                std::string req;
                char buf[4096];
                while (req.find("\r\n\r\n") == std::string::npos) {
                    ssize_t got = read(c, buf, sizeof buf);
                    if (got <= 0) break;
                    req.append(buf, size_t(got));
                }
                (void)!write(c, answer_.data(), answer_.size());
                close(c);
            }
        });
    }
    // The shutdown wakes the thread blocked in accept, so the join that follows cannot hang.
    ~RawServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    // The path only decorates the address, since every request gets the same answer.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Returns the lowercase hex SHA-256 digest of the bytes, in the form the updater is given as the
// expected digest.
std::string sha256Of(const std::string& bytes) {
    gchar* s =
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(s);
    g_free(s);
    return out;
}

// Every file and folder below `dir`: relative path -> kind, mode and content.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // A missing folder gives an empty map, so comparing against `before` also catches a deleted
    // install. symlink_status records a link's own mode rather than its target's. Links are tested
    // before folders, so a link to a folder is recorded as a link, and the iterator does not
    // descend through it.
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).string();
        auto perms = std::to_string(int(fs::symlink_status(e.path()).permissions()));
        if (e.is_symlink()) out[rel] = "link " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) out[rel] = "dir " + perms;
        else out[rel] = "file " + perms + " " + FileIO::readTextSync(e.path().string());
    }
    return out;
}

class Updater : public ::testing::Test {
protected:
    // The Outcomes test also calls this between cases to rebuild the install. The old launcher
    // appends "old" to $HOME/restarted. The dotfile and the .cache folder are there so the tests
    // can check that an update keeps them. `before` captures the whole tree for later comparison.
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        AppData::DataFile = json::object();
        AppData::latestVers = json::object();
        // The installed program as it is before the update.
        home.write("ruo/apps/Torvia/torviadesk", "#!/bin/sh\necho old >> \"$HOME/restarted\"\n");
        g_chmod(home.at("ruo/apps/Torvia/torviadesk").c_str(), 0755);
        home.write("ruo/apps/Torvia/old-only.txt", "old");
        home.write("ruo/apps/Torvia/.hidden-settings", "keep me");
        home.write("ruo/apps/Torvia/.cache/state", "keep me too");
        before = snapshot(home.at("ruo/apps/Torvia"));
    }
    // Clears the global documents so that later tests do not see this fixture's release data.
    void TearDown() override {
        AppData::latestVers = json::object();
        AppData::DataFile = json::object();
    }

    // Builds a zip from `files` (path -> content; a trailing "/" makes a
    // folder, a leading "+x " an executable file) with the real zip program.
    std::string makeZip(const std::map<std::string, std::string>& files) {
        // Each call builds in its own numbered source folder, so files from consecutive archives
        // never mix.
        const std::string src = home.at("src-" + std::to_string(++zips));
        FileIO::makeDirs(src);
        for (const auto& [path, content] : files) {
            if (path.back() == '/') {
                FileIO::makeDirs(src + "/" + path);
                continue;
            }
            // A "+x " prefix is stripped and sets mode 0755. For example, "+x #!/bin/sh\n" is
            // written as "#!/bin/sh\n" and made executable; every other file gets 0644.
            bool exec = content.rfind("+x ", 0) == 0;
            FileIO::makeDirs(FileIO::parent(src + "/" + path));
            FileIO::writeTextSync(src + "/" + path, exec ? content.substr(3) : content);
            g_chmod((src + "/" + path).c_str(), exec ? 0755 : 0644);
        }
        CommandOptions opts;
        opts.workingDir = src;
        opts.echo = false;
        // zip runs inside src and writes to its parent, so the archive never contains itself, and
        // -y stores links as links. The archive's bytes are then read back, and both the archive
        // and src are removed, so the home holds only what each test puts there.
        runUntilDone(CommandRunner(opts).run({"zip", "-q", "-r", "-y", "../out.zip", "."}));
        std::string bytes = FileIO::readTextSync(home.at("out.zip"));
        FileIO::removeFile(home.at("out.zip"));
        FileIO::removeTree(src);
        return bytes;
    }

    // Runs one update to its end: the restart (recorded by the closer) or an
    // error on the page.
    struct Outcome {
        std::string error;
        bool restarted = false;
        bool lengthKnown = true;
        double downloadProgress = 0, installProgress = 0;
        int redraws = 0;
    };
    // The relaunch hook only records that it was called, so a successful update ends without
    // restarting anything. The state's error, length flag and both progress shares are copied out
    // after start() completes.
    Outcome update(const std::string& url, const std::string& digest) {
        Outcome out;
        AppUpdatorState::Hooks hooks = AppUpdatorState::Hooks::defaults();
        hooks.redraw = [&out] { ++out.redraws; };
        hooks.relaunch = [&out]() -> Task<void> {
            out.restarted = true;
            co_return;
        };
        AppUpdatorState state(home.path(), url, digest, hooks);
        runUntilDone(state.start());
        out.error = state.error;
        out.lengthKnown = state.lengthKnown;
        out.downloadProgress = state.downloadProgress;
        out.installProgress = state.installProgress;
        return out;
    }

    TempHome home;
    std::map<std::string, std::string> before;
    // Counter that names each makeZip source folder.
    int zips = 0;
};

// Installed before anything in the process asks GIO for an application.
const UrlRecorder& recorder = UrlRecorder::get();

} // namespace

// Each release is wrapped under "publicrelease". An install is chosen only when autoinstall is
// true, a link is given, the digest has 64 hex digits, and the link is https or starts with the
// given base followed by a path. The returned digest is lowercase even when the release wrote it
// in capitals. Without a link, the supporter page is the address.
TEST(UpdateChoice, InstallsOnlyAPublishedArchiveOverHttps) {
    const std::string digest(64, 'a');
    const std::string upper(64, 'A');
    struct Case {
        const char* name;
        json release;
        bool install;
        std::string address;
    };
    const std::string base = "http://127.0.0.1:8080";
    const Case cases[] = {
        {"autoinstall with digest",
         {{"autoinstall", true}, {"link", "https://x/t.zip"}, {"sha256", digest}},
         true,
         "https://x/t.zip"},
        {"digest in capitals",
         {{"autoinstall", true}, {"link", "https://x/t.zip"}, {"sha256", upper}},
         true,
         "https://x/t.zip"},
        {"no digest: browser", {{"autoinstall", true}, {"link", "https://x/t.zip"}}, false, "https://x/t.zip"},
        {"short digest: browser",
         {{"autoinstall", true}, {"link", "https://x/t.zip"}, {"sha256", "abc"}},
         false,
         "https://x/t.zip"},
        {"autoinstall without link: supporter page",
         {{"autoinstall", true}, {"sha256", digest}},
         false,
         "https://support.example/me"},
        {"autoinstall off: link in browser",
         {{"autoinstall", false}, {"link", "https://x/r"}, {"sha256", digest}},
         false,
         "https://x/r"},
        {"autoinstall absent", {{"link", "https://x/r"}}, false, "https://x/r"},
        {"plain http: browser",
         {{"autoinstall", true}, {"link", "http://x/t.zip"}, {"sha256", digest}},
         false,
         "http://x/t.zip"},
        {"the test base",
         {{"autoinstall", true}, {"link", base + "/t.zip"}, {"sha256", digest}},
         true,
         base + "/t.zip"},
        {"a longer port is not the base",
         {{"autoinstall", true}, {"link", base + "1/t.zip"}, {"sha256", digest}},
         false,
         base + "1/t.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the one plain-http base that may be installed from; the "longer
        // port" case shows that 8080 followed by 1 does not count as the base.
        UpdateChoice got = AppUpdate::choose(json{{"publicrelease", c.release}}, "https://support.example/me", base);
        EXPECT_EQ(got.install, c.install);
        EXPECT_EQ(got.address, c.address);
        if (c.install) {
            EXPECT_EQ(got.sha256, digest);
        }
    }
    // A document without "publicrelease", or with a non-object there, falls back to the supporter
    // page.
    EXPECT_EQ(AppUpdate::choose(json::object(), "https://s", "").address, "https://s");
    EXPECT_EQ(AppUpdate::choose(json{{"publicrelease", 3}}, "https://s", "").address, "https://s");
    // Without the build setting, no http address is fetched.
    EXPECT_FALSE(AppUpdate::choose(json{{"publicrelease", cases[8].release}}, "https://s", "").install);
}

// A release that asks for the in-app install but cannot have it says why,
// in the text printed when About's "Update" or the new-version page's
// " Download " opens the browser instead.
TEST(UpdateChoice, AReleaseThatCannotBeInstalledInPlaceSaysWhy) {
    // Each release asks for autoinstall but fails exactly one condition. The reason must name that
    // condition and mention the browser.
    const std::string digest(64, 'a');
    const struct {
        json release;
        std::string says;
    } cases[] = {
        {{{"autoinstall", true}, {"link", "https://x/t.zip"}}, "no \"sha256\""},
        {{{"autoinstall", true}, {"link", "https://x/t.zip"}, {"sha256", "abc"}}, "not 64 hex digits"},
        {{{"autoinstall", true}, {"sha256", digest}}, "names no archive"},
        {{{"autoinstall", true}, {"link", "http://x/t.zip"}, {"sha256", digest}}, "not served over https"},
    };
    for (const auto& c : cases) {
        const UpdateChoice got = AppUpdate::choose(json{{"publicrelease", c.release}}, "https://s", "");
        EXPECT_FALSE(got.install) << c.release.dump();
        EXPECT_NE(got.reason.find(c.says), std::string::npos) << got.reason;
        EXPECT_NE(got.reason.find("browser"), std::string::npos) << got.reason;
    }
    // Nothing to say when the release opens in the browser by its own choice.
    EXPECT_EQ(AppUpdate::choose(json{{"publicrelease", {{"link", "https://x/r"}}}}, "https://s", "").reason, "");
    // A release that does qualify for the install carries an empty reason too.
    EXPECT_EQ(AppUpdate::choose(
                  json{{"publicrelease", {{"autoinstall", true}, {"link", "https://x/t.zip"}, {"sha256", digest}}}},
                  "https://s", "")
                  .reason,
              "");
}

// Builds real archives of every layout and serves them over loopback, chunked or cut off. Each
// case runs a full update from a freshly rebuilt install. Failures must leave the install byte for
// byte as it was. Successes either run the release's own script or swap in the bundle.
TEST_F(Updater, Outcomes) {
    // A top folder holding bundle/; its launcher appends "new". The bundle's install.sh and its
    // dotfile are expected not to end up in the install.
    const std::string bundle = makeZip({
        {"Torvia-1.7/bundle/torviadesk", "+x #!/bin/sh\necho new >> \"$HOME/restarted\"\n"},
        {"Torvia-1.7/bundle/lib/data.txt", "new data"},
        {"Torvia-1.7/bundle/install.sh", "+x #!/bin/sh\n"},
        {"Torvia-1.7/bundle/.hidden-in-bundle", "not copied"},
    });
    // The script writes its working directory to "ran", which shows it was run from inside the
    // unpacked top folder.
    const std::string silent = makeZip({
        {"Torvia-1.7/silentInstall.sh", "pwd > ran\n"},
    });
    const std::string failingScript = makeZip({{"Torvia-1.7/silentInstall.sh", "exit 3\n"}});
    // These three fail the layout checks: a file with no top folder, two top folders, and a top
    // folder with neither a script nor a bundle.
    const std::string noTop = makeZip({{"silentInstall.sh", "x"}});
    const std::string twoTops = makeZip({{"a/bundle/torviadesk", "x"}, {"b/bundle/torviadesk", "x"}});
    const std::string neither = makeZip({{"Torvia-1.7/readme.txt", "x"}});
    // Writes entries from a JSON spec through the archive helper and returns the archive's bytes,
    // leaving no file behind.
    auto hostile = [&](const nlohmann::json& spec) {
        torvia::test::makeArchive(home.at("hostile.zip"), spec);
        std::string bytes = FileIO::readTextSync(home.at("hostile.zip"));
        FileIO::removeFile(home.at("hostile.zip"));
        return bytes;
    };
    // Unpacked under torviaUpdate, "T/../../escaped" would land at home/escaped, which is why
    // failures check that this file does not exist.
    const std::string escaping = hostile(nlohmann::json::parse(R"([
        {"name":"T/bundle/torviadesk","kind":"file","data":"x"},
        {"name":"T/../../escaped","kind":"file","data":"x"}])"));
    // A link inside the bundle whose target climbs out of the top folder.
    const std::string linkOut = hostile(nlohmann::json::parse(R"([
        {"name":"T/bundle/torviadesk","kind":"file","data":"x"},
        {"name":"T/bundle/lib","kind":"link","target":"../../../../.ssh"}])"));

    LoopbackServer server;
    // Registers the bytes at the path and returns the full address, so each case's URL is built in
    // place.
    auto serve = [&](const std::string& path, const std::string& bytes) {
        server.on(path, LoopbackReply{200, bytes, "application/zip"});
        return server.baseUrl() + path;
    };
    server.on("/missing.zip", LoopbackReply::error(404, "no"));
    // Chunked framing is written by hand in 1000-byte pieces, each preceded by its size in hex and
    // ended by a zero-size chunk. A 2500-byte archive, for example, becomes chunks of 3e8, 3e8 and
    // 1f4.
    std::string chunkedAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nTransfer-Encoding: chunked\r\n"
                                "Connection: close\r\n\r\n";
    for (size_t at = 0; at < bundle.size(); at += 1000) {
        std::string piece = bundle.substr(at, 1000);
        char size[16];
        g_snprintf(size, sizeof size, "%zx", piece.size());
        chunkedAnswer += std::string(size) + "\r\n" + piece + "\r\n";
    }
    chunkedAnswer += "0\r\n\r\n";
    RawServer chunked(chunkedAnswer);
    // Declares the full Content-Length but sends only half the bytes before closing, so the
    // download ends early.
    RawServer cutOff(
        "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " + std::to_string(bundle.size()) +
        "\r\nConnection: close\r\n\r\n" + bundle.substr(0, bundle.size() / 2));

    struct Case {
        const char* name;
        std::string url;
        std::string digest;
        const char* error; // part of the page's error; empty: success
        bool bundleInstalled;
    };
    // In "wrong digest" the real bundle is served but checked against the digest of "other", so
    // only the checksum can fail.
    const Case cases[] = {
        {"404", server.baseUrl() + "/missing.zip", sha256Of(bundle), "answered 404", false},
        {"cut off halfway", cutOff.url("/t.zip"), sha256Of(bundle), "could not be downloaded", false},
        {"wrong digest", serve("/bundle.zip", bundle), sha256Of("other"), "checksum", false},
        {"no top folder", serve("/notop.zip", noTop), sha256Of(noTop), "not a folder", false},
        {"two top folders", serve("/two.zip", twoTops), sha256Of(twoTops), "more than one top entry", false},
        {"entry outside the top folder", serve("/escaping.zip", escaping), sha256Of(escaping), "refused", false},
        {"link out of the top folder", serve("/linkout.zip", linkOut), sha256Of(linkOut), "refused", false},
        {"neither script nor bundle", serve("/neither.zip", neither), sha256Of(neither), "neither", false},
        {"failing install script", serve("/failing.zip", failingScript), sha256Of(failingScript),
         "install script failed", false},
        {"install script", serve("/silent.zip", silent), sha256Of(silent), "", false},
        {"bundle with a length", serve("/bundle.zip", bundle), sha256Of(bundle), "", true},
        {"bundle, chunked", chunked.url("/t.zip"), sha256Of(bundle), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each update starts from the program as it was, with a leftover
        // unpacking folder from an earlier attempt.
        FileIO::removeTree(home.at("ruo/apps/Torvia"));
        FileIO::removeTree(home.at("torviaUpdate"));
        FileIO::removeFile(home.at("torvia.zip"));
        // After the tree is removed, SetUp rewrites the same install and recomputes `before`.
        SetUp();
        // Every successful update must remove this leftover from an earlier attempt.
        home.write("torviaUpdate/leftover/file", "old attempt");

        Outcome got = update(c.url, c.digest);

        // Failures must leave the install unchanged, no .Torvia-update staging folder, and no file
        // escaped into the home.
        if (*c.error) {
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
            EXPECT_FALSE(got.restarted);
            EXPECT_EQ(snapshot(home.at("ruo/apps/Torvia")), before);
            EXPECT_FALSE(home.exists("ruo/apps/.Torvia-update"));
            EXPECT_FALSE(home.exists("escaped"));
            continue;
        }
        EXPECT_EQ(got.error, "");
        EXPECT_TRUE(got.restarted);
        // Both progress shares end exactly at 1.0, and the page redrew more than five times along
        // the way.
        EXPECT_EQ(got.downloadProgress, 1.0);
        EXPECT_EQ(got.installProgress, 1.0);
        EXPECT_GT(got.redraws, 5);
        EXPECT_FALSE(home.exists("torviaUpdate/leftover"));
        if (!c.bundleInstalled) {
            // The release's own installer ran in its folder; the program, the
            // download and the unpacked folder stay.
            EXPECT_EQ(home.read("torviaUpdate/Torvia-1.7/ran"), home.at("torviaUpdate/Torvia-1.7") + "\n");
            EXPECT_TRUE(home.exists("torvia.zip"));
            EXPECT_EQ(snapshot(home.at("ruo/apps/Torvia")), before);
            continue;
        }
        // Only the server that sends Content-Length lets the length be known; the chunked answer
        // gives none.
        EXPECT_EQ(got.lengthKnown, std::string(c.name) == "bundle with a length");
        auto after = snapshot(home.at("ruo/apps/Torvia"));
        EXPECT_EQ(home.read("ruo/apps/Torvia/lib/data.txt"), "new data");
        // Dotfiles of the old install survive and files found only in the old install are gone.
        // The bundle's install.sh and its dotfile are not copied. The download, the unpacking
        // folder and the staging and previous-copy folders are all removed.
        EXPECT_EQ(after[".hidden-settings"], before[".hidden-settings"]);
        EXPECT_EQ(after[".cache/state"], before[".cache/state"]);
        EXPECT_FALSE(after.count("old-only.txt"));
        EXPECT_FALSE(after.count("install.sh"));
        EXPECT_FALSE(after.count(".hidden-in-bundle"));
        EXPECT_FALSE(home.exists("torviaUpdate"));
        EXPECT_FALSE(home.exists("torvia.zip"));
        EXPECT_FALSE(home.exists("ruo/apps/.Torvia-update"));
        EXPECT_FALSE(home.exists("ruo/apps/.Torvia-previous"));
    }
}

// The hostile table through the update: each release archive is refused
// while it unpacks, the page shows why, the installed program is as it was
// and nothing changed in the home but the download, nor outside it.
TEST_F(Updater, HostileArchivesTable) {
    // `outside` is the target that the hostile entries aim at; its listing is compared before and
    // after each update.
    TempHome outside;
    outside.write("kept", "x");
    LoopbackServer server;
    int n = 0;
    for (const auto& c : torvia::test::hostileArchives("T", outside.path())) {
        // Only the cases that apply to zip archives are run here.
        if (!c.zip) continue;
        SCOPED_TRACE(c.what);
        auto spec = c.entries;
        // A launcher entry is put first, so every archive has a valid bundle layout and only the
        // hostile entries can get it refused.
        spec.insert(spec.begin(), nlohmann::json{{"name", "T/bundle/torviadesk"}, {"data", "#!/bin/sh\n"}});
        torvia::test::makeArchive(outside.at("release.zip"), spec);
        const std::string bytes = FileIO::readTextSync(outside.at("release.zip"), 64u << 20);
        FileIO::removeFile(outside.at("release.zip"));
        // Each case gets its own path (/r0.zip, /r1.zip, ...) on the one server.
        const std::string path = "/r" + std::to_string(n++) + ".zip";
        server.on(path, LoopbackReply{200, bytes, "application/zip"});
        // The previous case's download is removed before the listing is taken; afterwards,
        // listingBut ignores the new torvia.zip.
        FileIO::removeFile(home.at("torvia.zip"));
        const auto home0 = torvia::test::listing(home.path());
        const auto out0 = torvia::test::listing(outside.path());

        Outcome got = update(server.baseUrl() + path, sha256Of(bytes));

        EXPECT_NE(got.error.find("The update archive was refused: "), std::string::npos) << got.error;
        EXPECT_NE(got.error.find(c.why), std::string::npos) << got.error;
        EXPECT_FALSE(got.restarted);
        EXPECT_FALSE(home.exists("torviaUpdate"));
        EXPECT_EQ(torvia::test::listingBut(home.path(), {"torvia.zip"}), home0);
        EXPECT_EQ(torvia::test::listing(outside.path()), out0);
    }
}

// Caps count what is written, whatever the archive declares.
TEST_F(Updater, CapsStopTheUnpacking) {
    // Two entries of 300000 bytes each make 600000 bytes against a cap of 500000. The first entry
    // fits and the second crosses the cap, so the count of written bytes stops the unpacking.
    LoopbackServer server;
    const std::string bundle =
        makeZip({{"T/bundle/torviadesk", std::string(300000, 'x')}, {"T/bundle/b", std::string(300000, 'y')}});
    server.on("/t.zip", LoopbackReply{200, bundle, "application/zip"});
    AppUpdatorState::Hooks hooks = AppUpdatorState::Hooks::defaults();
    hooks.relaunch = []() -> Task<void> { co_return; };
    hooks.caps.maxBytes = 500000;
    AppUpdatorState state(home.path(), server.baseUrl() + "/t.zip", sha256Of(bundle), hooks);
    runUntilDone(state.start());
    EXPECT_NE(state.error.find("more than 500000 bytes unpacked"), std::string::npos) << state.error;
    EXPECT_FALSE(home.exists("torviaUpdate"));
    EXPECT_EQ(snapshot(home.at("ruo/apps/Torvia")), before);
}

TEST_F(Updater, BundleUpdateRestartsTheNewProgram) {
    // The production restart: the installed program is started from the
    // home folder and this one closes.
    const std::string bundle = makeZip({
        {"T/bundle/torviadesk", "+x #!/bin/sh\necho new >> \"$HOME/restarted\"\n"},
    });
    LoopbackServer server;
    server.on("/t.zip", LoopbackReply{200, bundle, "application/zip"});
    // The real restart runs the launcher, which writes to $HOME/restarted, so HOME is pointed at
    // the temporary home and restored afterwards.
    std::string savedHome = g_getenv("HOME") ? g_getenv("HOME") : "";
    g_setenv("HOME", home.path().c_str(), TRUE);
    bool closed = false;
    // The closer records the close instead of closing a window.
    appWindow::setCloser([&closed] { closed = true; });

    AppUpdatorState::Hooks hooks = AppUpdatorState::Hooks::defaults();
    AppUpdatorState state(home.path(), server.baseUrl() + "/t.zip", sha256Of(bundle), hooks);
    // The update is spawned instead of run to completion, because the restart and the close happen
    // outside this call. The wait gives both up to 15000 ms.
    spawn(state.start());
    EXPECT_TRUE(waitForOutsideChange([&] { return closed && home.exists("restarted"); }, 15000));
    appWindow::setCloser({});
    g_setenv("HOME", savedHome.c_str(), TRUE);
    EXPECT_EQ(state.error, "");
    // A single "new" line shows that the new launcher ran and the old one did not.
    EXPECT_EQ(home.read("restarted"), "new\n");
}

TEST_F(Updater, UpdateOpensTheBrowserWithoutADigest) {
    const UrlRecorder& urls = recorder;
    urls.clear();
    bool pushed = false;
    torvia::test::SavedPageLinks saved;
    // showUpdater is replaced so that pushing the updater page can be detected without any
    // interface.
    pageLinks().showUpdater = [&pushed](std::string, std::string) -> Task<void> {
        pushed = true;
        co_return;
    };
    // autoinstall with a link but no sha256 sends the link to the browser. The next document has
    // no link, so the supporter page is opened.
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.7.0","autoinstall":true,
                                            "link":"https://releases.example/torvia-1.7.zip"}})");
    // Each address is started as a program of its own, so the next one is
    // asked for only once the recorder has the first.
    runUntilDone(AppUpdate::update());
    ASSERT_TRUE(urls.waitForCount(1));
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.7.0"}})");
    runUntilDone(AppUpdate::update());
    ASSERT_TRUE(urls.waitForCount(2));
    EXPECT_EQ(urls.opened(),
              (std::vector<std::string>{"https://releases.example/torvia-1.7.zip", AppUpdate::supporterPage}));
    EXPECT_FALSE(pushed);
    // With a digest the updater page is pushed instead.
    AppData::latestVers["publicrelease"] = {{"vers", "1.7.0"},
                                            {"autoinstall", true},
                                            {"link", "https://releases.example/t.zip"},
                                            {"sha256", std::string(64, 'f')}};
    runUntilDone(AppUpdate::update());
    EXPECT_TRUE(pushed);
    // The count is still two, so the update with a digest opened nothing in the browser.
    EXPECT_EQ(urls.opened().size(), 2u);
}

TEST_F(Updater, NewVersionPageSkipAndFeatures) {
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.7.0","versInt":170,
        "features":{"Faster":{"desc":"Starts in half the time"},"Prettier":{"desc":"New cards","imgLink":"https://p/1.png"}}},
        "leastVersInt":100})");
    // Skip counts keyed by the skipped version's number as a string.
    AppData::DataFile["lastVersSkipped"] = json{{"160", 3}, {"150", 1}};
    // A page built with false refuses to skip and leaves the counts untouched.
    NVersPageState locked(false);
    EXPECT_FALSE(locked.skip());
    EXPECT_EQ(AppData::DataFile["lastVersSkipped"], (json{{"160", 3}, {"150", 1}}));

    NVersPageState page(true);
    EXPECT_EQ(page.vers, "1.7.0");
    EXPECT_EQ(page.versInt, 170);
    ASSERT_EQ(page.features.size(), 2u);
    EXPECT_EQ(page.features[0].title, "Faster");
    EXPECT_EQ(page.features[1].imgLink, std::optional<std::string>("https://p/1.png"));
    // show(i) selects a feature and takes its image link; feature 0 has none, so imgLink is
    // cleared.
    page.show(1);
    EXPECT_EQ(page.imgLink, std::optional<std::string>("https://p/1.png"));
    page.show(0);
    EXPECT_FALSE(page.imgLink);
    EXPECT_TRUE(page.skip());
    // A skip replaces the whole map with the new version's count, dropping the older entries.
    EXPECT_EQ(AppData::DataFile["lastVersSkipped"], (json{{"170", 1}}));

    // A document without "versInt" or "features": the number of "vers" and
    // one view naming the release.
    AppData::latestVers = json::parse(R"({"publicrelease":{"vers":"1.8.2"},"minVersion":"1.0"})");
    NVersPageState plain(true);
    // "1.8.2" with its dots removed gives 182.
    EXPECT_EQ(plain.versInt, 182);
    ASSERT_EQ(plain.features.size(), 1u);
    EXPECT_EQ(plain.features[0].title, "Torvia 1.8.2");
}

// A 200000-byte body is served with a known length, so every progress call has a total. The shares
// must start at 0, end at 1 and never decrease, and the returned size and digest must match the
// body.
TEST_F(Updater, DownloadReportsItsShareAndKeepsToItsCap) {
    std::string body(200000, 'x');
    LoopbackServer server;
    server.on("/big", LoopbackReply{200, body, "application/octet-stream"});
    std::vector<double> shares;
    auto progress = [&shares](std::uint64_t got, std::optional<std::uint64_t> total) {
        ASSERT_TRUE(total);
        shares.push_back(double(got) / double(*total));
    };
    DownloadResult r = runUntilDone(HttpDownload::toFile(server.baseUrl() + "/big", home.at("big"), progress));
    EXPECT_EQ(r.bytes, body.size());
    EXPECT_EQ(r.sha256, sha256Of(body));
    EXPECT_EQ(home.read("big"), body);
    ASSERT_GE(shares.size(), 2u);
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));

    DownloadOptions capped;
    // A cap of 1000 bytes is far below the body, so the download throws HttpError and leaves no
    // partial file.
    capped.maxBytes = 1000;
    EXPECT_THROW(runUntilDone(HttpDownload::toFile(server.baseUrl() + "/big", home.at("capped"), {}, capped)),
                 HttpError);
    EXPECT_FALSE(home.exists("capped"));
}
