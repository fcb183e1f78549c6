// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionUiState.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/JsonNumber.hpp"
#include "core/SettingsKeys.hpp"
#include "core/Text.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"

#include <iostream>
#include <sstream>

namespace torvia {

namespace {

// Returns the trimmed rest of the line after the first occurrence of label, or an empty string
// when label is absent. With no newline after it, the count passed to substr is huge and substr
// takes the rest of the text. For example, "  Name: Foo\n" with "Name:" gives "Foo".
std::string valueAfter(const std::string& text, const char* label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return {};
    const size_t from = at + std::string(label).size();
    return text::trim(text.substr(from, text.find('\n', from) - from));
}

} // namespace

ExtensionUiState::ExtensionUiState(Links links) : links_(std::move(links)) {}

// Revoking here makes every guard taken by a running populate, runToggle or uninstall report that
// the state is gone, so those coroutines stop before touching it.
ExtensionUiState::~ExtensionUiState() { life_.revoke(); }

void ExtensionUiState::changed() const {
    if (onChange) onChange();
}

// Without a per-row callback, a single row's change falls back to redrawing the whole tab.
void ExtensionUiState::rowChanged(int i) const {
    if (onRowChange) onRowChange(i);
    else changed();
}

// While loading, the number of placeholder rows is the count saved by the last finished listing
// (written below as maxExts), clamped at zero. It is 10 when the data file has no integer there.
int ExtensionUiState::rowCount() const {
    if (!loading) return static_cast<int>(installed.size());
    const auto& data = AppData::DataFile;
    if (data.is_object() && data.contains(keys::maxExts) && data[keys::maxExts].is_number_integer())
        return std::max(0, JsonNumber::integerOr<int>(data[keys::maxExts], 10));
    return 10;
}

// Indexes past `installed` give nullptr. While loading, these are the rows whose record has not
// come yet.
const std::pair<std::string, ExtensionRecord>* ExtensionUiState::row(int i) const {
    if (i < 0 || i >= static_cast<int>(installed.size())) return nullptr;
    return &installed[static_cast<size_t>(i)];
}

// Each field keeps its "N/A" default unless its label occurs somewhere in the text. The appended
// newline ends the last line. A missing "State:" or any state other than ACTIVE or ENABLED leaves
// enable false.
ExtensionRecord ExtensionUiState::getMap(const std::string& output) {
    const std::string text = output + "\n";
    ExtensionRecord r;
    auto take = [&](const char* label, std::string& into) {
        if (text.find(label) != std::string::npos) into = valueAfter(text, label);
    };
    take("Name:", r.name);
    take("Description:", r.desc);
    take("Version:", r.vers);
    const std::string state = valueAfter(text, "State:");
    r.enable = state == "ACTIVE" || state == "ENABLED";
    return r;
}

std::vector<std::pair<std::string, std::string>> ExtensionUiState::splitDetails(const std::string& details) {
    std::vector<std::pair<std::string, std::string>> blocks;
    // A block starts at the first line, or at the line after the empty line
    // that ends a block (its last line is its "State:").
    bool atStart = true;
    std::string lastLine;
    std::istringstream in(details);
    for (std::string line; std::getline(in, line);) {
        const bool blank = text::trim(line).empty();
        if (atStart && !blank) {
            if (ThemeManager::isExtensionUuid(line)) {
                blocks.emplace_back(line, "");
            } else {
                std::cout << "Skipped a listed extension without a valid UUID: \"" << line << "\"" << std::endl;
                // A block with an empty UUID still collects its own lines, so they don't join the
                // previous block. It is dropped at the end.
                blocks.emplace_back("", "");
            }
        }
        // Blank lines before the first block belong to no block and are dropped.
        if (!blocks.empty()) blocks.back().second += line + "\n";
        // Once set, atStart stays true across any run of blank lines, and the next non-blank line
        // clears it.
        atStart = blank ? (atStart || text::startsWith(lastLine, "  State:")) : false;
        if (!blank) lastLine = line;
    }
    std::erase_if(blocks, [](const auto& b) { return b.first.empty(); });
    return blocks;
}

void ExtensionUiState::start() { spawn(populate(), "Listing the extensions"); }

Task<void> ExtensionUiState::populate() {
    auto alive = life_.guard();
    // The callbacks are copied into the coroutine frame, so busy(false) can still run after the
    // state has been destroyed.
    auto setBusy = links_.setBusy;
    auto refresh = links_.refresh;
    auto busy = [&](bool on) {
        if (setBusy) setBusy(on);
        if (refresh) refresh();
    };
    // Clearing and setting loading turns every row into a placeholder, counted by rowCount from
    // the saved maxExts.
    loading = true;
    installed.clear();
    // The listing runs while the tab builds its placeholder rows.
    Started<CommandResult> listing(GnomeCmd::runner().run(GnomeCmd::listExtensionDetails()));
    changed();
    // Yielding lets the placeholder redraw happen first. The state may be destroyed during the
    // yield, hence the check.
    co_await sleepMs(0);
    if (!alive) co_return;
    busy(true);
    // The failure is kept and rethrown after busy(false), so the busy flag is cleared on the
    // failing path too.
    std::exception_ptr failure;
    try {
        // One run lists every extension with what "info" would say of it.
        CommandResult all = co_await listing;
        if (!alive) {
            busy(false);
            co_return;
        }
        // Each record fills its own row; a record beyond the rows shown
        // while listing waits for the end of the listing.
        for (auto& [uuid, block] : splitDetails(all.out)) {
            installed.emplace_back(std::move(uuid), getMap(block));
            const int i = static_cast<int>(installed.size()) - 1;
            // A record beyond the current placeholder count is not drawn on its own; the changed()
            // after the loop redraws the whole list.
            if (i < rowCount()) rowChanged(i);
        }
        // The next listing shows this many placeholders while it waits.
        AppData::DataFile[keys::maxExts] = static_cast<int>(installed.size());
        spawn(AppData::writeDataFile(), "Writing the settings");
        loading = false;
        changed();
    } catch (...) {
        failure = std::current_exception();
    }
    busy(false);
    if (failure) std::rethrow_exception(failure);
}

// The switch flips at once, and each click bumps this UUID's serial. A UUID not in the list does
// nothing.
void ExtensionUiState::toggle(const std::string& uuid) {
    for (size_t i = 0; i < installed.size(); ++i) {
        auto& [id, record] = installed[i];
        if (id != uuid) continue;
        record.enable = !record.enable;
        rowChanged(static_cast<int>(i));
        spawn(runToggle(uuid, record.enable, ++toggleSerial_[uuid]), "Switching " + uuid);
        return;
    }
}

Task<void> ExtensionUiState::runToggle(std::string uuid, bool enable, unsigned serial) {
    auto alive = life_.guard();
    std::vector<std::string> argv = enable ? GnomeCmd::enableExtension(uuid) : GnomeCmd::disableExtension(uuid);
    // With raiseOnFailure off, a nonzero exit comes back as a result to inspect here rather than
    // as an exception.
    const CommandRunner runner = GnomeCmd::runner({.raiseOnFailure = false});
    CommandResult r = co_await runner.run(std::move(argv));
    if (r.exitStatus == 0) co_return;
    // The reason comes from stderr, or from stdout when stderr is empty.
    std::string reason = text::trim(r.err.empty() ? r.out : r.err);
    reportFailure(std::string("Could not ") + (enable ? "enable " : "disable ") + uuid,
                  "exit status " + std::to_string(r.exitStatus) + (reason.empty() ? "" : ", " + reason));
    // Only the last click of this switch decides where it stands.
    if (!alive || toggleSerial_[uuid] != serial) co_return;
    for (size_t i = 0; i < installed.size(); ++i)
        if (installed[i].first == uuid) {
            // This puts the switch back to where it was before this click.
            installed[i].second.enable = !enable;
            rowChanged(static_cast<int>(i));
        }
}

// With the default runner, a failing uninstall throws and is reported, and the list is kept. A
// success lists again only while the state is alive.
Task<void> ExtensionUiState::uninstall(std::string uuid) {
    auto alive = life_.guard();
    try {
        co_await GnomeCmd::runner().run(GnomeCmd::uninstallExtension(uuid));
    } catch (const std::exception& e) {
        reportFailure("Could not uninstall " + uuid, e);
        co_return;
    }
    if (alive) start();
}

// Clearing and redrawing at once makes every row a placeholder without waiting for the spawned
// listing.
void ExtensionUiState::detailsClosed() {
    installed.clear();
    changed();
    start();
}

} // namespace torvia
