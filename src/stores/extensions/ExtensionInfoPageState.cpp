// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionInfoPageState.hpp"

#include "core/GnomeCmd.hpp"
#include "core/Text.hpp"
#include "core/ThemeManager.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"

namespace torvia {

namespace {

// The website's name for an extension without an icon of its own.
const char* const kNoIcon = "icon_3088_N9zsvc8.png";

// Strings give their content. Any other JSON gives its dump, so a numeric version 12 reads "12".
std::string asText(const nlohmann::ordered_json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

} // namespace

ExtensionInfoPageState::ExtensionInfoPageState(Options options) : opt_(std::move(options)) {}

// Makes the guards of running coroutines false, so they stop touching the fields.
ExtensionInfoPageState::~ExtensionInfoPageState() { life_.revoke(); }

void ExtensionInfoPageState::changed() const {
    if (onChange) onChange();
}

// True when the icon is unset, empty, contains the kNoIcon name or contains "plugin". The load
// sets kNoIcon itself when the entry has no "icon".
bool ExtensionInfoPageState::genericIcon() const {
    return !iconUrl || iconUrl->empty() || iconUrl->find(kNoIcon) != std::string::npos ||
           iconUrl->find("plugin") != std::string::npos;
}

// The first "GNOME Shell " is removed, then everything from the last dot on is cut. A trailing
// newline from the command goes with the minor number, and trim clears any remaining spaces.
std::string ExtensionInfoPageState::versionKey(const std::string& answer) {
    std::string v = answer;
    const std::string prefix = "GNOME Shell ";
    if (auto at = v.find(prefix); at != std::string::npos) v.erase(at, prefix.size());
    const size_t dot = v.rfind('.');
    if (dot == std::string::npos)
        throw std::runtime_error("Cannot read the GNOME Shell version from \"" + text::trim(answer) + "\"");
    return text::trim(v.substr(0, dot));
}

// Steps: shell version, then the entry (given or fetched), its fields, the release for this
// version, the installed list, and finally the record override. Any exception becomes the error
// text, and changed() fires once at the end.
Task<void> ExtensionInfoPageState::fetchMapFromList() {
    auto alive = life_.guard();
    try {
        // Closing the page stops its commands and downloads (Cancelled).
        CommandOptions stopWithPage;
        stopWithPage.cancellable = alive.cancellable();
        const std::string answer = co_await GnomeCmd::runner(stopWithPage).text(GnomeCmd::shellVersion());
        // Each await is followed by an alive check, since the page may have closed meanwhile.
        if (!alive) co_return;
        const std::string key = versionKey(answer);

        Json entry;
        if (opt_.storeEntry) {
            entry = *opt_.storeEntry;
        } else {
            entry = co_await opt_.website.fetchInfo(opt_.uuid, key, opt_.workingDir, alive.cancellable());
            if (!alive) co_return;
        }
        if (!entry.is_object()) throw std::runtime_error("The website's answer is not an object");

        if (entry.contains("creator") && entry["creator"].is_string()) creator = entry["creator"].get<std::string>();
        // A missing "icon" stores the kNoIcon marker, so genericIcon() picks the symbol.
        iconUrl = entry.contains("icon") ? opt_.website.pictureUrl(entry["icon"]) : std::string(kNoIcon);
        if (entry.contains("screenshot")) {
            std::string shot = opt_.website.pictureUrl(entry["screenshot"]);
            if (!shot.empty()) screenshotUrl = shot;
        }
        if (entry.contains("name") && entry["name"].is_string()) name = entry["name"].get<std::string>();

        if (!entry.contains("shell_version_map") || !entry["shell_version_map"].is_object())
            throw std::runtime_error("The website names no releases of " + opt_.uuid);
        const Json& releases = entry["shell_version_map"];
        // No release for this shell version marks the extension incompatible and leaves the
        // version unset. The install state is still read.
        if (!releases.contains(key)) {
            incompatible = true;
        } else {
            const Json& release = releases[key];
            if (release.is_object() && release.contains("version")) version = asText(release["version"]);
        }

        const std::string list = co_await GnomeCmd::runner(stopWithPage).text(GnomeCmd::listExtensions());
        if (!alive) co_return;
        installState = GnomeCmd::listsExtension(list, opt_.uuid) ? "installed" : "notinstalled";

        if (entry.contains("description") && entry["description"].is_string())
            description = entry["description"].get<std::string>();
        // The installed record wins over the website for the name, the version and the install
        // state.
        if (opt_.info) {
            name = opt_.info->name;
            version = opt_.info->vers;
            installState = "installed";
        }
    } catch (const std::exception& e) {
        // A failure after the page closed, such as a cancelled download, leaves the fields
        // untouched.
        if (!alive) co_return;
        hasError = true;
        errorText = e.what();
    }
    changed();
}

// Unsets installState so the page shows the placeholder, and returns the guard taken before the
// work's await.
Liveness::Guard ExtensionInfoPageState::busy() {
    auto alive = life_.guard();
    installState.reset();
    changed();
    return alive;
}

void ExtensionInfoPageState::settle(const Liveness::Guard& alive, std::string next) {
    // The outcome is dropped when the page is gone.
    if (!alive) return;
    installState = std::move(next);
    changed();
}

// Install and Uninstall reach the desktop: they run to their end whether or
// not the page is still open, and only their outcome on the page is dropped.
Task<void> ExtensionInfoPageState::install() {
    auto alive = busy();
    const std::string uuid = opt_.uuid;
    std::string next = "notinstalled";
    try {
        ThemeManager::ExtensionResult r = co_await ThemeManager::extensionInstaller(uuid);
        const std::string* answer = std::get_if<std::string>(&r);
        // Only a string answer without "cancelled" counts as installed. Any other result or an
        // exception leaves "notinstalled".
        if (answer && answer->find("cancelled") == std::string::npos) next = "installed";
    } catch (const std::exception& e) {
        reportFailure("Could not install " + uuid, e);
    }
    settle(alive, next);
}

Task<void> ExtensionInfoPageState::uninstall() {
    auto alive = busy();
    const std::string uuid = opt_.uuid;
    std::string next = "notinstalled";
    try {
        // Success leaves "notinstalled". A failure is reported and keeps "installed".
        co_await GnomeCmd::runner().run(GnomeCmd::uninstallExtension(uuid));
    } catch (const std::exception& e) {
        reportFailure("Could not uninstall " + uuid, e);
        next = "installed";
    }
    settle(alive, next);
}

Task<std::optional<std::string>> ExtensionInfoPageState::prefs() {
    // Takes no guard: the failure text is returned for the page to show instead of being thrown.
    try {
        co_await GnomeCmd::runner().run(GnomeCmd::extensionPrefs(opt_.uuid));
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

} // namespace torvia
