// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's work, apart from its page: downloads the release archive,
// checks it against its published digest and its layout, unpacks it and
// installs it, then starts the installed program again.
//
// The update stops at the first step that fails, with `error` set; the
// installed program is replaced only by a rename once its successor is
// complete, so a failed update leaves it as it was.
#pragma once

#include "platform/ArchiveExtract.hpp"
#include "platform/HttpDownload.hpp"
#include "platform/Task.hpp"

#include <functional>
#include <string>

namespace torvia {

class AppUpdatorState {
public:
    struct Hooks {
        std::function<void()> redraw;
        // What the release archive may unpack to.
        ExtractCaps caps;
        // Starts the installed program and closes this one.
        std::function<Task<void>()> relaunch;
        DownloadOptions download;
        static Hooks defaults();
    };

    AppUpdatorState(std::string home, std::string link, std::string sha256, Hooks hooks);

    double downloadProgress = 0; // 0 to 1
    double installProgress = 0;  // 0 to 1
    bool lengthKnown = true;     // false: the download's share is unknown
    std::string error;           // set when the update stopped

    // Download, check, install, restart. Never raises: a failure ends in
    // `error` and a redraw; a download cancelled through
    // Hooks::download.cancellable ends it quietly.
    Task<void> start();

    // "<home>/torvia.zip", "<home>/torviaUpdate", "<home>/ruo/apps/Torvia"
    std::string archivePath() const;
    std::string unpackDir() const;
    std::string installDir() const;

private:
    Task<void> downloadFile();
    Task<void> install();
    Task<void> installBundle(std::string bundle);
    void step(double progress);

    std::string home_;
    std::string link_;
    std::string sha256_;
    Hooks hooks_;
};

} // namespace torvia
