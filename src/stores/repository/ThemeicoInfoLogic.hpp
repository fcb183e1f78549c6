// SPDX-License-Identifier: GPL-3.0-or-later
// What the repository page does apart from its widgets: the screenshots
// linked from the repository's web page (cached), the clone that an install
// works on, the "Clone Repo" copy, and the decision of how a clone installs.
#pragma once

#include "platform/Task.hpp"
#include "stores/StoreHosts.hpp"

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

class ThemeicoInfoLogic {
public:
    // "<home>/.RuoData/cache/search/results/"
    static std::string cacheRoot(const std::string& home);
    // "<cacheRoot><name>/<name>.json"; nothing when the record's name is
    // not one safe folder name.
    static std::optional<std::string> pageCacheFile(const std::string& cacheRoot, const nlohmann::json& record);
    // "<web>/<full_name>"; nothing unless full_name is "<owner>/<name>"
    // made of safe names.
    static std::optional<std::string> pageAddress(const std::string& web, const nlohmann::json& record);

    // The ".png" links of a web page in document order: hrefs ending
    // ".png" (case counts); one not starting "https:/" is a path on the
    // service, rewritten to the raw host ("file:///" becomes two blanks,
    // "/blob/" becomes "/").
    static std::vector<std::string> extractPngLinks(const std::string& html, const std::string& raw);
    // The links without repeats, first of each kept.
    static std::vector<std::string> unique(const std::vector<std::string>& links);

    // The screenshots of a repository: its web page from the cache or
    // downloaded into it, its links rewritten and de-duplicated. Raises
    // when the page cannot be had, and Cancelled once the cancellable is
    // cancelled (the page closed).
    static Task<std::vector<std::string>> screenshots(StoreHosts hosts, std::string cacheRoot, nlohmann::json record,
                                                      Glib::RefPtr<Gio::Cancellable> cancellable = {});

    // A new private folder for clones under tempRoot (mode 0700).
    static std::string makeCloneFolder(const std::string& tempRoot);
    // Clones cloneUrl into "<folder>/<clone name>" unless that exists and
    // returns the clone folder. Only addresses below cloneBase are cloned,
    // without terminal prompts. Raises when the address or its name is
    // refused, git fails, or the clone folder is missing afterwards.
    static Task<std::string> ensureClone(std::string cloneUrl, std::string cloneBase, std::string folder);

    // "Clone Repo": a fresh private clone copied into chosen as
    // "<chosen>/<clone name>", then the private clone removed. Raises with
    // the failing step's text; what was copied stays.
    static Task<void> cloneInto(std::string cloneUrl, std::string cloneBase, std::string tempRoot, std::string chosen);

    // Removes every link of the clone that leads out of it (now, through
    // the links on its way, or in a loop) and returns their paths; run
    // before anything else in the clone is read. Raises RepositoryError
    // when the clone cannot be listed or a link cannot be removed.
    static std::vector<std::string> dropLinksOut(const std::string& clone);

    // How a clone installs.
    struct Plan {
        enum class Kind { RootScript, Packages, Prepare } kind = Kind::Prepare;
        std::vector<std::string> packages; // Packages: the clone folder itself
    };
    // A root "install.sh" runs as the official way; a clone that is itself
    // a theme or icon theme goes to the picker; anything else needs the
    // packager first.
    static Task<Plan> plan(std::string cloneFolder);

    static constexpr const char* nothingInstallable = "This repository contains no installable themes or icons!";
    static constexpr const char* officialTried = "Official install method tried.";
    // The question before a downloaded install script runs.
    static std::string scriptQuestion(const std::string& repository, const std::string& script);
};

// An address, name or folder the repository page refused to use.
class RepositoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace torvia
