// SPDX-License-Identifier: GPL-3.0-or-later
// What the new-version page shows and does, apart from its widgets: the new
// release's number and features from the remote version document, the
// feature on show, and the skip.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace torvia {

struct ReleaseFeature {
    std::string title;
    std::string desc;
    std::optional<std::string> imgLink;
};

class NVersPageState {
public:
    // Reads AppData::latestVers.
    explicit NVersPageState(bool skippable);

    const bool skippable;
    std::string vers;                     // "publicrelease" . "vers"
    int versInt = 0;                      // "versInt", else the number of "vers"
    std::vector<ReleaseFeature> features; // never empty
    // The picture of the feature on show; absent for one without.
    std::optional<std::string> imgLink = "someLink";

    // The carousel moved to this feature.
    void show(size_t index);
    // " Skip Release ": records the skip and returns true (the page closes)
    // when skipping is allowed; otherwise does nothing.
    bool skip();
    // " Download ": the update (or the release's page in the browser),
    // started without waiting; a failure is printed.
    void download();

    // The features in the order of the document; a release without any
    // gets one view naming it.
    static std::vector<ReleaseFeature> readFeatures(const nlohmann::ordered_json& latestVers);
};

} // namespace torvia
