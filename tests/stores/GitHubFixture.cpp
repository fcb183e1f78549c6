// SPDX-License-Identifier: GPL-3.0-or-later
#include "GitHubFixture.hpp"

#include "desktop/DesktopSupport.hpp"
#include "platform/FileIO.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace torvia::test {

namespace {

// Runs the command and turns a nonzero exit status into an exception whose text names the first
// two arguments and carries the command's stderr then stdout, so a failing setup step stops the
// test with the tool's own message; every caller passes at least two arguments.
void must(const std::vector<std::string>& argv) {
    Run r = run(argv);
    if (r.status != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed: " + r.err + r.out);
}

// The first few regular files of a folder, copied.
void copySome(const std::string& from, const std::string& to, size_t count) {
    // The target folder is made first so that each cp below has somewhere to write.
    FileIO::makeDirs(to);
    size_t n = 0;
    for (const auto& e : FileIO::list(from)) {
        // Folders and symbolic links are skipped and do not count toward the limit, so only
        // regular files are copied, in the order FileIO::list gives them.
        if (e.isDir || e.isLink) continue;
        must({"cp", "--", e.path, to + "/" + e.name});
        // The counter rises before the check, so with count 5 the loop stops right after the fifth
        // copy; a count of 0 never matches and every regular file is copied.
        if (++n == count) break;
    }
}

} // namespace

GitHubFixture::GitHubFixture() {
    const std::string files = root.path();
    // One handler answers every path; it captures the root folder as a string, not this, and maps
    // URLs straight onto files below that folder.
    server.onAny([files](const LoopbackRequest& req) {
        for (const char* prefix : {"/git/", "/web/", "/raw/"}) {
            // A path that lacks this prefix, or that contains "..", moves on to the next prefix,
            // so a path with ".." matches none and ends at the 404 below.
            if (req.path.rfind(prefix, 0) != 0 || req.path.find("..") != std::string::npos) continue;
            // The whole request path, prefix included, is appended to the root: "/web/o/n" reads
            // root + "/web/o/n", which is where addPage writes and where addRepo puts bare
            // repositories under git/.
            std::string file = files + req.path;
            // Once a prefix has matched, a missing file or a folder leaves the loop at once and
            // gets the 404.
            if (!FileIO::exists(file) || FileIO::isDir(file)) break;
            LoopbackReply r;
            r.body = FileIO::readTextSync(file, FileIO::pictureCap);
            // Only web pages are sent as HTML; git's files and raw files go out as plain bytes.
            r.contentType = std::string(prefix) == "/web/" ? "text/html" : "application/octet-stream";
            return r;
        }
        // The not-found body has the JSON shape of the service's own error answers.
        return LoopbackReply::error(404, "{\"message\":\"Not Found\"}");
    });
}

StoreHosts GitHubFixture::hosts() const {
    std::string b = server.baseUrl();
    // The order is api, web, www, raw, clone base, as the end-to-end program builds them; no
    // handler prefix covers "/www/", so requests there get the 404.
    return {b + "/api", b + "/web", b + "/www", b + "/raw", b + "/git/"};
}

nlohmann::json GitHubFixture::record(const std::string& owner, const std::string& name,
                                     const std::string& description) const {
    // The counts, licence and timestamps are fixed, so records differ only in owner, name and
    // description, and clone_url points into the git/ folder the handler serves.
    return {{"name", name},
            {"full_name", owner + "/" + name},
            {"description", description},
            {"archived", false},
            {"clone_url", server.baseUrl() + "/git/" + owner + "/" + name + ".git"},
            {"owner", {{"login", owner}}},
            {"open_issues_count", 3},
            {"watchers", 42},
            {"license", {{"key", "gpl-3.0"}}},
            {"created_at", "2020-05-01T10:00:00Z"},
            {"updated_at", "2024-02-03T08:30:00Z"}};
}

std::string GitHubFixture::searchAnswer(const std::vector<nlohmann::json>& records) {
    // total_count is the number of records passed in, so the answer claims one complete page
    // holding all of them.
    return nlohmann::json{{"total_count", records.size()}, {"incomplete_results", false}, {"items", records}}.dump();
}

nlohmann::json GitHubFixture::addRepo(const std::string& owner, const std::string& name,
                                      const std::function<void(const std::string&)>& fill) {
    // The work tree lives under trees/, which no handler prefix serves; only the bare clone under
    // git/ is reachable over HTTP.
    const std::string tree = root.at("trees/" + owner + "/" + name);
    const std::string bare = root.at("git/" + owner + "/" + name + ".git");
    FileIO::makeDirs(tree);
    // fill runs before git init, so the single commit made with "add -A" holds whatever fill wrote
    // into the work tree.
    fill(tree);
    must({"git", "-C", tree, "init", "-q", "-b", "main"});
    must({"git", "-C", tree, "add", "-A"});
    // The author identity is passed per command with -c, so the commit does not depend on the
    // machine's git configuration.
    must({"git", "-C", tree, "-c", "user.name=Fixture", "-c", "user.email=fixture@localhost", "commit", "-q", "-m",
          "fixture"});
    FileIO::makeDirs(FileIO::parent(bare));
    must({"git", "clone", "-q", "--bare", tree, bare});
    // update-server-info writes the ref and pack lists that git reads over the dumb HTTP protocol,
    // which is all a static file server can offer.
    must({"git", "-C", bare, "update-server-info"});
    return record(owner, name);
}

void GitHubFixture::addPage(const std::string& owner, const std::string& name, const std::string& html) {
    // Stored at web/<owner>/<name>, so a request for "/web/<owner>/<name>" returns it as
    // text/html.
    root.write("web/" + owner + "/" + name, html);
}

std::vector<std::string> GitHubFixture::searchQueries() const {
    std::vector<std::string> out;
    // Only the path is compared; the query strings are kept raw, in the order the server logged
    // the requests.
    for (const auto& r : server.requests())
        if (r.path == "/api/search/repositories") out.push_back(r.query);
    return out;
}

void GitHubFixture::arcTheme(const std::string& dir) {
    for (const char* part : {"gtk-3.0", "gtk-4.0", "gnome-shell", "index.theme"})
        copyTree(std::string("/usr/share/themes/Arc/") + part, dir + "/" + part);
}

void GitHubFixture::numixTheme(const std::string& dir) {
    FileIO::makeDirs(dir + "/gtk-3.0");
    for (const char* css : {"gtk.css", "gtk-dark.css"})
        must({"cp", "-L", "--", std::string("/usr/share/themes/Numix/gtk-3.0/") + css, dir + "/gtk-3.0/" + css});
    must({"cp", "-L", "--", "/usr/share/themes/Numix/index.theme", dir + "/index.theme"});
}

void GitHubFixture::papirusIcons(const std::string& dir) {
    FileIO::makeDirs(dir);
    must({"cp", "-L", "--", "/usr/share/icons/Papirus/index.theme", dir + "/index.theme"});
    // The index file plus at most five regular app icons from each of three sizes keeps the
    // repository small.
    for (const char* size : {"16x16", "22x22", "24x24"})
        copySome(std::string("/usr/share/icons/Papirus/") + size + "/apps", dir + "/" + size + "/apps", 5);
}

void packFolder(const std::string& folder, const std::string& archive, const std::vector<std::string>& members) {
    FileIO::makeDirs(FileIO::parent(archive));
    std::vector<std::string> argv;
    // Only names longer than ".zip" that end in it are zipped; anything else goes to tar, whose -a
    // picks compression from the archive's suffix.
    if (archive.size() > 4 && archive.substr(archive.size() - 4) == ".zip")
        argv = {"bash", "-c", "cd -- \"$1\" && shift && zip -qry \"$@\"", "bash", folder, archive};
    else argv = {"bash", "-c", "cd -- \"$1\" && shift && tar -caf \"$@\"", "bash", folder, archive};
    // Members follow the archive name on the command line; zip's -r recurses into member folders
    // and -y keeps symbolic links as links.
    argv.insert(argv.end(), members.begin(), members.end());
    must(argv);
}

} // namespace torvia::test
