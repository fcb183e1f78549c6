// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MyAppState.hpp"

#include "core/AppData.hpp"
#include "core/InstallFolder.hpp"
#include "core/Leftovers.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include <glib.h>

#include <iostream>
#include <optional>

namespace torvia {

namespace {

// The lock file's text, or nothing when it is absent. One that exists but
// cannot be read is printed and counts as absent.
std::optional<std::string> readLock(const std::string& path) {
    if (!FileIO::exists(path)) return std::nullopt;
    try {
        return FileIO::readTextSync(path);
    } catch (const std::exception& e) {
        reportFailure("Cannot read " + path, e);
        return std::nullopt;
    }
}

void removeLineBreaks(std::string& s) {
    for (auto pos = s.find('\n'); pos != std::string::npos; pos = s.find('\n', pos)) s.erase(pos, 1);
}

} // namespace

std::string MyAppState::installDir(const std::string& homeDir) { return InstallFolder::in(homeDir); }

void MyAppState::rebuild() const {
    if (onRebuild) onRebuild();
}

Task<void> MyAppState::initiateTheme() {
    co_await SystemInfo::getHome();
    spawn(Leftovers::sweep(SystemInfo::homeDir, g_get_tmp_dir()), "removing leftovers");
    // GNOME Shell's version probe is slow to start (the shell's libraries
    // load first) and no first page reads its answer: it runs on beside
    // the palette, the settings and the pages; its readers wait for it.
    SystemInfo::probeShellVersion();
    co_await ThemeDt::setTheme();
    co_await AppData::fetchDataFile();
    consumeLockFiles(SystemInfo::homeDir);
    loading = false;
    rebuild();
}

void MyAppState::consumeLockFiles(const std::string& homeDir) {
    const std::string dir = installDir(homeDir);
    const std::string loadLock = dir + "/loadconfig.lock";
    const std::string createLock = dir + "/createconfig.lock";

    if (auto text = readLock(loadLock)) {
        std::string path = text->empty() ? homeDir + "/KX/config.zip" : *text;
        removeLineBreaks(path);
        configZipPath = path;
        applyConfigRequested = true;
        rebuild();
        spawn(FileIO::remove(loadLock), "removing loadconfig.lock");
    }
    if (auto text = readLock(createLock)) {
        createConfigArg = *text;
        rebuild();
        spawn(FileIO::remove(createLock), "removing createconfig.lock");
    }
}

MyAppState::Home MyAppState::home() const {
    if (loading) return Home::Loading;
    if (!createConfigArg.empty()) return Home::CreateConfig;
    if (applyConfigRequested && !configZipPath.empty()) return Home::ApplyConfig;
    return Home::Splash;
}

} // namespace torvia
