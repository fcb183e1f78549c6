// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/settings/AppSettingsLogic.hpp"

#include "core/AppData.hpp"
#include "core/CacheFolder.hpp"
#include "core/SettingsKeys.hpp"
#include "core/Text.hpp"
#include "core/ThemeDt.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"
#include "theming/settings/AppSettingsToggle.hpp"

#include <charconv>
#include <iostream>
#include <stdexcept>

namespace torvia {

// The order here is the order of the rows in the "App Settings" card.
const std::vector<AppSettingsLogic::Switch> AppSettingsLogic::appSwitches = {
    {keys::HCONTRAST, "Improve Contrast"},
    {keys::MAXSIZE, "Scale up"},
    {keys::ANIMATE, "Toggle animations"},
    {keys::NOTIFIMPUPDATESONLY, "Only notify important updates"},
};
const AppSettingsLogic::Switch AppSettingsLogic::flatpakSwitch = {keys::FLATPAK, "Apply Flatpak Theme"};

const std::string AppSettingsLogic::systemShellBundle = "/usr/share/gnome-shell/gnome-shell-theme.gresource";
const std::string AppSettingsLogic::noGresourceMessage = "PLease install gresource to continue";

// The write is spawned and not awaited, so the style change below runs at once. Only "ANIMATE",
// "MAXSIZE" and "HCONTRAST" change a style here; any other key is only stored.
void AppSettingsLogic::toggle(const std::string& key) {
    AppData::DataFile[key] = !AppData::boolSetting(key);
    spawn(AppData::writeDataFile(), "Writing the settings");
    if (key == "ANIMATE") AppSettingsToggle::updateAnimation();
    else if (key == "MAXSIZE") AppSettingsToggle::toggleMaxSize();
    else if (key == "HCONTRAST") AppSettingsToggle::toggleContrast();
}

std::string AppSettingsLogic::cacheFolder(const std::string& home) { return CacheFolder::in(home); }

std::optional<double> AppSettingsLogic::megabytesFromDu(const std::string& duOutput) {
    // Everything before the first tab is the number, so "12345\t/path" gives "12345". Text without
    // a tab is taken whole.
    const std::string kb = text::trim(duOutput.substr(0, duOutput.find('\t')));
    double value = 0;
    const auto [end, ec] = std::from_chars(kb.data(), kb.data() + kb.size(), value);
    // Empty text, a non-number, or trailing characters such as "12K" give nullopt.
    if (kb.empty() || ec != std::errc() || end != kb.data() + kb.size()) return std::nullopt;
    // Cut, not rounded, to two decimals.
    std::string t = sizeText(value / 1000.0);
    const size_t point = t.find('.');
    if (point != std::string::npos && t.size() - point - 1 > 2) t.resize(point + 3);
    double mb = 0;
    std::from_chars(t.data(), t.data() + t.size(), mb);
    return mb;
}

std::string AppSettingsLogic::sizeText(double megabytes) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, megabytes, std::chars_format::fixed);
    // If to_chars fails, the text is "0", which becomes "0.0". A whole number 5 becomes "5.0".
    std::string t = ec == std::errc() ? std::string(buf, end) : std::string("0");
    if (t.find('.') == std::string::npos) t += ".0";
    return t;
}

std::string AppSettingsLogic::clearCacheLabel(double megabytes) {
    return "Clear cache (" + sizeText(megabytes) + " MB)";
}

Task<double> AppSettingsLogic::measureCache(std::string home) {
    const std::string folder = cacheFolder(home);
    // A missing folder counts as 0, and du is not run.
    if (!FileIO::isDir(folder)) co_return 0.0;
    double size = 0.0;
    try {
        std::vector<std::string> du = {"du", "--max-depth=0", "--", folder};
        const std::string out = co_await CommandRunner().text(std::move(du));
        // du output that does not parse counts as 0. A failing du is reported and also gives 0.
        size = megabytesFromDu(out).value_or(0.0);
    } catch (const std::exception& e) {
        reportFailure("Measuring the cache failed", e);
    }
    co_return size;
}

void AppSettingsLogic::clearCache(const std::string& home) {
    const std::string folder = cacheFolder(home);
    // A failure of removeTree propagates to the caller. The state turns it into an error message.
    if (FileIO::exists(folder)) FileIO::removeTree(folder);
}

AppSettingsLogic::ShellCopy AppSettingsLogic::pickStylesheet(const std::vector<std::string>& resources) {
    // There are two passes, so a dark stylesheet anywhere wins over a main one listed earlier. For
    // example, ".../gnome-shell.css" followed by ".../gnome-shell-dark.css" picks the second, with
    // usedLight false.
    for (const auto& r : resources)
        if (r.find("gnome-shell-dark") != std::string::npos) return {r, false};
    for (const auto& r : resources)
        if (r.size() >= 16 && r.compare(r.size() - 16, 16, "/gnome-shell.css") == 0) return {r, true};
    return {};
}

Task<AppSettingsLogic::ShellCopy> AppSettingsLogic::makeShellCopy(std::string home, std::string name,
                                                                  std::string bundle) {
    // The name is checked before anything is made, so a refused name leaves the disk untouched.
    if (auto refusal = NewThemeLogic::nameRefusal(home, name)) throw std::runtime_error(*refusal);
    CommandOptions quiet;
    quiet.raiseOnFailure = false;
    std::string where;
    try {
        std::vector<std::string> which = {"which", "gresource"};
        where = (co_await CommandRunner(quiet).run(std::move(which))).out;
    } catch (const std::exception&) {}
    if (text::trim(where).empty() || where.find("no gresource") != std::string::npos)
        throw std::runtime_error(noGresourceMessage);

    const std::string theme = home + "/.themes/" + name;
    const std::string shellDir = theme + "/gnome-shell";
    ShellCopy copy;
    // The failure is held so that cleanup runs outside the handler. The original exception is then
    // rethrown as it was.
    std::exception_ptr failure;
    try {
        FileIO::makeDirs(shellDir);
        std::vector<std::string> cp = {"cp", "--", bundle, shellDir};
        co_await CommandRunner().run(std::move(cp));
        // From here on the bundle is read from its copy, under the bundle's own file name.
        const std::string copied = shellDir + "/" + FileIO::baseName(bundle);
        copy = pickStylesheet(co_await ThemeDt::listResFile(copied));
        if (copy.stylesheet.empty())
            throw std::runtime_error("The bundle " + bundle + " holds no GNOME Shell stylesheet.");
        // An empty extraction counts as a failure, so no empty gnome-shell.css is written.
        const std::string css = co_await ThemeDt::extractResToFile(copied, copy.stylesheet);
        if (css.empty()) throw std::runtime_error("Cannot extract " + copy.stylesheet + " from " + copied);
        co_await FileIO::writeText(shellDir + "/gnome-shell.css", css);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The folder was not there before (the name was refused otherwise).
        try {
            FileIO::removeTree(theme);
        } catch (const std::exception&) {}
        std::rethrow_exception(failure);
    }
    co_return copy;
}

} // namespace torvia
