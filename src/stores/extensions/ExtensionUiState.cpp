// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionUiState.hpp"

#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/Text.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Async.hpp"
#include "platform/CommandRunner.hpp"

#include <iostream>
#include <set>
#include <sstream>

namespace torvia {

namespace {

std::string valueAfter(const std::string& text, const char* label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return {};
    const size_t from = at + std::string(label).size();
    return text::trim(text.substr(from, text.find('\n', from) - from));
}

} // namespace

ExtensionUiState::ExtensionUiState(Links links) : links_(std::move(links)) {}

ExtensionUiState::~ExtensionUiState() { life_.revoke(); }

void ExtensionUiState::changed() const {
    if (onChange) onChange();
}

int ExtensionUiState::rowCount() const {
    if (!loading) return static_cast<int>(installed.size());
    const auto& data = AppData::DataFile;
    if (data.is_object() && data.contains("maxExts") && data["maxExts"].is_number_integer())
        return std::max(0, data["maxExts"].get<int>());
    return 10;
}

const std::pair<std::string, ExtensionRecord>* ExtensionUiState::row(int i) const {
    if (i < 0 || i >= static_cast<int>(installed.size())) return nullptr;
    return &installed[static_cast<size_t>(i)];
}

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

std::map<std::string, std::string> ExtensionUiState::splitDetails(const std::string& details,
                                                                  const std::vector<std::string>& uuids) {
    const std::set<std::string> listed(uuids.begin(), uuids.end());
    std::map<std::string, std::string> blocks;
    std::string* current = nullptr;
    bool afterBlank = true;
    std::istringstream in(details);
    for (std::string line; std::getline(in, line);) {
        if (afterBlank && listed.count(line) && !blocks.count(line)) current = &blocks[line];
        if (current) *current += line + "\n";
        afterBlank = text::trim(line).empty();
    }
    return blocks;
}

void ExtensionUiState::start() { spawn(populate(), "Listing the extensions"); }

Task<void> ExtensionUiState::populate() {
    auto alive = life_.guard();
    auto setBusy = links_.setBusy;
    auto refresh = links_.refresh;
    auto busy = [&](bool on) {
        if (setBusy) setBusy(on);
        if (refresh) refresh();
    };
    loading = true;
    installed.clear();
    changed();
    co_await sleepMs(0);
    if (!alive) co_return;
    busy(true);
    std::exception_ptr failure;
    try {
        // The details of every extension come in one run beside the list,
        // in place of one "info" run per extension.
        Started<CommandResult> details(CommandRunner().run(GnomeCmd::listExtensionDetails()));
        CommandResult list = co_await CommandRunner().run(GnomeCmd::listExtensions());
        CommandResult all = co_await details;
        if (!alive) {
            busy(false);
            co_return;
        }
        std::vector<std::string> uuids;
        for (const std::string& raw : list.lines()) {
            const std::string line = text::trim(raw);
            if (line.empty()) continue;
            if (!ThemeManager::isExtensionUuid(line)) {
                std::cout << "Skipped a listed extension without a valid UUID: \"" << line << "\"" << std::endl;
                continue;
            }
            uuids.push_back(line);
        }
        const auto blocks = splitDetails(all.out, uuids);
        for (const std::string& uuid : uuids) {
            auto block = blocks.find(uuid);
            std::string info;
            if (block != blocks.end()) {
                info = block->second;
            } else {
                // Installed after the details were read.
                info = co_await CommandRunner().text(GnomeCmd::extensionInfo(uuid));
                if (!alive) {
                    busy(false);
                    co_return;
                }
            }
            installed.emplace_back(uuid, getMap(info));
            changed();
        }
        AppData::DataFile["maxExts"] = static_cast<int>(installed.size());
        spawn(AppData::writeDataFile(), "Writing the settings");
        loading = false;
        changed();
    } catch (...) {
        failure = std::current_exception();
    }
    busy(false);
    if (failure) std::rethrow_exception(failure);
}

void ExtensionUiState::toggle(const std::string& uuid) {
    for (auto& [id, record] : installed) {
        if (id != uuid) continue;
        record.enable = !record.enable;
        changed();
        spawn(runToggle(uuid, record.enable, ++toggleSerial_[uuid]), "Switching " + uuid);
        return;
    }
}

Task<void> ExtensionUiState::runToggle(std::string uuid, bool enable, unsigned serial) {
    auto alive = life_.guard();
    std::vector<std::string> argv = enable ? GnomeCmd::enableExtension(uuid) : GnomeCmd::disableExtension(uuid);
    const CommandRunner runner({.raiseOnFailure = false});
    CommandResult r = co_await runner.run(std::move(argv));
    if (r.exitStatus == 0) co_return;
    std::string reason = text::trim(r.err.empty() ? r.out : r.err);
    std::cout << "Could not " << (enable ? "enable " : "disable ") << uuid << " (exit status " << r.exitStatus
              << ")" << (reason.empty() ? "" : ": " + reason) << std::endl;
    // Only the last click of this switch decides where it stands.
    if (!alive || toggleSerial_[uuid] != serial) co_return;
    for (auto& [id, record] : installed)
        if (id == uuid) record.enable = !enable;
    changed();
}

Task<void> ExtensionUiState::uninstall(std::string uuid) {
    auto alive = life_.guard();
    try {
        co_await CommandRunner().run(GnomeCmd::uninstallExtension(uuid));
    } catch (const std::exception& e) {
        std::cout << "Could not uninstall " << uuid << ": " << e.what() << std::endl;
        co_return;
    }
    if (alive) start();
}

void ExtensionUiState::detailsClosed() {
    installed.clear();
    changed();
    start();
}

} // namespace torvia
