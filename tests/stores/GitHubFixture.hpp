// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback stand-in for the code-hosting service: the REST API (search
// answers and repository records), repository web pages, raw files, and
// bare git repositories served over git's dumb HTTP protocol. Repositories
// are made at test time from real Debian themes and icon packs.
#pragma once

#include "stores/StoreHosts.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TempHome.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace torvia::test {

class GitHubFixture {
public:
    GitHubFixture();

    LoopbackServer server;
    TempHome root; // the server's files (bare repositories, web pages)

    // api "<base>/api", web "<base>/web", www "<base>/www", raw "<base>/raw",
    // clone base "<base>/git/".
    StoreHosts hosts() const;

    // A record in the service's shape, clone_url "<base>/git/<owner>/<name>.git".
    nlohmann::json record(const std::string& owner, const std::string& name,
                          const std::string& description = "A theme") const;
    // A search answer holding these records.
    static std::string searchAnswer(const std::vector<nlohmann::json>& records);

    // Serves a bare repository "<owner>/<name>.git" whose work tree fill()
    // makes (called with the work-tree folder); returns its record.
    nlohmann::json addRepo(const std::string& owner, const std::string& name,
                           const std::function<void(const std::string& tree)>& fill);
    // Serves a repository web page for "<owner>/<name>".
    void addPage(const std::string& owner, const std::string& name, const std::string& html);

    // Queries of the search path, raw (as the server got them).
    std::vector<std::string> searchQueries() const;

    // Work-tree fillers from the real themes on this machine.
    static void arcTheme(const std::string& dir);     // a copy of Arc (GTK 3, GTK 4, Shell)
    static void numixTheme(const std::string& dir);   // Numix's GTK 3 stylesheets
    static void papirusIcons(const std::string& dir); // a few sizes of Papirus
};

// Makes a zip or tar archive of the folder's content (run in the folder).
void packFolder(const std::string& folder, const std::string& archive, const std::vector<std::string>& members);

} // namespace torvia::test
