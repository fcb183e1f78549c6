// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ApplyConfigState.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/JsonText.hpp"
#include "core/SettingsKeys.hpp"
#include "core/Text.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "maintenance/config/ConfigRestore.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <sys/stat.h>

namespace torvia {

using nlohmann::ordered_json;

namespace {

// A settings document from elsewhere: its scripts never run by themselves
// (the user switches them on after reading them), and its list of files
// that Adaptive Theming rewrites in place is not taken (it names files of
// another computer, or any file at all); this computer's own list stays.
ordered_json fromElsewhere(ordered_json doc, const ordered_json& current) {
    // Only the objects of a CUSTOMSCRIPTS array get run set to false; entries of any other kind,
    // and a value that is not an array, are left as they are.
    auto scripts = doc.find(keys::CUSTOMSCRIPTS);
    if (scripts != doc.end() && scripts->is_array())
        for (auto& entry : *scripts)
            if (entry.is_object()) entry["run"] = false;
    // When this computer's document has no such list, the result has none either.
    if (doc.is_object()) {
        doc.erase(keys::customPaths);
        auto own = current.find(keys::customPaths);
        if (own != current.end()) doc[keys::customPaths] = *own;
    }
    return doc;
}

struct FolderPart {
    const char* key;
    const char* archived; // under "bckup"
    const char* home;     // under the home folder
};
// Theme and icon each have two entries, so one switch restores both the dot folder and the
// .local/share folder; apply skips an entry whose archived folder is absent.
constexpr FolderPart kFolderParts[] = {{"theme", ".themes", ".themes"},
                                       {"theme", "themes", ".local/share/themes"},
                                       {"icon", ".icons", ".icons"},
                                       {"icon", "icons", ".local/share/icons"},
                                       {"kx+", "KX", "KX"}};

// The archive back where it was, from the apply's copy.
Task<void> putBack(std::string copy, std::string archive) {
    // The parent folder is made first, since the replacement may have removed it with the rest of
    // the tree.
    FileIO::makeDirs(FileIO::parent(archive));
    co_await FileIO::copyReplacing(std::move(copy), std::move(archive));
}

// Replace: `target` becomes a copy of `source`; the archive being applied
// (at `archiveAt`), when it lay in `target`, is put back from the apply's
// own copy (`copy`, empty when the archive is applied in place).
Task<void> replaceKeepingArchive(std::string source, std::string target, std::string home, std::string archiveAt,
                                 std::string copy) {
    // The path is taken before the replacement, and its trailing slash makes the prefix test match
    // only paths inside the target. For example, "/home/u/KX/" matches "/home/u/KX/config.zip" but
    // not "/home/u/KXold/a.zip".
    const std::string replaced = FileIO::canonical(target) + "/";
    co_await ConfigRestore::replaceFolder(std::move(source), std::move(target), std::move(home));
    // archiveAt must already be canonical for the prefix test; an empty copy means there is
    // nothing to put back.
    if (!copy.empty() && archiveAt.rfind(replaced, 0) == 0) co_await putBack(std::move(copy), std::move(archiveAt));
}

} // namespace

ApplyConfigState::ApplyConfigState(std::string configPath, std::function<void()> onDone,
                                   std::optional<std::string> mode, std::string home, Hooks hooks)
    : configPath(std::move(configPath)), onDone(std::move(onDone)), mode(std::move(mode)), home_(std::move(home)),
      workDir_(ConfigArchive::workDir(home_)), hooks_(std::move(hooks)) {}

// Revoking makes every coroutine guard report the state as gone, so a coroutine still running
// returns instead of touching it.
ApplyConfigState::~ApplyConfigState() { live_.revoke(); }

void ApplyConfigState::rebuild() {
    if (hooks_.rebuild) hooks_.rebuild();
}

// Each step adds one to the count and rebuilds, so the page's bar moves forward.
void ApplyConfigState::step() {
    appliedSteps += 1;
    rebuild();
}

void ApplyConfigState::start() { spawn(ready(), "apply-config page"); }

ApplyConfigState::Screen ApplyConfigState::screen() const {
    if (isLoading) return Screen::Loading;
    // A staging failure, or a descriptor whose available parts are not showable, both give the
    // corrupt screen.
    if (failed || !ConfigArchive::showable(availData)) return Screen::Corrupt;
    return Screen::Parts;
}

std::vector<std::pair<std::string, std::string>> ApplyConfigState::rows() const {
    static const std::pair<const char*, const char*> labels[] = {{"Installed Themes", "theme"},
                                                                 {"Installed Icons", "icon"},
                                                                 {"Installed Extensions", "exts"},
                                                                 {"KX+ Themes", "kx+"},
                                                                 {"Wallpaper Album", "wal"}};
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [label, key] : labels)
        if (JsonText::isTrue(availData, key)) out.emplace_back(label, key);
    // The app data row is always offered, and always last, whatever availData holds.
    out.emplace_back("Torvia App Data", "appData");
    return out;
}

