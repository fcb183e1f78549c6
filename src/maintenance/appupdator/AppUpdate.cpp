// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/appupdator/AppUpdate.hpp"

#include "core/AppData.hpp"
#include "core/JsonText.hpp"
#include "platform/UrlLauncher.hpp"
#include "ui/PageLinks.hpp"

#include "torvia_config.h"

#include <glib.h>

#include <iostream>

namespace torvia {

namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

bool fetchable(const std::string& address, const std::string& httpBase) {
    if (startsWith(address, "https://")) return true;
    // The base must end at a path boundary: "http://127.0.0.1:8080" does not
    // allow "http://127.0.0.1:80801/...".
    if (!startsWith(address, httpBase)) return false;
    return httpBase.back() == '/' || address.size() == httpBase.size() || address[httpBase.size()] == '/';
}

} // namespace

// Upper- and lower-case hex digits are both accepted here; choose lowers the case of the digest
// afterwards.
bool AppUpdate::isDigest(const std::string& t) {
    if (t.size() != 64) return false;
    for (char c : t)
        if (!g_ascii_isxdigit(c)) return false;
    return true;
}

UpdateChoice AppUpdate::choose(const nlohmann::ordered_json& latestVers, const std::string& supporterPage,
                               const std::string& httpBase) {
    // A document that is not an object, or whose "publicrelease" is missing or not an object,
    // leaves an empty object to read the members from.
    nlohmann::ordered_json release = nlohmann::ordered_json::object();
    if (latestVers.is_object()) {
        auto it = latestVers.find("publicrelease");
        if (it != latestVers.end() && it->is_object()) release = *it;
    }
    std::string link = JsonText::member(release, "link");
    std::string digest = JsonText::member(release, "sha256");
    bool autoinstall = JsonText::isTrue(release, "autoinstall");
    // All four conditions must hold to install in place; the reasons below test them in the same
    // order, so the first one that fails is the one reported.
    if (autoinstall && !link.empty() && isDigest(digest) && fetchable(link, httpBase)) {
        // The digest handed to the updater is always in lower case.
        for (char& c : digest) c = g_ascii_tolower(c);
        return {true, link, digest, {}};
    }
    std::string reason;
    if (autoinstall) {
        const std::string head = "The new release asks for the in-app install, but ";
        const std::string tail = "; opening it in the browser instead.";
        if (link.empty()) reason = head + "the version document names no archive (\"publicrelease\" . \"link\")" + tail;
        else if (digest.empty())
            reason = head +
                     "the version document gives no \"sha256\" (the archive's SHA-256, 64 hex digits) "
                     "beside \"link\", so the download cannot be checked" +
                     tail;
        else if (!isDigest(digest)) reason = head + "its \"sha256\" is not 64 hex digits" + tail;
        else reason = head + "its archive " + link + " is not served over https" + tail;
    }
    // The supporter page is used only when there is no link; a release with a link that does not
    // ask for the install opens that link.
    return {false, link.empty() ? supporterPage : link, {}, reason};
}

std::string AppUpdate::supporterPage = TORVIA_SUPPORTER_PAGE;
std::string AppUpdate::httpBase = TORVIA_UPDATE_HTTP_BASE;

Task<void> AppUpdate::update() {
    // The choice is made from AppData::latestVers as it stands when update runs.
    UpdateChoice choice = choose(AppData::latestVers, supporterPage, httpBase);
    if (choice.install) {
        co_await pageLinks().showUpdater(choice.address, choice.sha256);
        co_return;
    }
    // The reason goes only to standard output, just before the browser opens.
    if (!choice.reason.empty()) std::cout << choice.reason << std::endl;
    UrlLauncher::launch(choice.address);
}

} // namespace torvia
