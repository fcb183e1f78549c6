// SPDX-License-Identifier: GPL-3.0-or-later
// The choice between installing the newest release in place and opening its
// web page, made from the remote version document.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace torvia {

struct UpdateChoice {
    bool install = false; // push the updater page on `address`
    std::string address;  // the archive, or the page to open in the browser
    std::string sha256;   // the archive's published digest (install only)
    // Why a release that asks for the in-app install ("autoinstall") opens
    // in the browser instead; empty otherwise.
    std::string reason;
};

class AppUpdate {
public:
    // Installs in place only when the release asks for it ("autoinstall"),
    // names its archive ("link") and publishes the archive's SHA-256
    // ("sha256"), and the archive is served over https (or from
    // `httpBase`, a build setting that only tests set). Otherwise the link
    // opens in the browser, or the supporter page when there is none; for a
    // release that asked for the install, the choice says why not.
    static UpdateChoice choose(const nlohmann::ordered_json& latestVers, const std::string& supporterPage,
                               const std::string& httpBase);

    // The maker's supporter page and the http base an archive may come from
    // (build settings; the end-to-end road points the base at its server).
    static std::string supporterPage;
    static std::string httpBase;

    // Acts on the choice for AppData::latestVers: pushes the updater page
    // (pageLinks().showUpdater) and waits until it is left, or opens the
    // address in the browser (printing the choice's reason first); raises
    // "Could not launch <address>".
    static Task<void> update();

    // A digest as the version document may carry it: 64 hex digits.
    static bool isDigest(const std::string& text);
};

} // namespace torvia
