// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Notifications.hpp"

#include "core/InstallFolder.hpp"
#include "core/SystemInfo.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/Failure.hpp"

namespace torvia {

std::string Notifications::iconFile() { return InstallFolder::iconFile(SystemInfo::homeDir); }

std::vector<std::string> Notifications::command(const std::string& summary, const std::string& body) {
    // "--" ends the options, so a summary or body that starts with "-" is
    // never read as one.
    return {"notify-send", "--app-name=Torvia", "--icon=" + iconFile(), "--", summary, body};
}

Task<bool> Notifications::send(std::string summary, std::string body) {
    CommandOptions opts;
    opts.raiseOnFailure = false;
    // A notification service that does not answer gives way to the bar.
    opts.timeoutMs = 10000;
    try {
        CommandResult r = co_await CommandRunner(opts).run(command(summary, body));
        co_return r.exitStatus == 0;
    } catch (const std::exception& e) {
        reportFailure("Sending a notification", e);
        co_return false;
    }
}

} // namespace torvia