void ApplyConfigState::flip(const std::string& key) {
    // A missing or false key becomes true, and a true key becomes false.
    toApply[key] = !JsonText::isTrue(toApply, key);
    rebuild();
}

double ApplyConfigState::progress() const {
    // With 5 available parts and 3 extensions the total is 9. apply() also counts steps after the
    // parts (GTK3, gtk-4.0, shell), so it can pass the total, and the result is capped at 1.
    const double total = static_cast<double>(availData.size() + extList.size() + 1);
    return std::min(1.0, appliedSteps / total);
}

Task<void> ApplyConfigState::checkConfigValid() {
    // Every field the page reads is replaced by the descriptor decoded from the unpacked tree.
    ConfigArchive::Descriptor d = co_await ConfigArchive::checkConfigValid(applyDir() + "/unpacked");
    configData = std::move(d.object);
    availData = std::move(d.avail);
    toApply = std::move(d.toApply);
    extList = std::move(d.exts);
    walLight = std::move(d.walLight);
    walDark = std::move(d.walDark);
    appliedGTK3 = std::move(d.appliedGTK3);
    appliedSHELL = std::move(d.appliedSHELL);
    appliedIcon = std::move(d.appliedIcon);
}

std::string ApplyConfigState::applyDir() const { return workDir_ + "/apply"; }
// The staging folder holds the archive's folders that kFolderParts maps to the home folder.
std::string ApplyConfigState::staging() const { return applyDir() + "/unpacked/bckup"; }

// Copies the archive into a private folder of the apply, unpacks it there in
// one pass that checks every entry, and decodes the descriptor. The copy
// keeps the archive for the apply even when it lies in a folder the apply
// replaces.
Task<void> ApplyConfigState::stage() {
    ConfigBusy::Hold busy;
    const std::string staged = workDir_ + "/" + FileIO::baseName(configPath);
    // In place means the archive already lies in the work folder under its own name; then it is
    // neither copied nor named apart from configPath.
    const bool inPlace = FileIO::canonical(staged) == FileIO::canonical(configPath);
    FileIO::makeDirs(workDir_);
    const std::string own = applyDir();
    // The apply folder left by an earlier run is removed first, so mkdir does not fail on it and
    // no old unpacked files remain.
    co_await CommandRunner().removeTree(own);
    // Only a plain file is copied: cp would wait for ever on a FIFO.
    FileIO::requireRegularFile(configPath, std::numeric_limits<std::size_t>::max());
    // The folder is made readable only by its owner; a failure becomes ConfigCorrupt with the
    // system's reason, and it ends on the corrupt screen.
    if (::mkdir(own.c_str(), 0700) != 0)
        throw ConfigCorrupt("Cannot make the folder " + own + ": " + std::strerror(errno));
    archiveCopy_ = inPlace ? configPath : own + "/" + FileIO::baseName(configPath);
    if (!inPlace) {
        // The "--" keeps a path that begins with "-" from being read as an option.
        std::vector<std::string> copy = {"cp", "--", configPath, archiveCopy_};
        co_await CommandRunner().run(std::move(copy));
    }
    try {
        (void)co_await ArchiveExtract::extract(archiveCopy_, own + "/unpacked",
                                               ConfigArchive::extractRules(hooks_.caps));
    } catch (const ArchiveError& e) {
        // A refused archive is reported as a corrupt config with the archive's own reason.
        throw ConfigCorrupt(std::string("The archive is refused: ") + e.what());
    }
    co_await checkConfigValid();
}

