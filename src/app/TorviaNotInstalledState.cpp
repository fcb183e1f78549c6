// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TorviaNotInstalledState.hpp"

#include "core/AppData.hpp"
#include "platform/Failure.hpp"

#include <iostream>

namespace torvia {

// Index i is row i of the page and slot i of rowStatus.
const std::array<DependencyRow, 6> dependencyRows = {{
    {"Adaptive Theming",
     "Adapt applied GTK Theme according to the set wallpaper.\nRequires the imagemagick package to be installed"},
    {"Theme/Icons Store", "Surf online GTK themes/icons.\nDepends on the \"git\" package."},
    {"All Online Stores",
     "Surf online GTK themes/icons as well as wallpapers.\nDownload and apply them.\nRequires wget as well as curl."},
    {"Configs", "Export or apply backed up system theme-pack information.\nRequires \"zenity\" to launch file picker."},
    {"Shell Themes", "Install User Themes Shell Extension to enable custom themes for Gnome Shell."},
    {"App Update", "Make sure to have the latest version of Torvia.\nEnjoy latest features and bug fixes."},
}};

namespace {

// The extension installer answers a bool when asked whether the extension is
// installed, and a text to an install request.
Task<bool> extensionIsInstalled(std::string uuid) {
    ThemeManager::ExtensionResult r = co_await ThemeManager::extensionInstaller(std::move(uuid), true);
    // Any answer other than a bool true, including a text, counts as not installed.
    co_return std::holds_alternative<bool>(r) && std::get<bool>(r);
}

Task<std::string> askShellToInstall(std::string uuid) {
    ThemeManager::ExtensionResult r = co_await ThemeManager::extensionInstaller(std::move(uuid), false);
    // An answer that is not text becomes an empty string.
    co_return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
}

std::vector<std::string> args(const char* program, const char* option) {
    return std::vector<std::string>{program, option};
}

// A program that is missing or fails counts as absent.
Task<bool> succeeds(CommandRunner runner, std::vector<std::string> argv) {
    // The run's result is ignored; only a thrown std::exception makes the answer false.
    try {
        (void)co_await runner.run(std::move(argv));
        co_return true;
    } catch (const std::exception&) {}
    co_return false;
}

// The installed-extension test; nothing when the extensions cannot be listed.
Task<std::optional<bool>> extensionState(std::function<Task<bool>(std::string)> test) {
    // An error is reported and becomes nothing, which makes check stop before rows 5 and 6.
    try {
        bool installed = co_await test(userThemesUuid);
        co_return std::optional<bool>(installed);
    } catch (const std::exception& e) {
        reportFailure("listing the installed extensions failed", e);
    }
    co_return std::optional<bool>();
}

Task<std::optional<bool>> updateState(std::function<Task<bool>(bool)> check) {
    try {
        // Asked without minCheck, so the row is met only when this is the latest release.
        bool upToDate = co_await check(false);
        co_return std::optional<bool>(upToDate);
    } catch (const NoVersionDocument&) {
        // No version document: nothing is known to offer.
    } catch (const std::exception& e) {
        reportFailure("update check failed", e);
    }
    co_return std::optional<bool>();
}

Task<void> installQuietly(std::function<Task<std::string>(std::string)> install) {
    try {
        // The installer's text answer goes only to standard output.
        std::string answer = co_await install(userThemesUuid);
        std::cout << answer << std::endl;
    } catch (const std::exception& e) {
        reportFailure("installing the User Themes extension failed", e);
    }
}

} // namespace

TorviaNotInstalledState::Hooks TorviaNotInstalledState::Hooks::defaults() {
    Hooks h;
    // A version probe that never ends counts as a missing program.
    h.runner = CommandRunner(CommandOptions{.timeoutMs = 20000});
    h.extensionInstalled = &extensionIsInstalled;
    h.installExtension = &askShellToInstall;
    h.isLatestUpdate = &AppData::isLatestUpdate;
    return h;
}

TorviaNotInstalledState::TorviaNotInstalledState(Hooks hooks) : hooks_(std::move(hooks)) {}
// Revoking makes every guard taken from live_ false, so a suspended check or download stops at its
// next test.
TorviaNotInstalledState::~TorviaNotInstalledState() { live_.revoke(); }

void TorviaNotInstalledState::rebuild() {
    if (onRebuild) onRebuild();
}

bool TorviaNotInstalledState::current(const Liveness::Guard& page, const TorviaNotInstalledState* self, unsigned run) {
    // refresh and download start new checks that raise serial_; an older run then ends at its next
    // await instead of overwriting the newer rows.
    return page && self->serial_ == run;
}

bool TorviaNotInstalledState::rowsMet() const {
    // Rows 1 to 5 only; the update row never keeps the page open.
    for (int i = 0; i < 5; ++i)
        if (rowStatus[i] != std::optional<bool>(true)) return false;
    return true;
}

bool TorviaNotInstalledState::showDownload() const {
    return downloadHover && rowStatus[4] == std::optional<bool>(false);
}

void TorviaNotInstalledState::setHover(bool inside) {
    // Hover counts only on a missing row, and rebuild runs only on a change, so moving inside the
    // row does not restart the slide.
    bool next = inside && rowStatus[4] == std::optional<bool>(false);
    if (next == downloadHover) return;
    downloadHover = next;
    rebuild();
}

Task<void> TorviaNotInstalledState::check() {
    auto page = live_.guard();
    // Claims a new serial for this run; each later step compares against it.
    const unsigned mine = ++serial_;
    rowStatus.fill(std::nullopt);
    const CommandRunner& run = hooks_.runner;

    // Rows are tested in display order, and each shows as soon as it is known; row 1 accepts
    // magick or, failing that, convert.
    bool row1 = co_await succeeds(run, args("magick", "--version"));
    if (!current(page, this, mine)) co_return;
    if (!row1) {
        row1 = co_await succeeds(run, args("convert", "--version"));
        if (!current(page, this, mine)) co_return;
    }
    rowStatus[0] = row1;
    rebuild();

    bool row2 = co_await succeeds(run, args("git", "--version"));
    if (!current(page, this, mine)) co_return;
    rowStatus[1] = row2;
    rebuild();

    bool row3 = co_await succeeds(run, args("curl", "--version"));
    if (!current(page, this, mine)) co_return;
    // Row 3 needs both programs: wget is tried only when curl is present.
    if (row3) {
        row3 = co_await succeeds(run, args("wget", "--version"));
        if (!current(page, this, mine)) co_return;
    }
    rowStatus[2] = row3;
    rebuild();

    bool row4 = co_await succeeds(run, args("zenity", "--version"));
    if (!current(page, this, mine)) co_return;
    rowStatus[3] = row4;
    rebuild();

    std::optional<bool> row5 = co_await extensionState(hooks_.extensionInstalled);
    if (!current(page, this, mine)) co_return;
    if (!row5) co_return; // rows 5 and 6 stay pending; the page stays open
    rowStatus[4] = row5;
    rebuild();

    // Row 6 may stay unknown after a failed check, and the page can still close.
    rowStatus[5] = co_await updateState(hooks_.isLatestUpdate);
    if (!current(page, this, mine)) co_return;

    // For example, with rows 1 to 5 true and row 6 false, allGood is set and the page closes at
    // once; any false row among the first five leaves it open with Refresh.
    if (rowsMet()) {
        allGood = true;
        rebuild();
        if (onClose) onClose();
    }
}

Task<void> TorviaNotInstalledState::download() {
    auto alive = live_.guard();
    // Only a missing row has the button; a tap while the button slides
    // out after the first one finds the row pending and asks nothing more.
    if (rowStatus[4] != std::optional<bool>(false)) co_return;
    // The row goes pending and the button slides away before the install starts, so a second tap
    // finds no missing row.
    rowStatus[4] = std::nullopt;
    allGood = false;
    downloadHover = false;
    rebuild();
    co_await installQuietly(hooks_.installExtension);
    // Only the page's liveness is tested here; check then claims its own serial and tests every
    // row again.
    if (!alive) co_return;
    co_await check();
}

void TorviaNotInstalledState::refresh() {
    // Clearing here shows every row pending at once, before the spawned check clears them again
    // itself.
    rowStatus.fill(std::nullopt);
    rebuild();
    spawn(check(), "dependency checks");
}

} // namespace torvia
