// SPDX-License-Identifier: GPL-3.0-or-later
// What the Settings tab does apart from its widgets: its switches, the size
// and clearing of the cache folder, and the editable copy of the system's
// GNOME Shell theme.
#pragma once

#include "platform/Task.hpp"

#include <optional>
#include <string>
#include <vector>

namespace torvia {

class AppSettingsLogic {
public:
    // The five switches, top to bottom: key and label.
    struct Switch {
        const char* key;
        const char* label;
    };
    static const std::vector<Switch> appSwitches; // the "App Settings" card
    static const Switch flatpakSwitch;            // the "Theme Settings" card

    // A switch used: the key (stored with its default first when absent)
    // is negated, the settings document written, and the key's style value
    // set.
    static void toggle(const std::string& key);

    // "<home>/.RuoData/cache"
    static std::string cacheFolder(const std::string& home);
    // The folder's size in megabytes from du; 0 when it is missing or du
    // cannot tell.
    static Task<double> measureCache(std::string home);
    // du's answer ("12345\t/path") in megabytes, cut to two decimals.
    static std::optional<double> megabytesFromDu(const std::string& duOutput);
    // The size as the row shows it: the shortest text that reads back as
    // the number, with at least one digit after the point ("0.0", "5.1").
    static std::string sizeText(double megabytes);
    // "Clear cache (" + size + " MB)"
    static std::string clearCacheLabel(double megabytes);
    // Deletes the cache folder with everything in it.
    static void clearCache(const std::string& home);

    // The Shell theme bundle of the system.
    static const std::string systemShellBundle; // "/usr/share/gnome-shell/gnome-shell-theme.gresource"
    // Why a copy cannot be made now (the name, or gresource missing); the
    // text of the message.
    static const std::string noGresourceMessage;
    // What the copy did.
    struct ShellCopy {
        std::string stylesheet; // the resource extracted to gnome-shell.css
        bool usedLight = false; // no dark stylesheet in the bundle
    };
    // Makes "<home>/.themes/<name>/gnome-shell" from the bundle: copies it
    // there and extracts its dark stylesheet (its main one when it has no
    // dark one) as gnome-shell.css. Raises with the refusal or the failing
    // step's text; a folder made here is removed again on failure.
    static Task<ShellCopy> makeShellCopy(std::string home, std::string name, std::string bundle);
    // Which resource becomes gnome-shell.css: the first path holding
    // "gnome-shell-dark", else the first ending "/gnome-shell.css"; "" for none.
    static ShellCopy pickStylesheet(const std::vector<std::string>& resources);
};

} // namespace torvia
