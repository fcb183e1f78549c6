// SPDX-License-Identifier: GPL-3.0-or-later
// The choice between installing the newest release in place and opening its
// web page, made from the remote version document.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace torvia {

struct UpdateChoice {
    bool install = false;  // push the updater page on `address`
    std::string address;   // the archive, or the page to open in the browser
    std::string sha256;    // the archive's published digest (install only)
};

class AppUpdate {
public:
    // Installs in place only when the release asks for it ("autoinstall"),
    // names its archive ("link") and publishes the archive's SHA-256
    // ("sha256"), and the archive is served over https (or from
    // `httpBase`, a build setting that only tests set). Otherwise the link
    // opens in the browser, or the supporter page when there is none.
    static UpdateChoice choose(const nlohmann::ordered_json& latestVers, const std::string& supporterPage,
                               const std::string& httpBase);

    struct Links {
        // Pushes the updater page and completes when it has closed.
        std::function<Task<void>(std::string address, std::string sha256)> showUpdater;
        // Raises "Could not launch <address>".
        std::function<void(const std::string& address)> launchUrl;
        std::string supporterPage;
        std::string httpBase;
    };
    // The production links; the updater page is set where the pages are
    // wired.
    static Links links;

    // Acts on the choice for AppData::latestVers.
    static Task<void> update();

    // A digest as the version document may carry it: 64 hex digits.
    static bool isDigest(const std::string& text);
};

} // namespace torvia
