// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback GNOME Shell extensions website: the legacy query and info
// endpoints in their real shapes, filled from the metadata.json files of the
// extensions packaged on this machine, with real pictures behind the icon
// and screenshot paths.
#pragma once

#include "support/LoopbackServer.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace torvia::test {

class ExtensionsSite {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* dashToDock = "dash-to-dock@micxgx.gmail.com";
    static constexpr const char* userThemes = "user-theme@gnome-shell-extensions.gcampax.github.com";
    // Offered for older Shells only (" Incompatible" on 43).
    static constexpr const char* oldOnly = "windowsNavigator@gnome-shell-extensions.gcampax.github.com";

    // Entries for the packaged extensions, dash-to-dock first and User
    // Themes third in the website's order, 4 to a page.
    ExtensionsSite();

    std::string baseUrl() const { return server.baseUrl(); }
    const std::vector<Json>& entries() const { return entries_; }
    const Json& entry(const std::string& uuid) const;
    // What "/extension-query/" answers for these values.
    Json queryAnswer(const std::string& search, int page) const;

    // Requests seen for a path.
    int hits(const std::string& path) const { return server.hits(path); }

    LoopbackServer server;

private:
    std::vector<Json> entries_;
};

} // namespace torvia::test
