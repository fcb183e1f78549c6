// SPDX-License-Identifier: GPL-3.0-or-later
// The extension details page's state object: what the website says about
// one extension, whether it is installed here, and the page's actions
// (install, uninstall, preferences). No widgets: the page draws from it.
#pragma once

#include "platform/Task.hpp"
#include "stores/extensions/ExtensionUiState.hpp"
#include "stores/extensions/ExtensionsWebsite.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace torvia {

class ExtensionInfoPageState {
public:
    using Json = nlohmann::ordered_json;

    struct Options {
        std::string uuid;
        std::optional<ExtensionRecord> info; // opened from the installed tab
        std::optional<Json> storeEntry;      // opened from the store
        ExtensionsWebsite website;
        // Where the website's answer "info.json" is kept.
        std::string workingDir = ".";
    };

    explicit ExtensionInfoPageState(Options options);
    ~ExtensionInfoPageState();
    ExtensionInfoPageState(const ExtensionInfoPageState&) = delete;
    ExtensionInfoPageState& operator=(const ExtensionInfoPageState&) = delete;

    // Redraws the page; set by the page.
    std::function<void()> onChange;

    const std::string& uuid() const { return opt_.uuid; }

    // "installed", "notinstalled", or unset while loading or busy.
    std::optional<std::string> installState;
    bool incompatible = false;
    bool hasError = false;
    std::string errorText;
    // The shown values; unset until loaded. The icon address is a picture
    // address, or one that stands for the generic extension symbol.
    std::optional<std::string> iconUrl, screenshotUrl, name, creator, version, description;
    // Whether the icon is the generic extension symbol.
    bool genericIcon() const;

    // Loads everything the page shows; started at creation.
    Task<void> fetchMapFromList();
    Task<void> install();
    Task<void> uninstall();
    // Opens the extension's preferences; the failure's text, if any, for
    // the page's message.
    Task<std::optional<std::string>> prefs();

    // "GNOME Shell 46.2" -> "46", "GNOME Shell 3.38.4" -> "3.38"; raises
    // when there is no ".".
    static std::string versionKey(const std::string& answer);

private:
    void changed() const;
    // The action's placeholder shows (installState unset) until settle()
    // sets the state it leaves, on a page that is still open.
    Liveness::Guard busy();
    void settle(const Liveness::Guard& alive, std::string next);

    Options opt_;
    Liveness life_;
};

} // namespace torvia