Task<void> ApplyConfigState::ready() {
    auto alive = live_.guard();
    const bool isZip = text::endsWith(configPath, ".zip");
    const bool there = isZip && FileIO::exists(configPath);
    // When attended and no .zip is there, the page just closes, after notZipDelay when the name is
    // no .zip and at once when the file is missing. The unattended mode goes on, so the failure is
    // recorded below and the program still closes.
    if (!there && !unattended()) {
        if (!isZip) co_await sleepMs(hooks_.notZipDelay);
        // The page may be gone after the sleep, hence the check.
        if (alive && hooks_.closePage) hooks_.closePage();
        co_return;
    }
    try {
        if (!isZip) throw ConfigCorrupt(configPath + " is no .zip archive");
        if (!there) throw ConfigCorrupt(configPath + " does not exist");
        co_await stage();
    } catch (const ConfigBusy::Refused& e) {
        if (!alive) co_return;
        if (hooks_.message) hooks_.message("Error", e.what(), {});
        if (!unattended()) {
            if (hooks_.closePage) hooks_.closePage();
            co_return;
        }
        failed = true;
        failure = e.what();
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
        reportFailure(std::string(corruptText) + " " + configPath, failure);
    }
    if (!alive) co_return;
    isLoading = false;
    rebuild();
    // Attended, the work stops here until Replace or Append is tapped.
    if (!unattended()) co_return;

    // Unattended: apply everything but the settings document, then close.
    if (screen() == Screen::Parts) {
        if (hooks_.setAppBusy) hooks_.setAppBusy(true);
        rebuild();
        const bool applied = co_await applyingConfig();
        if (!alive) co_return;
        // After a successful apply the archive is deleted, except the home folder's KX/config.zip,
        // compared by canonical path; a failure to delete is only reported.
        if (applied && FileIO::canonical(configPath) != FileIO::canonical(home_ + "/KX/config.zip")) {
            try {
                co_await FileIO::remove(configPath);
            } catch (const std::exception& e) {
                reportFailure("Cannot remove " + configPath, e);
            }
        }
    }
    // Every unattended run that gets here closes the program, applied or not.
    if (hooks_.closeApp) co_await hooks_.closeApp();
}

