// SPDX-License-Identifier: GPL-3.0-or-later
// The backup runner: copies the chosen folders of the live desktop into the
// staging folder "~/.RuoData/Torvia/bckup", records the extensions,
// wallpapers and applied theme names in the descriptor, zips the staging
// folder and puts "config.zip" into the backup folder.
//
// One backup's state (its descriptor under assembly `conf`, its backup
// folder `backupLocation` and the settings it reads) is a BackupJob held by
// the driver, so a background backup shares nothing with the page that
// started it.
#pragma once

#include "platform/Task.hpp"

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

// One backup or apply of the config archive at a time in the process: they
// share the staging folder and the staged archive.
class ConfigBusy {
public:
    static constexpr const char* refusal =
        "A backup or an apply of a config is already running. Try again when it has finished.";
    class Refused : public std::runtime_error {
    public:
        Refused() : std::runtime_error(refusal) {}
    };
    static bool running() { return held_; }
    // Claims the flag for its lifetime; raises Refused when it is taken.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    static bool held_;
};

struct BackupJob {
    std::string home;                // the home folder
    std::string backupLocation;      // the folder that receives "config.zip"
    nlohmann::ordered_json conf;     // the descriptor under assembly
    nlohmann::ordered_json settings; // the settings document the steps read
    // What the copies left out (links that lead nowhere or out of the home's
    // theme folders, the backup's own archives), one line each.
    std::vector<std::string> leftOut;
    std::string workDir() const; // "<home>/.RuoData/Torvia"
};

class BackUpRunner {
public:
    BackUpRunner() = delete;

    // Before each part: its index and the number of parts.
    using Progress = std::function<void(std::size_t index, std::size_t count)>;

    // Empties `conf`, makes the backup folder (raises when it cannot), and
    // starts the staging folder afresh with `conf["avail"]` = selection.
    static Task<void> prepare(BackupJob& job);
    static Task<void> startStaging(BackupJob& job, const nlohmann::ordered_json& selection);
    // The parts in the selection's order, then the last step.
    static Task<void> backUpParts(BackupJob& job, const nlohmann::ordered_json& selection, Progress progress = {});

    static Task<void> backupTheme(std::string dir, std::string home);
    static Task<void> backupIco(std::string dir, std::string home);
    static Task<void> backupAt(std::string dir, std::string home);
    static Task<void> extBackup(BackupJob& job);
    static Task<void> backupWal(BackupJob& job, bool album);
    // Saves the GTK4 copy, writes the descriptor, zips, checks the archive
    // and delivers it to the backup folder.
    static Task<void> miscBackUP(BackupJob& job);

    // The whole sequence for the background: its own job with an empty
    // settings document; an empty selection means every part. Raises with
    // the failure's text, its preparation's included.
    static Task<void> run(std::string home, nlohmann::ordered_json selection, std::string folder);

    // "<day>-<month>-<year> at <hh>:<mm>", day and month unpadded.
    static std::string backupTime(const std::tm& t);
    static std::tm localNow();
};

} // namespace torvia
