// SPDX-License-Identifier: GPL-3.0-or-later
// The extension installer: whether "gnome-extensions list" names an
// extension, and GNOME Shell's install of one from the extensions website.
#include "core/ThemeManager.hpp"

#include "core/GnomeCmd.hpp"
#include "core/Text.hpp"
#include "platform/CommandRunner.hpp"

#include <stdexcept>

namespace torvia {

Task<ThemeManager::ExtensionResult> ThemeManager::extensionInstaller(std::optional<std::string> uuid,
                                                                     bool checkIfInstalled) {
    if (!uuid) co_return ExtensionResult{};
    const std::string id = text::trim(text::stripAll(*uuid, "'"));

    // "gnome-extensions list" names one UUID a line; only a whole line counts.
    const std::string installed = co_await GnomeCmd::runner().text(GnomeCmd::listExtensions());
    const bool found = !id.empty() && GnomeCmd::listsExtension(installed, id);

    if (found) {
        if (checkIfInstalled) co_return ExtensionResult{true};
        co_return ExtensionResult{std::string("extension already installed...")};
    }
    if (checkIfInstalled) co_return ExtensionResult{false};

    if (!isExtensionUuid(id)) throw std::invalid_argument("Not an extension UUID: \"" + id + "\"");
    const CommandOptions options{.timeoutMs = GnomeCmd::installTimeLimitMs};
    std::string answer = co_await GnomeCmd::runner(options).text(GnomeCmd::installRemoteExtension(id));
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    co_return ExtensionResult{std::move(answer)};
}

} // namespace torvia