Task<void> ApplyConfigState::apply(bool replace) {
    auto alive = live_.guard();
    ConfigBusy::Hold busy;
    // skipped_ is cleared so that the result lists only this run's omissions.
    skipped_.clear();
    const std::string staging = this->staging();
    // The archive applied is put back when a folder it lies in is replaced.
    const std::string archiveAt = FileIO::canonical(configPath);
    // An empty copy means the archive was applied in place and has no copy to put back.
    const std::string ownCopy = archiveCopy_ != configPath ? archiveCopy_ : std::string();
    appliedSteps = 0;
    rebuild();
    for (const auto& [key, value] : toApply.items()) {
        // Each key counts as a step, even one switched off, so the progress covers all of them.
        step();
        if (!JsonText::isTrue(value)) continue;
        for (const FolderPart& part : kFolderParts) {
            if (key != part.key) continue;
            const std::string source = staging + "/" + part.archived;
            const std::string target = home_ + "/" + part.home;
            if (!FileIO::isDir(source)) continue;
            if (replace) {
                co_await replaceKeepingArchive(source, target, home_, archiveAt, ownCopy);
            } else {
                co_await ConfigRestore::appendFolder(source, target, home_);
            }
        }
        if (key == "exts") {
            for (const std::string& uuid : extList) {
                step();
                // A list saved on a system without extensions holds one empty text.
                if (uuid.empty()) continue;
                // A failure of one extension is noted in skipped_ and does not stop the apply.
                try {
                    (void)co_await ThemeManager::extensionInstaller(uuid);
                } catch (const std::exception& e) {
                    std::cout << "The extension " << uuid
                              << " was not installed. Some OS specific extensions are often not available. ("
                              << e.what() << ")" << std::endl;
                    skipped_.push_back("The extension " + uuid + " was not installed.");
                }
            }
        }
    }
    // GTK3, gtk-4.0, shell and icon are applied whatever the switches say.
    co_await ThemeDt::setGTK3(appliedGTK3);
    step();
    if (FileIO::isDir(staging + "/gtk-4.0")) {
        step();
        co_await replaceKeepingArchive(staging + "/gtk-4.0", home_ + "/.config/gtk-4.0", home_, archiveAt, ownCopy);
        step();
    }
    co_await ThemeDt::setShell(appliedSHELL);
    step();
    ThemeDt::setIcon(appliedIcon);
    // The window takes its palette from the theme now applied (not the
    // fallback it may have started with).
    co_await ThemeDt::setTheme();
    ThemeDt::setAppTheme();

    // The wallpaper paths are read relative to this computer's home folder.
    const std::string light = ConfigArchive::tildeToHome(walLight, home_);
    const std::string dark = ConfigArchive::tildeToHome(walDark, home_);
    if (JsonText::isTrue(toApply, "wal")) {
        auto more = co_await ConfigRestore::restoreWallpapers(staging + "/wal0", light, home_);
        skipped_.insert(skipped_.end(), more.begin(), more.end());
        // The dark picture is restored from wal1 only when it differs from the light one.
        if (dark != light) {
            more = co_await ConfigRestore::restoreWallpapers(staging + "/wal1", dark, home_);
            skipped_.insert(skipped_.end(), more.begin(), more.end());
        }
        // The desktop is pointed only at pictures that are there.
        const std::pair<std::string, GnomeCmd::Argv> settings[] = {{light, GnomeCmd::setPictureUri(light)},
                                                                   {dark, GnomeCmd::setPictureUriDark(dark)}};
        for (const auto& [picture, argv] : settings) {
            if (FileIO::exists(picture) && !FileIO::isDir(picture)) co_await GnomeCmd::runner().run(argv);
            else skipped_.push_back("The wallpaper \"" + picture + "\" is not on this computer and was not set.");
        }
    }
    // The settings document is taken only when switched on and present in the archive, and it is
    // filtered against this computer's own document first.
    if (JsonText::isTrue(toApply, "appData") && configData.contains("appdata")) {
        AppData::DataFile = fromElsewhere(configData["appdata"], AppData::DataFile);
        co_await AppData::writeDataFile();
    }
    for (const auto& line : skipped_) std::cout << line << std::endl;
    // onDone runs only while the state is alive.
    if (alive && onDone) onDone();
}

std::string ApplyConfigState::resultText(const std::string& head) const {
    std::string text = head;
    if (!skipped_.empty()) text += "\n";
    // For example, a head with two skipped lines gives the head, a blank line, and then one line
    // for each.
    for (const auto& line : skipped_) text += "\n" + line;
    return text;
}

// Replace mode: a failure becomes an error message rather than an exception, and the returned flag
// tells ready() whether to delete the archive.
Task<bool> ApplyConfigState::applyingConfig() {
    auto alive = live_.guard();
    isApplying = true;
    rebuild();
    bool ok = true;
    std::string error;
    try {
        co_await apply(true);
    } catch (const std::exception& e) {
        ok = false;
        error = e.what();
    }
    // When the state is gone, the task returns without touching its fields or hooks.
    if (!alive) co_return ok;
    if (hooks_.message) {
        if (ok) hooks_.message("Done", resultText("The config has been applied"), {});
        else hooks_.message("Error", "There were errors applying the config\n\n" + error, {});
    }
    isApplying = false;
    rebuild();
    co_return ok;
}

// Append mode: a failure keeps the page open with an error message, and success offers an Exit
// that closes the page.
Task<void> ApplyConfigState::append() {
    auto alive = live_.guard();
    isApplying = true;
    rebuild();
    try {
        co_await apply(false);
    } catch (const std::exception& e) {
        if (!alive) co_return;
        isApplying = false;
        rebuild();
        if (hooks_.message)
            hooks_.message("Error", std::string("There were errors applying the config\n\n") + e.what(), {});
        co_return;
    }
    if (!alive) co_return;
    isApplying = false;
    rebuild();
    // The hook is copied so that the Exit callback does not reach through this state, which may be
    // gone by the time it runs.
    auto closePage = hooks_.closePage;
    if (hooks_.message)
        hooks_.message("Done", resultText("The config has been applied"), [closePage] {
            if (closePage) closePage();
        });
}

} // namespace torvia
